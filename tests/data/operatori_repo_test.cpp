/*
 * Exercises the operator repository against a temporary database: PIN drawing, name and manager
 * rules, PIN lookup, the followed list and the idle-seconds setting. The fixture hands the
 * repository a scripted random source, so a test first scripts the draws, then saves, then
 * compares what the repository returns with rows read straight from the table. Accepted operations
 * are unwrapped with `await`, refused ones with `messaggioRifiuto`, and refusals are usually
 * followed by a check that the rows did not change. The two tests of the trivial-PIN check need no
 * database.
 */
#include "data/operatori_repo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>

#include "db/select.h"
#include "support/pump.h"
#include "support/query_plans.h"
#include "support/scripted_random.h"
#include "support/test_db.h"

namespace tavolex {
namespace {

using test::await;
using test::messaggioRifiuto;
using test::pumpUntil;
using test::ScriptedRandom;
using test::settle;
using test::TempDb;
using ::testing::ElementsAre;

// Member order matters: `repo` is built from `*t.db` and `random`, so both must be declared before
// it. It is also destroyed before them.
struct OperatoriRepoTest : ::testing::Test {
    TempDb t;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    OperatoriRepo repo{*t.db, random};

    // Runs before the members are destroyed, so `settle` still has a live database to work on.
    void TearDown() override { settle(*t.db); }

