/*
 * Drives log-in, lockout, permissions and the idle lock of a session over a temporary database.
 * Operators are written through the repository, and the session is then loaded or refreshed to
 * take the changes in. Random draws are scripted, the clock moves only when told and idle ticks
 * are given by hand, so no test waits for real time. A signal spy counts the change notices, since
 * which steps stay silent is part of what is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <memory>
#include <mutex>

#include "data/operatori_repo.h"
#include "data/sblocco.h"
#include "support/pump.h"
#include "support/scripted_random.h"
#include "support/test_db.h"
#include "util/clock.h"

namespace tavolex {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::pumpUntil;
using test::ScriptedRandom;
using test::settle;
using test::TempDb;

// The session continues on this (the UI) thread, so its answers need the
// event loop running.
using test::attendi;

// Each member is built from those above it: the repository from the database, the session from the
// repository and clock, the spy from the session. Reordering them would hand out members not yet
// constructed.
struct SessioneTest : ::testing::Test {
    TempDb t;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(QDateTime(QDate(2025, 5, 14), QTime(20, 0)));
    OperatoriRepo operatori{*t.db, random};
    Sessione sessione{operatori, clock};
    QSignalSpy notizie{&sessione, &Sessione::cambiato};

    void TearDown() override { settle(*t.db); }

    // The PIN is drawn at random by the save, so the draw is scripted just before it: 4821 gives
    // the PIN "4821". The session is not told about the new operator.
    qint64 operatore(const QString& nome, quint32 pin, bool responsabile = true,
                     QSet<Permesso> permessi = {}) {
        random->script({pin});
        return await(operatori.salva(nome, responsabile, {.permessi = std::move(permessi)})).id;
    }
    bool entra(qint64 id, const QString& pin) { return attendi(sessione.entraCome(id, pin)); }
};

// Loading turns daFermare from false to true although there is no operator, while every permission
// stays granted before and after.
TEST_F(SessioneTest, BeforeAndAfterLoadingWithoutOperators) {
    EXPECT_FALSE(sessione.daFermare());
    for (Permesso p : tuttiIPermessi) EXPECT_TRUE(sessione.puo(p));

    attendi(sessione.carica());
    EXPECT_TRUE(sessione.caricato());
    EXPECT_FALSE(sessione.ciSono());
    EXPECT_TRUE(sessione.daFermare());
    for (Permesso p : tuttiIPermessi) EXPECT_TRUE(sessione.puo(p));
    EXPECT_EQ(notizie.count(), 1);
}

TEST_F(SessioneTest, PermissionsFollowTheLoggedInOperator) {
    const qint64 anna = operatore("Anna", 4821);
    const qint64 bruno = operatore("Bruno", 5930, false, {Permesso::sconti, Permesso::chiusura});
    // A flag holding 2 grants nothing.
    await(t.db->run([&](Conn& c) {
        // Written straight to the table, because the repository's save takes a set of permissions
        // and cannot express a 2.
        const Operatori& o = t.db->operatori();
        o.updateWhere(c, OperatoriCompanion{.puoAnnulli = 2}, o.id.equals(bruno));
    }));
    attendi(sessione.carica());
    EXPECT_TRUE(sessione.daFermare());
    // Once operators exist, having nobody logged in denies everything, the opposite of the empty
    // table.
    for (Permesso p : tuttiIPermessi) EXPECT_FALSE(sessione.puo(p));

    ASSERT_TRUE(entra(bruno, "5930"));
    EXPECT_FALSE(sessione.daFermare());
    EXPECT_TRUE(sessione.puo(Permesso::sconti));
    // The stored 2 must not count as granted, as a plain non-zero test would make it.
    EXPECT_FALSE(sessione.puo(Permesso::annulli));
    EXPECT_TRUE(sessione.puo(Permesso::chiusura));
    EXPECT_FALSE(sessione.puo(Permesso::gestione));

    // A manager with no flag is allowed everything.
    sessione.esci();
    ASSERT_TRUE(entra(anna, "4821"));
    for (Permesso p : tuttiIPermessi) EXPECT_TRUE(sessione.puo(p));
}

TEST_F(SessioneTest, WrongPinsLockOutForSixtyOneSecondsWithoutNotices) {
    const qint64 anna = operatore("Anna", 4821);
    operatore("Bruno", 5930);
    attendi(sessione.carica());
    notizie.clear();

    // Four wrong, one of them another operator's PIN, then the right one.
    for (const char* pin : {"0000", "5930", "4822", "abcd"}) EXPECT_FALSE(entra(anna, pin));
    // Text that is not a number counts as an attempt like any wrong PIN. One more failure would
    // start the lockout.
    EXPECT_EQ(sessione.tentativi(), 4);
    EXPECT_EQ(notizie.count(), 0);
    EXPECT_TRUE(entra(anna, "4821"));
    EXPECT_EQ(sessione.tentativi(), 0);
    EXPECT_EQ(notizie.count(), 1);

    sessione.esci();
    notizie.clear();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(entra(anna, "5930"));
    EXPECT_EQ(notizie.count(), 0);
    // The fifth failure sets the deadline and puts the counter back to zero, so attempts after the
    // lockout are counted afresh.
    EXPECT_EQ(sessione.tentativi(), 0);
    EXPECT_EQ(sessione.fermoFino(), clock->now().addSecs(60));
    // The count is one more than the whole seconds left: 60 at the start reads 61. It is still 1
    // at 60,999 ms, 999 ms past the deadline, and reaches 0 at 61,000 ms.
    EXPECT_EQ(sessione.secondiFermo(), 61);

    // Refused at once, unread and uncounted, up to the 61st second.
    for (auto passo : {0ms, 1ms, 59999ms, 1ms, 998ms}) {
        // The steps add up to 0, 1, 60,000, 60,001 and 60,999 ms after the lockout began, so the
        // stored deadline itself is still refused.
        clock->advance(passo);
        // Called without the entra helper, which would run the event loop and hide whether the
        // answer was ready at once. The PIN is the right one, so only the lockout can refuse it.
        const QFuture<bool> risposta = sessione.entraCome(anna, "4821");
        ASSERT_TRUE(risposta.isFinished());
        EXPECT_FALSE(risposta.result());
        EXPECT_EQ(sessione.tentativi(), 0);
    }
    EXPECT_EQ(sessione.secondiFermo(), 1);
    EXPECT_EQ(notizie.count(), 0);

    clock->advance(1ms);
    EXPECT_EQ(sessione.secondiFermo(), 0);
    EXPECT_FALSE(entra(anna, "0000"));
    EXPECT_EQ(sessione.tentativi(), 1);
    EXPECT_TRUE(entra(anna, "4821"));
    EXPECT_EQ(sessione.tentativi(), 0);
    EXPECT_EQ(sessione.fermoFino(), std::nullopt);
    // The single notice since the last clear comes from the log-in; neither the start nor the end
    // of the lockout sends one.
    EXPECT_EQ(notizie.count(), 1);
}

TEST_F(SessioneTest, LockRemembersTheOperatorAndLogOutDoesNot) {
    const qint64 anna = operatore("Anna", 4821);
    attendi(sessione.carica());
    ASSERT_TRUE(entra(anna, "4821"));
    notizie.clear();

    sessione.blocca();
    EXPECT_EQ(notizie.count(), 1);
    EXPECT_EQ(sessione.operatore(), std::nullopt);
    ASSERT_TRUE(sessione.bloccato());
    EXPECT_EQ(sessione.bloccato()->id, anna);
    EXPECT_TRUE(sessione.daFermare());

    // "Not me" forgets without a notice.
    sessione.dimenticaBloccato();
    EXPECT_EQ(sessione.bloccato(), std::nullopt);
    EXPECT_EQ(notizie.count(), 1);

    // Nobody is logged in at this point, so locking has no operator to remember.
    sessione.blocca();
    EXPECT_EQ(sessione.bloccato(), std::nullopt);
    ASSERT_TRUE(entra(anna, "4821"));
    sessione.blocca();
    ASSERT_TRUE(entra(anna, "4821"));
    EXPECT_EQ(sessione.bloccato(), std::nullopt);

    sessione.esci();
    EXPECT_EQ(sessione.bloccato(), std::nullopt);
    EXPECT_EQ(sessione.operatore(), std::nullopt);
}

TEST_F(SessioneTest, RefreshFollowsTheOperatorsTable) {
    attendi(sessione.carica());
    // The first manager, just created, is logged in by the refresh.
    const qint64 anna = operatore("Anna", 4821);
    // With nobody logged in, the id given to the refresh is logged in without a PIN, provided that
    // operator is active.
    attendi(sessione.aggiorna(anna));
    EXPECT_TRUE(sessione.ciSono());
    ASSERT_TRUE(sessione.operatore());
    EXPECT_EQ(sessione.operatore()->id, anna);

    // A logged-in operator keeps their place whatever id is given.
    const qint64 bruno = operatore("Bruno", 5930, false);
    attendi(sessione.aggiorna(bruno));
    EXPECT_EQ(sessione.operatore()->id, anna);

    // Flags are re-read.
    await(operatori.salva("Carla", true));
    // Saving with an id rewrites that operator: Anna stops being a manager and keeps one
    // permission. Carla, saved just before, remains a manager.
    await(operatori.salva("Anna", false, {.id = anna, .permessi = {Permesso::sconti}}));
    attendi(sessione.aggiorna());
    EXPECT_TRUE(sessione.puo(Permesso::sconti));
    EXPECT_FALSE(sessione.puo(Permesso::gestione));

    // Deactivated: logged out.
    await(operatori.salva("Anna", false, {.attivo = false, .id = anna}));
    notizie.clear();
    attendi(sessione.aggiorna());
    EXPECT_EQ(sessione.operatore(), std::nullopt);
    EXPECT_TRUE(sessione.daFermare());
    EXPECT_EQ(notizie.count(), 1);

    // Deleted: logged out; an inactive id does not log in.
    attendi(sessione.aggiorna(anna));
    EXPECT_EQ(sessione.operatore(), std::nullopt);
    // The same call changed nothing earlier, while Anna held the place; now that it is free, Bruno
    // is logged in.
    attendi(sessione.aggiorna(bruno));
    EXPECT_EQ(sessione.operatore()->id, bruno);
    await(operatori.elimina(bruno));
    attendi(sessione.aggiorna());
    EXPECT_EQ(sessione.operatore(), std::nullopt);
}

TEST_F(SessioneTest, IdleLimitIsStoredThenApplied) {
    attendi(sessione.impostaBlocco(-5));
    // A negative limit is stored as 0, which means no idle lock.
    EXPECT_EQ(sessione.secondiBlocco(), 0);
    EXPECT_EQ(await(operatori.secondiBlocco()), 0);
    attendi(sessione.impostaBlocco(30));
    EXPECT_EQ(sessione.secondiBlocco(), 30);
    EXPECT_EQ(notizie.count(), 2);

    // A session loaded later reads it back.
    Sessione altra(operatori, clock);
    attendi(altra.carica());
    EXPECT_EQ(altra.secondiBlocco(), 30);

    // A failed write leaves the limit as it was.
    await(t.db->run([](Conn& c) { c.execute(QStringLiteral("DROP TABLE impostazioni")); }));
    // The table is gone, so the write fails and the error comes out of the future. The limit in
    // memory and the notice must follow a successful write, or the session would disagree with the
    // database.
    EXPECT_THROW(attendi(sessione.impostaBlocco(60)), std::exception);
    EXPECT_EQ(sessione.secondiBlocco(), 30);
    EXPECT_EQ(notizie.count(), 2);
}

// Adds the idle counter and a limit of 3 ticks. Anna exists but is not logged in; a test that
// needs her logs her in itself.
struct InattivitaTest : SessioneTest {
    qint64 anna = 0;
    Inattivita inattivita{sessione};

    void SetUp() override {
        anna = operatore("Anna", 4821);
        attendi(sessione.carica());
        attendi(sessione.impostaBlocco(3));
    }
    void tic(int volte) {
        for (int i = 0; i < volte; ++i) inattivita.tic();
    }
};

TEST_F(InattivitaTest, NothingCountsWithoutALoggedInOperatorOrALimit) {
    tic(10);
    EXPECT_EQ(inattivita.secondi(), 0);

    ASSERT_TRUE(entra(anna, "4821"));
    attendi(sessione.impostaBlocco(0));
    tic(10);
    EXPECT_EQ(inattivita.secondi(), 0);
    EXPECT_TRUE(sessione.operatore());
}

TEST_F(InattivitaTest, LocksAtTheLimitsTickAfterTheLastActivity) {
    ASSERT_TRUE(entra(anna, "4821"));
    // Two ticks stay under the limit of 3. The activity puts the count back to 0, so the next two
    // reach 2 and not 4, and only the tick after them locks.
    tic(2);
    EXPECT_EQ(inattivita.secondi(), 2);
    inattivita.attivita();
    tic(2);
    EXPECT_TRUE(sessione.operatore());

    notizie.clear();
    tic(1);
    EXPECT_EQ(sessione.operatore(), std::nullopt);
    EXPECT_EQ(sessione.bloccato()->id, anna);
    EXPECT_EQ(inattivita.secondi(), 0);
    EXPECT_EQ(notizie.count(), 1);
}

TEST_F(InattivitaTest, AHeldOperationKeepsTheLockOffUntilReleased) {
    ASSERT_TRUE(entra(anna, "4821"));
    tic(2);
    sessione.trattieni();
    sessione.trattieni();
    tic(10);
    // Ticks during a hold do more than pause the count: the 2 reached before it is dropped to 0.
    EXPECT_EQ(inattivita.secondi(), 0);
    // Holds are counted: two were taken, so after one release the operator is still protected from
    // the lock.
    sessione.rilascia();
    tic(10);
    EXPECT_TRUE(sessione.operatore());

    // Once the last hold ends, the count starts again from zero.
    sessione.rilascia();
    // One release more than there were holds. The session must simply read as not held, and the
    // lock still comes on the third tick.
    sessione.rilascia();
    EXPECT_FALSE(sessione.trattenuta());
    tic(2);
    EXPECT_TRUE(sessione.operatore());
    tic(1);
    EXPECT_EQ(sessione.operatore(), std::nullopt);
}

// No PIN, hash, salt or key may reach the log, whatever happens in a log-in
// cycle.
TEST_F(SessioneTest, NoSecretReachesTheLog) {
    // Static because a Qt message handler is a plain function pointer: the lambda cannot capture,
    // so it needs a variable it can reach without doing so.
    static QStringList registro;
    registro.clear();
    const QtMessageHandler prima = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& testo) { registro << testo; });

    const OperatoreSalvato anna = await(operatori.salva("Anna", true));
    attendi(sessione.carica());
    for (int i = 0; i < 5; ++i) entra(anna.id, "0000");
    // The five failures above started a lockout; 61 seconds is the first moment at which the right
    // PIN is accepted again.
    clock->advance(61s);
    entra(anna.id, *anna.pin);
    const QString nuovo = await(operatori.nuovoPin(anna.id));
    attendi(sessione.aggiorna());
    sessione.blocca();
    entra(anna.id, nuovo);
    const ChiaveSblocco chiave{"0123456789abcdef0123456789abcdef0123456789abcdef",
                               "TEST:PROVA-CODICE."};
    const QString richiesta = Sblocco::nuovaRichiesta(*random);
    Sblocco::verifica(richiesta, Sblocco::codice(richiesta, chiave), chiave);
    // Settled while the capturing handler is still installed, so that messages from remaining
    // database work are recorded too. The previous handler is put back before any check can fail.
    settle(*t.db);
    qInstallMessageHandler(prima);

    // The hash and the salt are read from the table here, since the save hands back only the PIN
    // in clear.
    const QList<Operatore> righe =
        await(operatori.db().run([this](Conn& c) { return operatori.tutti(c); }));
    ASSERT_EQ(righe.size(), 1);
    const QString log = registro.join('\n');
    for (const QString& segreto : {*anna.pin, nuovo, righe.first().pinHash, righe.first().sale,
                                   QString::fromLatin1(chiave.chiave)})
        EXPECT_FALSE(log.contains(segreto)) << "segreto nel log";
}

}  // namespace
}  // namespace tavolex
