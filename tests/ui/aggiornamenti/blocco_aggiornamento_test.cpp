/*
 * Runs the whole application with the update gate, a layer of its own that covers everything, the
 * access screen included, when an update is compulsory. The tests check that its PIN prompt and
 * day close open in the gate's own navigator, and that optional updates show a banner or a snack
 * bar instead. The feed entry, the operators and the stored settings must be in place before
 * apriApp(), because the tests look at what the application shows from its very start. The
 * service's and the session's change notices then drive what appears.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "aggiornamenti/prova_aggiornamenti.h"
#include "screens/accesso/accesso_screen.h"
#include "screens/accesso/blocco_app.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/accesso/tastierino_pin.h"
#include "screens/aggiornamenti/aggiornamento_screen.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "screens/aggiornamenti/striscia_aggiornamento.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class Cancello : public ProvaAggiornamenti {
protected:
    // Anna manages (PIN 4821); nobody is logged in yet.
    void conOperatori() {
        // The PIN is drawn while the operator is saved, so the script has to be set before the
        // call to salva().
        casuale->script({4821});
        anna = await(s().operatori().salva(QStringLiteral("Anna"), true)).id;
        ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
        ASSERT_TRUE(s().sessione().daFermare());
    }
    // Logs Anna in through the session directly, without the access screen; conOperatori() must
    // have run first to give her an id.
    void entra() {
        auto f = s().sessione().entraCome(anna, QStringLiteral("4821"));
        ASSERT_TRUE(attendiFuturo(f));
        ASSERT_TRUE(f.result());
    }
    QStringList tastiVisibili(QWidget* dove) {
        QStringList out;
        for (auto* b : dove->findChildren<QAbstractButton*>()) {
            // Unlike a check relative to one parent, this needs the button and everything that
            // contains it to be shown.
            if (b->isVisible() && !b->text().isEmpty()) out << b->text();
        }
        return out;
    }
    void schermate(const QString& nome) {
        for (auto [w, h] : {std::pair(1280, 720), std::pair(400, 800)}) {
            app->resize(w, h);
            attendi([] { return false; }, 30);
            salvaSchermata(app.get(), nome + QStringLiteral("_%1x%2").arg(w).arg(h));
        }
        app->resize(1280, 720);
    }

    // Stays 0 until conOperatori() has saved her.
    qint64 anna = 0;
};

TEST_F(Cancello, ACompulsoryUpdateAtStartCoversTheAccessScreenAndItsPinPromptStaysAbove) {
    conOperatori();
    // The offered build 18 is also the minimum, so the service already requires the update when
    // the application is built.
    crea(voce(18, 1000, 18));
    ASSERT_TRUE(servizio->obbligatorio());
    TavolexZeltoApp& a = apriApp();
    BloccoAggiornamento* gate = a.bloccoAggiornamento();
    ASSERT_FALSE(gate->isHidden());
    ASSERT_NE(gate->copertura(), nullptr);
    EXPECT_TRUE(a.strati()->coperto(Strati::Livello::blocco));
    EXPECT_TRUE(a.bloccoApp()->bloccata());
    // The gate has a navigator of its own, and the update page is its top page in compulsory mode.
    auto* pagina = qobject_cast<AggiornamentoScreen*>(gate->copertura()->paginaInCima());
    ASSERT_NE(pagina, nullptr);
    EXPECT_TRUE(pagina->obbligatorio());
    EXPECT_EQ(tastiVisibili(gate), (QStringList{"Chiusura giornaliera", "Aggiorna"}));
    schermate(QStringLiteral("cancello_obbligatorio"));

    // Nobody is logged in: the prompt asks a PIN, in the gate's navigator.
    clicca(trovaTesto(gate, "Aggiorna"));
    ASSERT_TRUE(attendi([&] { return trova(gate, "dialogo_permesso") != nullptr; }));
    QWidget* dialogo = trova(gate, "dialogo_permesso");
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_TRUE(gate->copertura()->contiene(dialogo));
    // In the main navigator the prompt would lie under the gate, where nobody could reach it.
    EXPECT_EQ(trova(a.navigatore(), "dialogo_permesso"), nullptr);
    schermate(QStringLiteral("cancello_pin"));

    // The installer is set up before the PIN is typed, because the last digit alone sets off the
    // copy and the download.
    feedDouble.serviInstallatore({.dimensione = 1000});
    scrivi(app.get(), QStringLiteral("4821"));
    ASSERT_TRUE(attendi([&] { return servizio->fase() == FaseAggiornamento::pronta; }, 10000));
    // The session did not change: the PIN was for this action only.
    EXPECT_TRUE(s().sessione().daFermare());
    EXPECT_FALSE(gate->isHidden());
}

TEST_F(Cancello, WrongPinsOnTheGateCountTowardTheSameLockOut) {
    conOperatori();
    crea(voce(18, 1000, 18));
    TavolexZeltoApp& a = apriApp();
    BloccoAggiornamento* gate = a.bloccoAggiornamento();
    for (int i = 0; i < 5; ++i) {
        // The prompt may or may not survive a wrong PIN, so it is opened again only when it is
        // gone.
        if (trova(gate, "dialogo_permesso") == nullptr) clicca(trovaTesto(gate, "Aggiorna"));
        ASSERT_TRUE(
            attendi([&] { return trova<TastierinoPin>(gate, "tastierino_pin") != nullptr; }));
        scrivi(app.get(), QStringLiteral("1111"));
        ASSERT_TRUE(attendi([&] {
            // A try is over when the keypad has finished verifying or has disappeared. Typing
            // sooner could lose digits of the next PIN.
            auto* pad = trova<TastierinoPin>(gate, "tastierino_pin");
            return pad == nullptr || !pad->inVerifica();
        }));
    }
    // The wait is read from the application's own prompt, not from the gate, which shows that the
    // five errors were counted in one place.
    EXPECT_GT(a.prompt().fermo().secondiFermo(), 0);
}

TEST_F(Cancello, AnEqualBuildNeverCoversAndShowsNoBanner) {
    conOperatori();
    // The offered build 17 is the one already installed. The minimum of 18 therefore has no
    // effect: there is nothing newer to install, and a gate would leave no way out.
    crea(voce(17, 1000, 18));
    EXPECT_FALSE(servizio->obbligatorio());
    TavolexZeltoApp& a = apriApp();
    EXPECT_TRUE(a.bloccoAggiornamento()->isHidden());
    EXPECT_EQ(a.bloccoAggiornamento()->copertura(), nullptr);
    auto* striscia = a.bloccoApp()->copertura()->findChild<StrisciaAggiornamento*>();
    // The banner is part of the access screen even without an update; it just stays hidden.
    ASSERT_NE(striscia, nullptr);
    EXPECT_TRUE(striscia->isHidden());
}

TEST_F(Cancello, TheAccessScreenShowsTheBannerAndItOpensThePageOnTheLockLayer) {
    conOperatori();
    crea(voce(18));
    TavolexZeltoApp& a = apriApp();
    // While the application is locked the access screen lives in the lock's navigator, so the page
    // opened from the banner must end up there to be seen.
    Navigatore* copertura = a.bloccoApp()->copertura();
    ASSERT_NE(copertura, nullptr);
    auto* striscia = copertura->findChild<StrisciaAggiornamento*>();
    ASSERT_NE(striscia, nullptr);
    ASSERT_TRUE(attendi([&] { return striscia->isVisible(); }));
    EXPECT_EQ(striscia->titolo(), "È disponibile TAVOLEX Zelto 1.0.14");
    schermate(QStringLiteral("accesso_striscia"));
    clicca(trovaTesto(striscia, "Vedi novità"));
    auto* pagina = qobject_cast<AggiornamentoScreen*>(copertura->paginaInCima());
    ASSERT_NE(pagina, nullptr);
    EXPECT_FALSE(pagina->obbligatorio());
}

TEST_F(Cancello, TheReadySnackBarShowsOncePerMoveIntoReadyAndInstalls) {
    crea(voce(18));
    TavolexZeltoApp& a = apriApp();
    BarraAvvisi* barra = a.navigatore()->avvisi();
    // A short pause in which a notice shown too early would have time to appear.
    attendi([] { return false; }, 20);
    EXPECT_EQ(barra->testo(), QString());

    feedDouble.serviInstallatore({.dimensione = 1000});
    // The download is started on the service with no update page open, so the notice can only come
    // from the application itself.
    ASSERT_TRUE(attendiFuturo(servizio->scarica(), 10000));
    ASSERT_EQ(servizio->fase(), FaseAggiornamento::pronta);
    EXPECT_EQ(barra->testo(), "TAVOLEX Zelto 1.0.14 è pronta da installare.");
    // This notice stays longer than an ordinary one, as it carries an action: about ten seconds,
    // with half a second of tolerance below.
    EXPECT_GT(barra->restante(), BarraAvvisi::kDurata);
    // A coarse timer may run a little over.
    EXPECT_LE(barra->restante(), 10500);
    ASSERT_NE(barra->azione(), nullptr);
    EXPECT_EQ(barra->azione()->text(), "Installa");
    schermate(QStringLiteral("cancello_pronta_snackbar"));

    // Another notice while ready shows nothing again.
    barra->nascondi();
    // The phase is still pronta, and the bar must react to entering that phase rather than to each
    // notice received while in it.
    servizio->novitaViste();
    EXPECT_EQ(barra->testo(), QString());

    // Back through the download into ready: shown again, and its action installs.
    ASSERT_TRUE(attendiFuturo(servizio->scarica(), 10000));
    ASSERT_EQ(servizio->fase(), FaseAggiornamento::pronta);
    ASSERT_NE(barra->azione(), nullptr);
    clicca(barra->azione());
    ASSERT_TRUE(attendi([&] { return azioni->installati().size() == 1; }));
    // The action also takes the notice away, so it cannot be tapped twice.
    EXPECT_EQ(barra->testo(), QString());
}

TEST_F(Cancello, WhatsNewWaitsForTheLogInAndShowsOnce) {
    conOperatori();
    // Build 17 was installed over 16: its lines are shown once.
    impostaSql(s().db(), QStringLiteral("aggiornamento_build_vista"), QStringLiteral("16"));
    // The build last seen is stored as 16 before the service is created, because the news is
    // already there right after. The entry for 17 matches the installed build, so it supplies the
    // lines to show without offering an update.
    crea(voce(17));
    ASSERT_TRUE(servizio->novita().has_value());
    TavolexZeltoApp& a = apriApp();
    // Time for the dialog to open wrongly over a screen that is still locked.
    attendi([] { return false; }, 30);
    BloccoAggiornamento* gate = a.bloccoAggiornamento();
    EXPECT_FALSE(gate->novitaAperta());
    EXPECT_EQ(trova(a.navigatore(), "dialogo_novita"), nullptr);

    entra();
    ASSERT_TRUE(attendi([&] { return trova(a.navigatore(), "dialogo_novita") != nullptr; }));
    EXPECT_TRUE(gate->novitaAperta());
    QWidget* dialogo = trova(a.navigatore(), "dialogo_novita");
    EXPECT_NE(trovaTesto(dialogo, "TAVOLEX Zelto è aggiornata"), nullptr);
    EXPECT_NE(trovaTesto(dialogo,
                         "Ora hai la versione 1.0.13. I tuoi dati e i conti aperti ci "
                         "sono tutti."),
              nullptr);
    EXPECT_NE(trovaTesto(dialogo, "•  Conti più veloci"), nullptr);
    schermate(QStringLiteral("cancello_novita"));

    // Another notice while it is open opens no second one.
    Q_EMIT servizio->cambiato();
    // The two entries are the page and the dialog; a second dialog would make three.
    EXPECT_EQ(a.navigatore()->voci(), 2);

    clicca(trovaTesto(dialogo, "Continua"));
    // "Continua" marks the news as seen, which takes effect a little later, hence the wait.
    ASSERT_TRUE(attendi([&] { return !servizio->novita().has_value(); }));
    EXPECT_FALSE(gate->novitaAperta());
    // The log-in is what opened the dialog before. With the news already seen, the same kind of
    // notice must open nothing.
    Q_EMIT s().sessione().cambiato();
    attendi([] { return false; }, 20);
    EXPECT_EQ(trova(a.navigatore(), "dialogo_novita"), nullptr);
}

}  // namespace

namespace {

// The day close opens in the gate's navigator, above the application (its
// box only reads the day's state until "Verifica" is tapped).
TEST_F(Cancello, TheDayCloseOpensAboveTheApplicationInTheGate) {
    // There are no operators here, so no PIN is asked and the day close opens directly.
    crea(voce(18, 1000, 18));
    TavolexZeltoApp& a = apriApp();
    BloccoAggiornamento* gate = a.bloccoAggiornamento();
    ASSERT_NE(gate->copertura(), nullptr);
    disponi();
    clicca(tasto(gate, "Chiusura giornaliera"));
    // The day close is added on top of the update page, which stays beneath it, while the
    // application's own navigator keeps its single page.
    ASSERT_TRUE(attendi([&] { return gate->copertura()->pagine() == 2; }));
    EXPECT_EQ(gate->copertura()->paginaInCima()->objectName(), "solo_chiusura");
    EXPECT_EQ(a.navigatore()->pagine(), 1);
    EXPECT_FALSE(gate->isHidden());
}

// From the mandatory page, with nobody logged in: the prompt asks for the
// PIN of whoever may close the day, refusing nobody; the close-only page then
// shows whole at a phone's size and a tablet's: its box as wide as the window
// allows, every figure and "Esegui chiusura" in sight, nothing to scroll
// sideways.
TEST_F(Cancello, TheDayCloseFromTheGateAsksWhoMayCloseAndShowsWholeAtEverySize) {
    conOperatori();
    crea(voce(18, 1000, 18));
    TavolexZeltoApp& a = apriApp();
    BloccoAggiornamento* gate = a.bloccoAggiornamento();
    ASSERT_NE(gate->copertura(), nullptr);
    // The window is narrowed before the prompt opens, so the prompt too is photographed at a
    // phone's size.
    app->resize(400, 800);
    disponi();
    clicca(tasto(gate, "Chiusura giornaliera"));
    ASSERT_TRUE(attendi([&] { return trova(gate, "dialogo_permesso") != nullptr; }));
    auto* riga = trova<QLabel>(gate, "sottotitolo_pin");
    ASSERT_NE(riga, nullptr);
    // The line names the action asked for, since the right needed here is the day close and not
    // management.
    EXPECT_EQ(riga->text(), "Serve il PIN di chi può fare la chiusura giornaliera.");
    salvaSchermata(app.get(), QStringLiteral("cancello_pin_chiusura_400x800"));
    scrivi(app.get(), QStringLiteral("4821"));
    ASSERT_TRUE(attendi([&] {
        QWidget* cima = gate->copertura()->paginaInCima();
        return cima != nullptr && cima->objectName() == "solo_chiusura";
    }));
    auto* pagina = qobject_cast<SoloChiusura*>(gate->copertura()->paginaInCima());
    ASSERT_NE(pagina, nullptr);
    // The figures are loaded after the page appears. Measuring before "0,00 €" is there would
    // judge a box with its content still missing.
    ASSERT_TRUE(attendi([&] {
        auto* valore = trova<QLabel>(pagina, "totale_app");
        return valore != nullptr && valore->isVisible() && valore->text() == "0,00 €";
    }));
    auto* area = pagina->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    for (const QSize misura : {QSize(400, 800), QSize(1280, 720)}) {
        SCOPED_TRACE(misura.width());
        app->resize(misura);
        // The sizes read below are valid only once the layouts have settled at the new size.
        assestaGeometria(app.get());
        QWidget* riquadro = pagina->riquadro();
        // Brought into the window's coordinates, the same used for the widgets further down, so
        // that one can be tested inside the other.
        const QRect box(riquadro->mapTo(app.get(), QPoint(0, 0)), riquadro->size());
        EXPECT_TRUE(app->rect().contains(box)) << box.x() << " " << box.width();
        // A margin of 16 is kept on each side up to a width of 420: a window of 400 gives 368, one
        // of 1280 gives 420.
        EXPECT_EQ(box.width(), std::min(420, misura.width() - 2 * 16));
        // QRect::right() is left plus width minus one, so a centred box gives the window's width
        // minus one: 16 + 383 = 399 and 430 + 849 = 1279. The tolerance of 1 covers an odd
        // remainder.
        EXPECT_NEAR(box.left() + box.right(), misura.width() - 1, 1);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        for (const char* nome : {"ultima_chiusura", "documenti_da_chiudere", "totale_app",
                                 "verifica", "esegui_chiusura"}) {
            QWidget* w = trova(pagina, nome);
            ASSERT_NE(w, nullptr) << nome;
            EXPECT_TRUE(w->isVisible()) << nome;
            EXPECT_TRUE(box.contains(QRect(w->mapTo(app.get(), QPoint(0, 0)), w->size()))) << nome;
            if (auto* l = qobject_cast<QLabel*>(w)) {
                // A label can lie inside the box and still have its text cut, so the text is
                // checked separately.
                EXPECT_TRUE(testoIntero(l)) << nome;
            }
            // Rules out a layout that fits the box only by squeezing a widget below the width it
            // needs.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << nome;
        }
        salvaSchermata(app.get(), QStringLiteral("cancello_solo_chiusura_%1x%2")
                                      .arg(misura.width())
                                      .arg(misura.height()));
    }
}

}  // namespace