    // Without an id in the options this creates an operator and the result carries its PIN; with
    // an id it updates that row and the PIN comes back empty.
    OperatoreSalvato nuovo(const QString& nome, bool responsabile, OpzioniOperatore opzioni = {}) {
        return await(repo.salva(nome, responsabile, std::move(opzioni)));
    }
    // An operator with a chosen PIN (the draws are scripted).
    qint64 conPin(const QString& nome, quint32 pin, bool responsabile = true) {
        // The draw must be scripted before the save, which consumes it. Pass a PIN that is neither
        // trivial nor taken, or the repository rejects it and goes on to another draw.
        random->script({pin});
        return nuovo(nome, responsabile).id;
    }
    // Reads the table itself, inactive operators included. Ordering by id lets tests address
    // operators by position, in the order they were created.
    QList<Operatore> righe() {
        return await(t.db->run([this](Conn& c) {
            const Operatori& o = t.db->operatori();
            return o.select().orderBy({o.id.asc()}).get(c);
        }));
    }
    // Reduces a lookup to the id, with nullopt for no match, so one comparison covers both
    // outcomes.
    std::optional<qint64> idDaPin(const QString& pin) {
        const std::optional<Operatore> op = await(repo.daPin(pin));
        if (!op) return std::nullopt;
        return op->id;
    }
    // Returns the stored text as it is. `secondiBlocco` would hide the difference between a stored
    // "0" and unreadable text, since it reads both as 0.
    std::optional<QString> valoreBlocco() {
        return await(t.db->run([this](Conn& c) -> std::optional<QString> {
            const Impostazioni& i = t.db->impostazioni();
            const auto riga =
                i.select().where(i.chiave.equals(QStringLiteral("blocco_secondi"))).getOptional(c);
            return riga ? riga->valore : std::nullopt;
        }));
    }
};

// Tries all 10000 PINs, so it catches a wrongly flagged PIN as well as a missed one. The 24 are 10
// repeated digits, 7 rising runs and 7 falling runs.
TEST(Banale, ExactlyTheTwentyFourRunsAmongAllFourDigitPins) {
    QStringList attesi;
    for (int d = 0; d <= 9; ++d) attesi << QString(4, QChar('0' + d));
    // Rising runs start at 6 at the latest, giving 6789; a run does not wrap from 9 to 0, so 7890
    // is not expected.
    for (int s = 0; s <= 6; ++s)
        attesi << QStringLiteral("%1%2%3%4").arg(s).arg(s + 1).arg(s + 2).arg(s + 3);
    // Falling runs mirror this: the last start is 3, giving 3210.
    for (int s = 9; s >= 3; --s)
        attesi << QStringLiteral("%1%2%3%4").arg(s).arg(s - 1).arg(s - 2).arg(s - 3);

    QStringList banali;
    for (int n = 0; n < 10000; ++n) {
        // Zero padding keeps every PIN at four digits, so 123 is tested as 0123, which is a run.
        const QString pin = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (OperatoriRepo::banale(pin)) banali << pin;
    }
    // The loop finds PINs in ascending order, and at equal width text order is number order, so
    // sorting the expected list is enough to line the two up.
    attesi.sort();
    EXPECT_EQ(banali.size(), 24);
    EXPECT_EQ(banali, attesi);
}

TEST(Banale, ShortTextsAndNearMisses) {
    // A text is trivial when every step between digits is the same 0, +1 or -1, whatever its
    // length. "13" fails with a step of 2, "1123" mixes 0 and +1, "9012" would have to wrap. With
    // fewer than two digits there is no step to break the run, so those count as trivial.
    const struct {
        const char* pin;
        bool banale;
    } casi[] = {
        {"", true},      {"7", true},     {"12", true},    {"13", false},
        {"9012", false}, {"8901", false}, {"7890", false}, {"1098", false},
        {"1235", false}, {"1123", false}, {"4321", true},  {"0123", true},
        {"00000", true}, {"12345", true}, {"1212", false}, {"0009", false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(OperatoriRepo::banale(QString::fromLatin1(c.pin)), c.banale) << c.pin;
}

TEST_F(OperatoriRepoTest, NewOperatorStoresOnlyTheSaltedHashOfItsPin) {
    // 1234 and 0000 are trivial: the third draw is taken.
    random->script({1234, 0, 4821});
    const OperatoreSalvato salvato = nuovo("  Anna ", true);

    EXPECT_EQ(salvato.pin, QStringLiteral("4821"));
    EXPECT_EQ(random->draws(), 3);
    // A bound of 10000 yields 0 to 9999, exactly the range that four padded digits can show.
    EXPECT_EQ(random->lastBound(), 10000u);
    const Operatore anna = righe().value(0);
    EXPECT_EQ(anna.id, salvato.id);
    EXPECT_EQ(anna.nome, "Anna");
    // The first 16 scripted bytes, and SHA-256 of salt + ":" + PIN in lower case.
    EXPECT_EQ(anna.sale, "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(anna.pinHash, "7d3cc376cda8d704dbac7fb3389362ddce26855de99c128ee2aa73ef87b5bc90");
    EXPECT_EQ(anna.attivo, 1);
    EXPECT_EQ(anna.responsabile, 1);
    EXPECT_EQ(idDaPin("4821"), salvato.id);
}

TEST_F(OperatoriRepoTest, NewPinSkipsTrivialAndTakenPinsOfEveryOperator) {
    const qint64 anna = conPin("Anna", 4821);
    const qint64 carlo = conPin("Carlo", 5930);
    // Carlo can be deactivated because Anna remains an active manager. His row stays, and so does
    // the claim on his PIN.
    nuovo("Carlo", false, {.attivo = false, .id = carlo});

    // Trivial, Anna's own current PIN, deactivated Carlo's, then a free one.
    random->script({9876, 4821, 5930, 7});
    // Drops the draws spent on creating the two operators, so the count below covers `nuovoPin`
    // alone: three rejected and one accepted.
    random->resetDraws();
    EXPECT_EQ(await(repo.nuovoPin(anna)), "0007");
    EXPECT_EQ(random->draws(), 4);

    EXPECT_EQ(idDaPin("0007"), anna);
    EXPECT_EQ(idDaPin("4821"), std::nullopt);
    // A new salt with the new PIN.
    EXPECT_NE(righe().value(0).sale, "000102030405060708090a0b0c0d0e0f");
}

TEST_F(OperatoriRepoTest, NoFreePinAfterTenThousandDraws) {
    const qint64 anna = conPin("Anna", 4821);
    const QList<Operatore> prima = righe();

    // With an empty script every draw falls back to 4821, which Anna already holds, so no draw can
    // succeed and the limit on attempts is reached.
    random->script({}, 4821);
    random->resetDraws();
    EXPECT_EQ(messaggioRifiuto(repo.salva("Bruno", true)), "Non trovo un PIN libero.");
    EXPECT_EQ(random->draws(), 10000);

    random->resetDraws();
    EXPECT_EQ(messaggioRifiuto(repo.nuovoPin(anna)), "Non trovo un PIN libero.");
    EXPECT_EQ(random->draws(), 10000);
    // A failed change must leave Anna's old hash and salt in place, or she would be locked out
    // without a new PIN.
    EXPECT_EQ(righe(), prima);
}

TEST_F(OperatoriRepoTest, NewPinForAMissingOperatorRefusesWithoutAPin) {
    conPin("Anna", 4821);
    const QList<Operatore> prima = righe();
    random->resetDraws();

    EXPECT_EQ(messaggioRifiuto(repo.nuovoPin(999)), "Questo operatore non esiste più.");
    // Zero draws shows that the operator's existence is checked before any PIN is drawn.
    EXPECT_EQ(random->draws(), 0);
    EXPECT_EQ(righe(), prima);
}

TEST_F(OperatoriRepoTest, NamesAreTrimmedRequiredAndUniqueWithoutRegardToCase) {
    const qint64 anna = nuovo("Anna", true).id;
    const qint64 bruno = nuovo("Bruno", false).id;
    nuovo("Bruno", false, {.attivo = false, .id = bruno});

    EXPECT_EQ(messaggioRifiuto(repo.salva("   ", true)), "Scrivi il nome dell'operatore.");
    // The message quotes the name trimmed but in the case it was typed, not as the existing
    // operator has it.
    EXPECT_EQ(messaggioRifiuto(repo.salva("  aNNa ", false)), "C'è già un operatore \"aNNa\".");
    // A deactivated operator's name still clashes, also for another operator's update.
    EXPECT_EQ(messaggioRifiuto(repo.salva("bruno", true)), "C'è già un operatore \"bruno\".");
    EXPECT_EQ(messaggioRifiuto(repo.salva("BRUNO", true, {.id = anna})),
              "C'è già un operatore \"BRUNO\".");
    EXPECT_EQ(righe().size(), 2);

    // Changing the case of one's own name is allowed.
    EXPECT_EQ(nuovo(" ANNA ", true, {.id = anna}).id, anna);
    EXPECT_EQ(righe().value(0).nome, "ANNA");
}

TEST_F(OperatoriRepoTest, UpdateKeepsThePinAndWritesEachFlag) {
    const OperatoreSalvato anna = nuovo("Anna", true);
    const OperatoreSalvato bruno = nuovo("Bruno", false, {.permessi = {Permesso::sconti}});
    const Operatore prima = righe().value(1);
    EXPECT_EQ(prima.puoSconti, 1);

    const OperatoreSalvato aggiornato = nuovo(
        "Bruno", false, {.id = bruno.id, .permessi = {Permesso::annulli, Permesso::gestione}});
    EXPECT_EQ(aggiornato.id, bruno.id);
    EXPECT_EQ(aggiornato.pin, std::nullopt);

    const Operatore dopo = righe().value(1);
    EXPECT_EQ(dopo.pinHash, prima.pinHash);
    EXPECT_EQ(dopo.sale, prima.sale);
    EXPECT_EQ(dopo.creatoIl, prima.creatoIl);
    EXPECT_EQ(std::tuple(dopo.responsabile, dopo.puoSconti, dopo.puoAnnulli, dopo.puoChiusura,
                         dopo.puoGestione, dopo.attivo),
              std::tuple(0, 0, 1, 0, 1, 1));
    EXPECT_EQ(idDaPin(*bruno.pin), bruno.id);
    EXPECT_EQ(idDaPin(*anna.pin), anna.id);
}

TEST_F(OperatoriRepoTest, FirstOperatorMustBeAManager) {
    EXPECT_EQ(messaggioRifiuto(repo.salva("Anna", false)),
              "Il primo operatore dev'essere un responsabile: può tutto, anche gestire gli "
              "operatori.");
    EXPECT_TRUE(righe().isEmpty());
    EXPECT_FALSE(await(repo.ciSono()));
}

// Removing the last active manager in each of the three ways: refused while
// another active operator would remain, with the message for how many remain,
// and the table stays as it was.
TEST_F(OperatoriRepoTest, LastActiveManagerCannotGoWhileOthersRemain) {
    // The choice between the messages depends on how many active operators would be left without a
    // manager: one gives `unoSolo`, two or more give `piuDiUno`. With Anna and Bruno, demoting her
    // leaves two, while deactivating or deleting her leaves only Bruno.
    const QString unoSolo = QStringLiteral(
        "Il primo operatore dev'essere un responsabile: può tutto, anche gestire gli operatori.");
    const QString piuDiUno = QStringLiteral("Deve restare almeno un responsabile attivo.");
    const qint64 anna = nuovo("Anna", true).id;
    // An inactive manager does not count.
    nuovo("Dario", true, {.attivo = false});

    const struct {
        const char* cosa;
        std::function<QString()> azione;
        // With Anna alone, with Bruno, with Bruno and Carlo also active.
        std::optional<QString> attesi[3];
    } casi[] = {
        {"declassata",
         [&] { return messaggioRifiuto(repo.salva("Anna", false, {.id = anna})); },
         {unoSolo, piuDiUno, piuDiUno}},
        {"disattivata",
         [&] { return messaggioRifiuto(repo.salva("Anna", true, {.attivo = false, .id = anna})); },
         {std::nullopt, unoSolo, piuDiUno}},
        {"eliminata",
         [&] { return messaggioRifiuto(repo.elimina(anna)); },
         {std::nullopt, unoSolo, piuDiUno}},
    };
    for (int altri = 0; altri < 3; ++altri) {
        // Operators accumulate over the rounds: the last one has both Bruno and Carlo beside Anna.
        if (altri == 1) nuovo("Bruno", false);
        if (altri == 2) nuovo("Carlo", false);
        for (const auto& c : casi) {
            // Allowed actions are skipped, not run, since they would really remove Anna and spoil
            // the later rounds. The refused ones change nothing, so all cases can share her.
            if (!c.attesi[altri]) continue;
            const QList<Operatore> prima = righe();
            EXPECT_EQ(c.azione(), *c.attesi[altri]) << c.cosa << " con altri " << altri;
            EXPECT_EQ(righe(), prima) << c.cosa << " con altri " << altri;
        }
    }
}

TEST_F(OperatoriRepoTest, ManagerRuleAllowsWhatLeavesAManagerOrNobodyActive) {
    const qint64 anna = nuovo("Anna", true).id;
    const qint64 bruno = nuovo("Bruno", false).id;
    await(repo.elimina(bruno));
    EXPECT_EQ(righe().size(), 1);

    // The only active operator may go: nobody active is left.
    nuovo("Anna", true, {.attivo = false, .id = anna});
    EXPECT_FALSE(await(repo.ciSono()));
    await(repo.elimina(anna));
    EXPECT_TRUE(righe().isEmpty());

    // Another manager takes over, then the first may step down.
    const qint64 carla = nuovo("Carla", true).id;
    // The order is essential: Dario must already be a manager when Carla is demoted, or her update
    // would be refused.
    const qint64 dario = nuovo("Dario", true).id;
    nuovo("Carla", false, {.id = carla});
    EXPECT_THAT(await(repo.responsabili()), ElementsAre(::testing::Field(&Operatore::id, dario)));
}

TEST_F(OperatoriRepoTest, PinMatchesOnlyActiveOperators) {
    const qint64 anna = conPin("Anna", 4821);
    const qint64 bruno = conPin("Bruno", 5930, false);
    EXPECT_EQ(idDaPin("4821"), anna);
    EXPECT_EQ(idDaPin("5930"), bruno);
    // An unknown, non-numeric or empty PIN is an ordinary miss that yields no operator, not a
    // refusal.
    EXPECT_EQ(idDaPin("4822"), std::nullopt);
    EXPECT_EQ(idDaPin("abc"), std::nullopt);
    EXPECT_EQ(idDaPin(""), std::nullopt);

    nuovo("Bruno", false, {.attivo = false, .id = bruno});
    EXPECT_EQ(idDaPin("5930"), std::nullopt);
    // By id it is still there.
    EXPECT_EQ(await(repo.daId(bruno)).value().attivo, 0);
    EXPECT_EQ(await(repo.daId(999)), std::nullopt);
}

TEST_F(OperatoriRepoTest, ListsByNameWithoutRegardToCaseAndFollowsChanges) {
    nuovo("carlo", true);
    nuovo("Anna", false);
    nuovo("bruno", true, {.attivo = false});

    QObject owner;
    QList<QStringList> emessi;
    repo.tutti(&owner, [&](const QList<Operatore>& elenco) {
        QStringList nomi;
        for (const Operatore& o : elenco) nomi << o.nome;
        emessi << nomi;
    });
    // The list arrives through the event loop, so the test pumps until it does. The assertion
    // stops the test before `last()` could be called on an empty list.
    ASSERT_TRUE(pumpUntil([&] { return emessi.size() == 1; }));
    EXPECT_EQ(emessi.last(), QStringList({"Anna", "bruno", "carlo"}));

    // Zeno is what proves case is ignored: comparing by character code would put the capital Z
    // before "bruno".
    nuovo("Zeno", true);
    ASSERT_TRUE(pumpUntil([&] { return emessi.size() == 2; }));
    EXPECT_EQ(emessi.last(), QStringList({"Anna", "bruno", "carlo", "Zeno"}));

    // Active managers only, in the same order.
    QStringList responsabili;
    for (const Operatore& o : await(repo.responsabili())) responsabili << o.nome;
    EXPECT_EQ(responsabili, QStringList({"carlo", "Zeno"}));
}

TEST_F(OperatoriRepoTest, IdleSecondsReadAsZeroUnlessAWholeNumber) {
    EXPECT_EQ(await(repo.secondiBlocco()), 0);
    const struct {
        const char* valore;
        qint64 secondi;
    } casi[] = {{"", 0}, {"abc", 0}, {"12.5", 0}, {"90", 90}};
    for (const auto& c : casi) {
        // Writes the setting directly, because `salvaSecondiBlocco` takes a number and could not
        // store texts such as "abc". The upsert lets each case overwrite the same key.
        await(t.db->run([&](Conn& conn) {
            t.db->impostazioni().insertOnConflictUpdate(
                conn, ImpostazioniCompanion{.chiave = QStringLiteral("blocco_secondi"),
                                            .valore = QString::fromLatin1(c.valore)});
        }));
        EXPECT_EQ(await(repo.secondiBlocco()), c.secondi) << c.valore;
    }

    // Negative seconds are raised to 0 when saving, so the stored text itself is "0".
    await(repo.salvaSecondiBlocco(-5));
    EXPECT_EQ(valoreBlocco(), QStringLiteral("0"));
    await(repo.salvaSecondiBlocco(300));
    EXPECT_EQ(valoreBlocco(), QStringLiteral("300"));
    EXPECT_EQ(await(repo.secondiBlocco()), 300);
}

// Operators and settings are small tables; still, no statement here may walk
// a table that grows with the history or need an automatic index.
TEST_F(OperatoriRepoTest, StatementsStayOffTheHistory) {
    // Recording must begin before the first repository call and be stopped before the plans are
    // examined.
    test::PianiRegistrati piani;
    const OperatoreSalvato anna = nuovo("Anna", true);
    nuovo("Bruno", false);
    await(repo.ciSono());
    await(repo.daPin(*anna.pin));
    await(repo.daId(anna.id));
    await(repo.responsabili());
    await(t.db->run([this](Conn& c) { return repo.tutti(c); }));
    await(repo.nuovoPin(anna.id));
    await(repo.salvaSecondiBlocco(30));
    await(repo.secondiBlocco());
    // Refused, as Anna is the only manager and Bruno is active, but the statements run to reach
    // that decision are recorded too. The message itself does not matter here.
    messaggioRifiuto(repo.elimina(anna.id));
    piani.ferma();

    // Guards against an empty pass: had nothing been recorded, the list of offending reads would
    // be empty as well.
    EXPECT_GE(piani.quanti(QStringLiteral("operatori")), 5);
    const QStringList letture = piani.letture();
    EXPECT_TRUE(letture.isEmpty()) << letture.join('\n').toStdString();
}

}  // namespace
}  // namespace tavolex
