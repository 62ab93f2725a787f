/*
 * Drives the operators card of the settings screen through its widgets and checks both what is
 * shown and what ends up in the database. Two plain table tests cover the summary line and the
 * initial; the rest share a fixture that stores operators, logs one in, opens the card and then an
 * operator's own card. Order matters: the PIN source is scripted before a save draws from it,
 * operators are stored before the session loads, and pending database work and deferred deletions
 * are run before looking at the result. Stored rows are read back through the database, so a wrong
 * display cannot hide a wrong write.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLineEdit>
#include <utility>

#include "impostazioni/impostazioni_fixture.h"
#include "screens/accesso/mostra_pin.h"
#include "screens/impostazioni/operatori_impostazioni.h"
#include "screens/impostazioni/pezzi_schede.h"
#include "ui/barra_avvisi.h"
#include "ui/interruttore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Operators made by these helpers go straight to the service, without the card, so a test can
// start from any mix of managers and plain operators. The helpers look widgets up again at each
// call, because cards and rows are destroyed while a test runs.
class OperatoriTest : public ImpostazioniFixture {
protected:
    // An operator with the PIN the scripted source draws.
    qint64 operatore(const QString& nome, quint32 pin, bool responsabile,
                     QSet<Permesso> permessi = {}) {
        // Has to come before the save, which draws the PIN. The number given here is the one a
        // test later types as text: 1357 is entered as "1357".
        casuale->script({pin});
        return await(s().operatori().salva(nome, responsabile, {.permessi = permessi})).id;
    }
    // Returns void because the ASSERT macros need it. A failure in here ends this helper but not
    // the calling test, which goes on without the login.
    void entra(qint64 id, const QString& pin) {
        attendiFuturo(s().sessione().carica());
        // The session answers on this thread: wait by running the loop.
        QFuture<bool> entrato = s().sessione().entraCome(id, pin);
        ASSERT_TRUE(attendiFuturo(entrato));
        ASSERT_TRUE(entrato.result());
    }
    // Expects the operators to be stored and, where a test needs it, someone to be logged in
    // already. The pointer belongs to the screen opened here, so a later apri() calls for a new
    // lookup.
    OperatoriImpostazioni* card() {
        attendiFuturo(s().sessione().carica());
        apri();
        auto* c = schermo->findChild<OperatoriImpostazioni*>();
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT.
        EXPECT_TRUE(attendi([&] { return c->caricato(); }));
        eliminaRimandati();
        return c;
    }
    // Deferred deletions run first, so that a row already on its way out is not found by name in
    // place of the current one.
    _RigaElenco* riga(qint64 id) {
        eliminaRimandati();
        return trova<_RigaElenco>(schermo, QStringLiteral("operatore_%1").arg(id));
    }
    // Opening takes some turns of the event loop, so this polls until the card exists and is
    // visible. On a timeout it returns what the last attempt found, which is null if there was no
    // card; callers assert on that.
    SchedaOperatore* scheda() {
        SchedaOperatore* sc = nullptr;
        attendi([&] {
            sc = nav().findChild<SchedaOperatore*>();
            return sc != nullptr && sc->isVisible();
        });
        return sc;
    }
    // Without an id the tap goes to the button for a new operator, with an id to that operator's
    // row.
    SchedaOperatore* apriScheda(std::optional<qint64> id) {
        tocca(id ? static_cast<QWidget*>(riga(*id)) : trova(schermo, "nuovo_operatore"));
        return scheda();
    }
    // Looks once and does not wait. Closed means destroyed, not just hidden, so deferred deletions
    // run before the search. Wrap it in attendi when the closing depends on work still under way.
    bool chiusa() {
        eliminaRimandati();
        return nav().findChild<SchedaOperatore*>() == nullptr;
    }
    // The PIN dialog on top: its title and the PIN without blanks.
    std::optional<std::pair<QString, QString>> pinMostrato() {
        QWidget* d = nullptr;
        // The condition stores the widget in d while polling, so d is set once the wait succeeds.
        // A timeout gives nullopt, which tests turn into a failure.
        if (!attendi([&] { return (d = trova(nav().inCima(), "mostra_pin")) != nullptr; }))
            return std::nullopt;
        auto* pin = trova<QLabel>(d, "pin_mostrato");
        QString titolo;
        // The title is recognised by its wording, "Il tuo PIN" or "PIN di " and a name. If neither
        // label is there the title stays empty and the comparison in the test fails.
        for (QLabel* l : d->findChildren<QLabel*>()) {
            if (l->text() == "Il tuo PIN" || l->text().startsWith("PIN di ")) titolo = l->text();
        }
        return std::make_pair(titolo, QString(pin->text()).remove(' '));
    }
    // Dismissing the dialog lets the flow behind it go on, so the database is given time to settle
    // before the test looks at the card again.
    void fatto() {
        clicca(trovaTesto(nav().inCima(), "Fatto"));
        attendiDatabase();
    }
    // Includes operators that are switched off, which the tests need in order to see attivo at 0.
    QList<Operatore> tabella() {
        return await(s().db().run([this](Conn& c) { return s().operatori().tutti(c); }));
    }
    // An unknown id gives a default Operatore and no failure, so a missing row shows up as
    // unexpected field values in the caller's checks.
    Operatore salvato(qint64 id) {
        for (const Operatore& o : tabella())
            if (o.id == id) return o;
        return {};
    }
    // Computes the hash independently of the service, which pins down the stored format:
    // lower-case hex of the SHA-256 of salt, colon and PIN. With salt "ab" and PIN "4821" the
    // hashed text is "ab:4821". A change to that format would make PINs already stored stop
    // matching.
    static QString hashPin(const QString& sale, const QString& pin) {
        return QString::fromLatin1(
            QCryptographicHash::hash((sale + ":" + pin).toUtf8(), QCryptographicHash::Sha256)
                .toHex());
    }
};

}  // namespace

// The manager text replaces the list of permissions, even when a flag such as puoSconti is set.
// With no permission granted the text falls back to "Comande e conti", and " · spento" goes last
// in every form.
TEST(Riassunto, AManagerMayDoEverythingOthersListTheirPermissionsInOrder) {
    const struct {
        Operatore o;
        const char* atteso;
    } casi[] = {
        {{.responsabile = 1, .puoSconti = 1, .attivo = 1}, "Responsabile: può tutto"},
        {{.attivo = 1}, "Comande e conti"},
        {{.attivo = 0}, "Comande e conti · spento"},
        {{.puoSconti = 0, .puoChiusura = 1, .puoGestione = 1, .attivo = 1},
         "Analisi e chiusura · Listino, cantina, sala e impostazioni"},
        {{.puoSconti = 1, .puoAnnulli = 1, .attivo = 0},
         "Sconti, omaggi e prezzi · Annulli e voci già in cucina · spento"},
        {{.responsabile = 1, .attivo = 0}, "Responsabile: può tutto · spento"},
        // Only a flag of exactly 1 grants.
        {{.puoSconti = 2, .attivo = 1}, "Comande e conti"},
    };
    for (const auto& c : casi) EXPECT_EQ(riassunto(c.o), QString::fromUtf8(c.atteso));
}

// Taking the first QChar would fail two of these cases: the combining accent would be lost,
// leaving a bare "E", and the character outside the basic plane would be cut to half a surrogate
// pair. An empty name has to give an empty string.
TEST(InizialeOperatore, TheFirstUserPerceivedCharacterInUpperCase) {
    const struct {
        QString nome;
        QString atteso;
    } casi[] = {
        {"anna", "A"},
        {QString::fromUtf8("élodie"), QString::fromUtf8("É")},
        // An e and a combining acute accent: one character on screen.
        {QString::fromUtf8("e\u0301lodie"), QString::fromUtf8("E\u0301")},
        // Outside the basic plane: two UTF-16 units, one character.
        {QString::fromUtf8("\U0001D4D0bc"), QString::fromUtf8("\U0001D4D0")},
        {"", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(inizialeOperatore(c.nome), c.atteso) << c.nome.toStdString();
}

TEST_F(OperatoriTest, TheFirstOperatorIsAManagerLoggedInAtOnceWhoSeesTheirOwnPin) {
    OperatoriImpostazioni* c = card();
    EXPECT_TRUE(trova(c, "nessun_operatore")->isVisible());
    EXPECT_FALSE(c->tendinaBlocco()->isVisible());
    SchedaOperatore* sc = apriScheda(std::nullopt);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->primo());
    EXPECT_NE(trovaTesto(sc, "Nuovo operatore"), nullptr);
    // The focus matters below, where the name is typed into the window and not set on the field.
    EXPECT_TRUE(attendi([&] { return sc->nome()->hasFocus(); }));
    auto* responsabile = trova<RigaInterruttore>(sc, "responsabile");
    EXPECT_TRUE(responsabile->acceso());
    EXPECT_FALSE(responsabile->isEnabled());
    EXPECT_EQ(responsabile->riga(),
              "Il primo operatore è il responsabile: può tutto, anche gestire gli operatori");
    EXPECT_EQ(trova(sc, "attivo"), nullptr);
    EXPECT_EQ(trova(sc, "elimina"), nullptr);
    // A manager may do everything, so the four permissions are shown ticked and cannot be changed.
    for (int p = 0; p < 4; ++p) {
        auto* spunta = trova<QAbstractButton>(sc, QStringLiteral("permesso_%1").arg(p));
        EXPECT_TRUE(spunta->isChecked());
        EXPECT_FALSE(spunta->isEnabled());
    }

    // The blanks around the name are there to be trimmed: the row must hold "Mario".
    scrivi(finestra.get(), " Mario ");
    casuale->script({4821});
    clicca(trova(sc, "salva"));
    attendiDatabase();
    const auto pin = pinMostrato();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->first, "Il tuo PIN");
    EXPECT_NE(trovaTesto(nav().inCima(),
                         "Ti serve per entrare nell'app: segnalo. Non si potrà più rivedere; se lo "
                         "dimentichi, un altro responsabile te ne dà uno nuovo."),
              nullptr);
    const QList<Operatore> righe = tabella();
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe[0].nome, "Mario");
    EXPECT_EQ(righe[0].responsabile, 1);
    // Hashing the PIN read from the screen proves that the one shown is the one stored.
    EXPECT_EQ(righe[0].pinHash, hashPin(righe[0].sale, pin->second));
    // The dialog is still open here, so the login does not wait for "Fatto".
    ASSERT_TRUE(s().sessione().operatore());
    EXPECT_EQ(s().sessione().operatore()->id, righe[0].id);

    fatto();
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(nav().avvisi()->testo(),
              "Da ora all'avvio l'app chiede il PIN. Stai usando l'app come Mario.");
    ASSERT_TRUE(attendi([&] { return c->tendinaBlocco()->isVisible(); }));
    EXPECT_FALSE(trova(c, "nessun_operatore")->isVisible());
    EXPECT_EQ(riga(righe[0].id)->riga(), "Responsabile: può tutto");
    // The PIN is gone with its dialog.
    eliminaRimandati();
    // Searches for the spaced form, because that is how the dialog writes the PIN; the bare digits
    // would not match a label left behind.
    EXPECT_TRUE(conTesto(finestra.get(), pinSpaziato(pin->second)).isEmpty());
}

// One story in stages, where each stage works on the rows the previous one left. Anna stays logged
// in throughout, and the session is checked after the first save and at the end.
TEST_F(OperatoriTest, AManagerAddsEditsSwitchesOffAndDeletesOperators) {
    const qint64 anna = operatore("Anna", 1357, true);
    const qint64 bruno = operatore("Bruno", 2468, false, {Permesso::chiusura});
    entra(anna, "1357");
    OperatoriImpostazioni* c = card();
    EXPECT_TRUE(c->puoGestire());
    EXPECT_EQ(riga(bruno)->riga(), "Analisi e chiusura");
    EXPECT_NE(trova(riga(bruno), "chevron"), nullptr);

    // A second operator: their PIN is for someone else, nobody logs in or out.
    SchedaOperatore* sc = apriScheda(std::nullopt);
    ASSERT_NE(sc, nullptr);
    EXPECT_FALSE(sc->primo());
    EXPECT_FALSE(trova<RigaInterruttore>(sc, "responsabile")->acceso());
    scrivi(finestra.get(), "Carla");
    // The number in the object name picks the permission: 0 is stored as puoSconti, and 2, used
    // for Bruno below, as puoChiusura.
    clicca(trova(sc, "permesso_0"));
    casuale->script({5613});
    clicca(trova(sc, "salva"));
    attendiDatabase();
    const auto pin = pinMostrato();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->first, "PIN di Carla");
    EXPECT_NE(
        trovaTesto(nav().inCima(),
                   "Comunicalo a Carla: non si potrà più rivedere. Se lo dimentica, dalla sua "
                   "scheda gli dai un PIN nuovo."),
        nullptr);
    fatto();
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(s().sessione().operatore()->id, anna);
    // Relies on Carla coming third, after Anna and Bruno. With fewer rows value() returns a
    // default Operatore, which the check on the name then catches.
    const qint64 carla = tabella().value(2).id;
    ASSERT_EQ(tabella().value(2).nome, "Carla");
    EXPECT_EQ(salvato(carla).puoSconti, 1);
    EXPECT_EQ(salvato(carla).pinHash, hashPin(salvato(carla).sale, pin->second));

    // Bruno made a manager: his tick stays in the set and is stored with it.
    sc = apriScheda(bruno);
    ASSERT_NE(sc, nullptr);
    EXPECT_FALSE(sc->nome()->hasFocus());
    EXPECT_TRUE(trova<QAbstractButton>(sc, "permesso_2")->isChecked());
    clicca(trova(sc, "responsabile"));
    // Ticked on screen because a manager may do everything, although Bruno was not given this
    // permission. The save must not write it: puoSconti stays 0 below, while his own puoChiusura
    // stays 1.
    EXPECT_TRUE(trova<QAbstractButton>(sc, "permesso_0")->isChecked());
    EXPECT_FALSE(trova<QAbstractButton>(sc, "permesso_0")->isEnabled());
    clicca(trova(sc, "salva"));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(salvato(bruno).responsabile, 1);
    EXPECT_EQ(salvato(bruno).puoChiusura, 1);
    EXPECT_EQ(salvato(bruno).puoSconti, 0);

    // Carla switched off, then deleted after the question.
    sc = apriScheda(carla);
    clicca(trova(sc, "attivo"));
    clicca(trova(sc, "salva"));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(salvato(carla).attivo, 0);
    // The list is refreshed on its own time after the card closes, so the row is looked up and
    // read again at each attempt.
    ASSERT_TRUE(attendi([&] { return riga(carla)->riga() == "Sconti, omaggi e prezzi · spento"; }));
    sc = apriScheda(carla);
    clicca(trova(sc, "elimina"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(nav().inCima(), "Eliminare Carla?") != nullptr; }));
    EXPECT_NE(trovaTesto(nav().inCima(),
                         "Le comande e i documenti che ha fatto restano con il suo nome."),
              nullptr);
    clicca(trovaTesto(nav().inCima(), "Elimina"));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(tabella().size(), 2);
    EXPECT_EQ(s().sessione().operatore()->id, anna);
}

// Refusals show on the card's line unchanged; nothing is stored.
TEST_F(OperatoriTest, RefusalsShowOnTheErrorLineAndNothingIsStored) {
    const qint64 anna = operatore("Anna", 1357, true);
    const qint64 bruno = operatore("Bruno", 2468, false);
    entra(anna, "1357");
    // A null field skips its step: no SQL, name left alone, no switch tapped. A missing id opens
    // the card for a new operator, and elimina takes the delete path in place of the save.
    const struct {
        const char* caso;
        const char* sql;
        std::optional<qint64> id;
        const char* nome;
        const char* tocco;
        bool elimina;
        const char* messaggio;
    } casi[] = {
        {"empty name", nullptr, std::nullopt, "  ", nullptr, false,
         "Scrivi il nome dell'operatore."},
        {"another's name", nullptr, std::nullopt, " anna ", nullptr, false,
         "C'è già un operatore \"anna\"."},
        {"the only manager, others active", nullptr, anna, nullptr, "responsabile", false,
         "Deve restare almeno un responsabile attivo."},
        {"the only manager and operator", "UPDATE operatori SET attivo = 0 WHERE nome = 'Bruno'",
         anna, nullptr, "responsabile", false,
         "Il primo operatore dev'essere un responsabile: può tutto, anche gestire gli operatori."},
        {"the only manager deleted", nullptr, anna, nullptr, nullptr, true,
         "Il primo operatore dev'essere un responsabile: può tutto, anche gestire gli operatori."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        // Runs before card(), so that the session and the screen load the changed rows.
        if (c.sql) eseguiSql(s().db(), QString::fromUtf8(c.sql));
        card();
        // Taken after the preparing SQL, so the comparison below covers just what the refused
        // attempt might have written.
        const QList<Operatore> prima = tabella();
        SchedaOperatore* sc = apriScheda(c.id);
        ASSERT_NE(sc, nullptr);
        if (c.nome) sc->nome()->setText(QString::fromUtf8(c.nome));
        if (c.tocco) clicca(trova(sc, c.tocco));
        if (c.elimina) {
            clicca(trova(sc, "elimina"));
            ASSERT_TRUE(attendi([&] { return trovaTesto(nav().inCima(), "Elimina") != nullptr; }));
            clicca(trovaTesto(nav().inCima(), "Elimina"));
        } else {
            clicca(trova(sc, "salva"));
        }
        attendiDatabase();
        ASSERT_TRUE(attendi([&] { return !sc->errore().isEmpty(); }));
        EXPECT_EQ(sc->errore(), QString::fromUtf8(c.messaggio));
        EXPECT_FALSE(chiusa());
        EXPECT_EQ(tabella(), prima);
        EXPECT_EQ(s().sessione().operatore()->id, anna);
        nav().popToFirst();
        eliminaRimandati();
        // Undoes the case that switches Bruno off, so the next one starts with both operators
        // active again.
        eseguiSql(s().db(), "UPDATE operatori SET attivo = 1");
    }
    (void)bruno;
}

TEST_F(OperatoriTest, ANewPinChangesTheHashNotWhoIsLoggedInAndADeletedOperatorIsRefused) {
    const qint64 anna = operatore("Anna", 1357, true);
    const qint64 bruno = operatore("Bruno", 2468, false);
    entra(anna, "1357");
    card();
    const QString prima = salvato(bruno).pinHash;
    SchedaOperatore* sc = apriScheda(bruno);
    ASSERT_NE(sc, nullptr);
    // Typed but not saved. The question and the PIN title must still say "Bruno", and the stored
    // name must not change, while the field keeps "Brunone".
    sc->nome()->setText("Brunone");
    clicca(trova(sc, "nuovo_pin"));
    ASSERT_TRUE(
        attendi([&] { return trovaTesto(nav().inCima(), "Nuovo PIN per Bruno?") != nullptr; }));
    casuale->script({9173});
    clicca(trovaTesto(nav().inCima(), "Nuovo PIN"));
    attendiDatabase();
    const auto pin = pinMostrato();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->first, "PIN di Bruno");
    EXPECT_NE(salvato(bruno).pinHash, prima);
    EXPECT_EQ(salvato(bruno).pinHash, hashPin(salvato(bruno).sale, pin->second));
    EXPECT_EQ(salvato(bruno).nome, "Bruno");
    fatto();
    // The card stays open with what was typed.
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(sc->nome()->text(), "Brunone");
    EXPECT_EQ(s().sessione().operatore()->id, anna);

    // Deleted meanwhile: the refusal on the card's line, no PIN shown.
    eseguiSql(s().db(), "DELETE FROM operatori WHERE nome = 'Bruno'");
    clicca(trova(sc, "nuovo_pin"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(nav().inCima(), "Nuovo PIN") != nullptr; }));
    clicca(trovaTesto(nav().inCima(), "Nuovo PIN"));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return !sc->errore().isEmpty(); }));
    EXPECT_EQ(sc->errore(), "Questo operatore non esiste più.");
    EXPECT_EQ(trova(nav().inCima(), "mostra_pin"), nullptr);
    // This card has to be gone, deferred deletion included, before the next one opens; otherwise
    // the search in scheda() could return Bruno's card instead of Anna's.
    nav().chiudi(Sovrapposizione::di(sc));
    eliminaRimandati();

    // One's own new PIN.
    sc = apriScheda(anna);
    clicca(trova(sc, "nuovo_pin"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(nav().inCima(), "Nuovo PIN") != nullptr; }));
    casuale->script({8642});
    clicca(trovaTesto(nav().inCima(), "Nuovo PIN"));
    attendiDatabase();
    const auto proprio = pinMostrato();
    ASSERT_TRUE(proprio);
    EXPECT_EQ(proprio->first, "Il tuo PIN");
}

TEST_F(OperatoriTest, AnOperatorWhoIsNotAManagerOnlySeesTheList) {
    const qint64 anna = operatore("Anna", 1357, true);
    const qint64 bruno = operatore("Bruno", 2468, false);
    entra(bruno, "2468");
    OperatoriImpostazioni* c = card();
    EXPECT_FALSE(c->puoGestire());
    EXPECT_EQ(trova(riga(anna), "chevron"), nullptr);
    EXPECT_FALSE(trova(c, "nuovo_operatore")->isVisible());
    EXPECT_NE(trovaTesto(c, "Solo un responsabile può gestire gli operatori."), nullptr);
    // The lock choice stays readable for someone who is not a manager, but it cannot be changed.
    EXPECT_TRUE(c->tendinaBlocco()->isVisible());
    EXPECT_FALSE(c->tendinaBlocco()->isEnabled());
    tocca(riga(anna));
    eliminaRimandati();
    EXPECT_EQ(nav().findChild<SchedaOperatore*>(), nullptr);
    // The number of navigation entries shows that the tap opened no other page or dialog either.
    EXPECT_EQ(nav().voci(), 2);
}

// Nobody logs in here, and managing is still allowed because no operator is active. The empty-list
// text stays hidden since Anna's row exists, yet the next operator counts as the first, as if
// there were none.
TEST_F(OperatoriTest, WithEveryOperatorOffTheLockRowHidesAndANewOneIsTheFirst) {
    operatore("Anna", 1357, true);
    eseguiSql(s().db(), "UPDATE operatori SET attivo = 0");
    OperatoriImpostazioni* c = card();
    EXPECT_TRUE(c->puoGestire());
    EXPECT_FALSE(c->tendinaBlocco()->isVisible());
    EXPECT_FALSE(trova(c, "nessun_operatore")->isVisible());
    SchedaOperatore* sc = apriScheda(std::nullopt);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->primo());
    EXPECT_FALSE(trova(sc, "responsabile")->isEnabled());
}

TEST_F(OperatoriTest, TheLockDropDownShowsMaiForAnyOtherValueAndAChoiceIsStored) {
    const qint64 anna = operatore("Anna", 1357, true);
    // 45 seconds is not among the choices. It is written before entra(), which loads the session,
    // so the session holds 45 while the list shows "Mai".
    impostaSql(s().db(), "blocco_secondi", "45");
    entra(anna, "1357");
    ASSERT_EQ(s().sessione().secondiBlocco(), 45);
    OperatoriImpostazioni* c = card();
    SceltaTendina* t = c->tendinaBlocco();
    QStringList voci;
    for (int i = 0; i < t->count(); ++i) voci << t->itemText(i);
    EXPECT_EQ(voci,
              QStringList({"Mai", "30 secondi", "1 minuto", "2 minuti", "5 minuti", "10 minuti"}));
    EXPECT_EQ(t->currentText(), "Mai");
    EXPECT_TRUE(t->isEnabled());
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the signal is sent by hand. Index 3 is "2 minuti", stored as 2 × 60 = 120 seconds.
    t->setCurrentIndex(3);
    Q_EMIT t->activated(3);
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return s().sessione().secondiBlocco() == 120; }));
    EXPECT_EQ(impostazioneSql(s().db(), "blocco_secondi"), "120");
    ASSERT_TRUE(attendi([&] { return t->currentText() == "2 minuti"; }));
}

TEST_F(OperatoriTest, ThePinDialogIgnoresTheScrimAndEscape) {
    pagina(new QWidget);
    ASSERT_TRUE(mostra(finestra.get()));
    auto futuro = mostraPin(nav(), "Bruno", "2468", false);
    ASSERT_TRUE(pinMostrato());
    cliccaFinestra(finestra.get(), QPoint(5, 5));
    premi(finestra.get(), Qt::Key_Escape);
    // Lets any closing caused by the click or the key take effect first; without this the checks
    // below could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(futuro.isFinished());
    EXPECT_NE(trova(nav().inCima(), "mostra_pin"), nullptr);
    fatto();
    EXPECT_TRUE(attendiFuturo(futuro));
}

TEST_F(OperatoriTest, ScreenshotsOfTheCardTheOperatorCardAndThePin) {
    const qint64 anna = operatore("Anna", 1357, true);
    const qint64 bruno = operatore("Bruno", 2468, false, {Permesso::sconti, Permesso::chiusura});
    operatore("Élodie", 3579, false);
    entra(anna, "1357");
    OperatoriImpostazioni* c = card();
    // Captures c by reference, because it reopens the screen halfway and must leave the new card
    // in c for the next use. The size is just part of the file names: the caller resizes the
    // window. An ASSERT failing in here leaves the lambda, not the test.
    const auto riprendi = [&](const QString& misura) {
        vedi(c->tendinaBlocco());
        EXPECT_TRUE(bersagliPiccoli(c).isEmpty());
        salvaSchermata(finestra.get(), "operatori_" + misura);
        SchedaOperatore* sc = apriScheda(bruno);
        ASSERT_NE(sc, nullptr);
        // A name already taken, so that the save is refused and the picture includes the error
        // line.
        sc->nome()->setText("Anna");
        clicca(trova(sc, "salva"));
        attendiDatabase();
        ASSERT_TRUE(attendi([&] { return !sc->errore().isEmpty(); }));
        // The card measures itself again once the error line is laid out.
        attendiDatabase();
        EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());
        salvaSchermata(finestra.get(), "operatori_scheda_" + misura);
        nav().popToFirst();
        eliminaRimandati();
        apri();
        c = schermo->findChild<OperatoriImpostazioni*>();
        EXPECT_TRUE(attendi([&] { return c->caricato(); }));
        auto futuro = mostraPin(nav(), "Bruno", "2468", false);
        ASSERT_TRUE(pinMostrato());
        salvaSchermata(finestra.get(), "operatori_pin_" + misura);
        fatto();
        EXPECT_TRUE(attendiFuturo(futuro));
    };
    riprendi("1280x720");
    // The events are processed after resizing so that the layout has its new size before the next
    // pictures.
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    riprendi("400x800");
    // And as someone who is not a manager.
    s().sessione().esci();
    entra(bruno, "2468");
    attendiDatabase();
    vedi(c->tendinaBlocco());
    salvaSchermata(finestra.get(), "operatori_non_responsabile_400x800");
    finestra->resize(1280, 720);
    QCoreApplication::processEvents();
    vedi(c->tendinaBlocco());
    salvaSchermata(finestra.get(), "operatori_non_responsabile_1280x720");
}
