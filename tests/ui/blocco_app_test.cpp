/*
 * Drives the app lock from end to end: when it covers the pages, which input delays it, and what
 * an operator finds after logging in again. The fixture builds a window with a demo page and a
 * lock layer, and takes over the idle clock, so a test moves time by calling the stored tick
 * instead of waiting. Logging in goes through the pad on the cover: a test picks an operator,
 * types the PIN and waits for the cover to go. The app starts locked, so a test that needs the
 * pages must log in first. Idle counts, focus, the page stack and pending futures then show what
 * the lock did.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "harness/pagina_demo.h"
#include "harness/prova_servizi.h"
#include "screens/accesso/blocco_app.h"
#include "screens/accesso/tastierino_pin.h"
#include "support/scripted_random.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The lock layer over a window with a page, Anna (a manager) and Bruno, and
// an idle limit of 3 seconds. The cover's page is a stand-in for the access
// screen: a pad that logs in the operator the test chose.
class BloccoTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        // The scripted number becomes the PIN of the operator saved next, which is why Anna logs
        // in with "4821" and Bruno with "5930". Script and save must stay paired in this order.
        random->script({4821});
        anna = await(operatori().salva("Anna", true)).id;
        random->script({5930});
        bruno = await(operatori().salva("Bruno", false)).id;
        await(operatori().salvaSecondiBlocco(3));
        ASSERT_TRUE(attendiFuturo(sessione().carica()));

        pagina = new PaginaDemo;
        app()->push(pagina);
        // The second callback receives the function the layer wants run on each tick. Keeping it
        // in tic, with no timer started, makes the idle count depend only on calls to tics.
        blocco = new BloccoApp(
            sessione(), *app(), [this](Navigatore& copertura) { return paginaAccesso(copertura); },
            [this](QObject*, std::function<void()> t) { tic = std::move(t); });
        finestra->strati()->imposta(Strati::Livello::blocco, blocco);
        ASSERT_TRUE(mostra(finestra.get()));
    }
    Navigatore* app() { return finestra->navigatore(); }
    // The verifier reads scelto when a PIN is checked, not when the page is built, so entra can
    // choose the operator while the cover is already up.
    QWidget* paginaAccesso(Navigatore& copertura) {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        v->addWidget(new TastierinoPin(
            {.verifica = [this](const QString& pin) { return sessione().entraCome(scelto, pin); },
             .navigatore = &copertura}));
        return p;
    }
    // Looked up afresh on each call because the cover is null once unlocked; a pad pointer kept
    // across an unlock must not be reused.
    TastierinoPin* pad() {
        return blocco->copertura() ? trova<TastierinoPin>(blocco->copertura(), "tastierino_pin")
                                   : nullptr;
    }
    // Types the chosen operator's PIN on the cover and waits until it goes.
    void entra(qint64 id, const QString& pin) {
        scelto = id;
        ASSERT_NE(pad(), nullptr);
        // The digits are typed into the window, not the pad, so they arrive only if the cover has
        // taken the focus. A failed ASSERT leaves just this helper, and the calling test carries
        // on.
        ASSERT_TRUE(pad()->hasFocus());
        scrivi(finestra.get(), pin);
        // The PIN check answers through a future, so the unlock has to be waited for.
        ASSERT_TRUE(attendi([&] { return !blocco->bloccata(); }));
        eliminaRimandati();
    }
    void tics(int n) {
        for (int i = 0; i < n; ++i) tic();
    }
    QPoint centro(QWidget* w) { return w->mapTo(finestra.get(), w->rect().center()); }

    OperatoriRepo& operatori() const { return s().operatori(); }
    Sessione& sessione() const { return s().sessione(); }

    // A reference to the base fixture's pointer, so scripting through it feeds the same generator
    // the services use.
    std::shared_ptr<ScriptedRandom>& random = casuale;
    PaginaDemo* pagina = nullptr;
    BloccoApp* blocco = nullptr;
    std::function<void()> tic;
    qint64 anna = 0;
    qint64 bruno = 0;
    qint64 scelto = 0;
};

}  // namespace

TEST_F(BloccoTest, TheCoverLiesOverThePagesUntilALogIn) {
    ASSERT_TRUE(blocco->bloccata());
    EXPECT_TRUE(blocco->isVisible());
    EXPECT_FALSE(app()->isEnabled());
    salvaSchermata(finestra.get(), "blocco_1280x720");
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "blocco_400x800");
    // Back to the starting size, with events processed, so that the click below is mapped from a
    // settled layout.
    finestra->resize(1280, 720);
    QCoreApplication::processEvents();

    // A click where the page's button lies reaches nothing below.
    cliccaFinestra(finestra.get(), centro(pagina->avviso));
    EXPECT_TRUE(pagina->premuti.isEmpty());

    // The first log-in after start closes nothing.
    auto* seconda = new QWidget;
    app()->push(seconda);
    entra(bruno, "5930");
    EXPECT_FALSE(blocco->isVisible());
    EXPECT_EQ(blocco->copertura(), nullptr);
    EXPECT_TRUE(app()->isEnabled());
    EXPECT_EQ(app()->paginaInCima(), seconda);
    app()->pop();
    // The same click now lands, which proves that the earlier one was stopped by the cover and not
    // aimed at the wrong spot.
    cliccaFinestra(finestra.get(), centro(pagina->avviso));
    EXPECT_EQ(pagina->premuti, QStringList{"Avviso"});
}

TEST_F(BloccoTest, TheNthIdleTickLocksAndOnlyPointerPressesDragsAndWheelCount) {
    entra(anna, "4821");
    const QPointF qui(20, 20);
    const QPointF fuori = pagina->mapToGlobal(qui);
    struct Caso {
        const char* nome;
        std::function<void()> invia;
        bool conta;
    };
    const Caso casi[] = {
        {"pressione",
         [&] {
             QMouseEvent e(QEvent::MouseButtonPress, qui, fuori, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
             QApplication::sendEvent(pagina, &e);
         },
         true},
        {"trascinamento",
         [&] {
             // A move carries no button of its own; the left button in the held set is what makes
             // it a drag.
             QMouseEvent e(QEvent::MouseMove, qui, fuori, Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
             QApplication::sendEvent(pagina, &e);
         },
         true},
        {"rotella",
         [&] {
             QWheelEvent e(qui, fuori, {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
             // Sent to the viewport, since that is the widget of a scroll area that receives wheel
             // events.
             QApplication::sendEvent(pagina->elenco->viewport(), &e);
         },
         true},
        {"tocco",
         [&] {
             // Static, so one touch device is registered for the whole run however often the
             // lambda is called.
             static QPointingDevice* dito = QTest::createTouchDevice();
             const QPoint punto = centro(pagina->elenco);
             // Each sequence is sent when its temporary dies at the end of the statement, so press
             // and release arrive as two events.
             QTest::touchEvent(finestra->windowHandle(), dito).press(0, punto);
             QTest::touchEvent(finestra->windowHandle(), dito).release(0, punto);
         },
         true},
        {"movimento senza tasto",
         [&] { QTest::mouseMove(finestra->windowHandle(), centro(pagina->campo)); }, false},
        {"tasti",
         [&] {
             pagina->campo->setFocus();
             scrivi(finestra.get(), "12");
             premi(finestra.get(), Qt::Key_Backspace);
         },
         false},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A press brings the count to 0 and two ticks bring it to 2, one short of the limit. Input
        // that counts then gives 0, other input leaves 2, and neither case locks.
        casi[0].invia();
        tics(2);
        caso.invia();
        EXPECT_EQ(blocco->inattivita().secondi(), caso.conta ? 0 : 2);
        EXPECT_FALSE(blocco->bloccata());
    }

    // A click anywhere restarts the count; the third tick after it locks.
    clicca(pagina->sala);
    tics(2);
    EXPECT_FALSE(blocco->bloccata());
    tic();
    EXPECT_TRUE(blocco->bloccata());
    ASSERT_TRUE(sessione().bloccato().has_value());
    EXPECT_EQ(sessione().bloccato()->id, anna);
    // While covered the count stays at 0.
    tics(5);
    EXPECT_EQ(blocco->inattivita().secondi(), 0);
}

TEST_F(BloccoTest, TheLockDoesNotFallWhileAHoldIsTaken) {
    entra(anna, "4821");
    sessione().trattieni();
    tics(10);
    EXPECT_FALSE(blocco->bloccata());
    sessione().rilascia();
    // Ticks during the hold are not carried over: after ten of them, it still takes three more to
    // lock.
    tics(2);
    EXPECT_FALSE(blocco->bloccata());
    tic();
    EXPECT_TRUE(blocco->bloccata());
}

TEST_F(BloccoTest, TheSameOperatorFindsTheirWorkAnotherTheFirstPage) {
    entra(anna, "4821");
    QFuture<QVariant> ordine = app()->push(new QWidget);
    QFuture<bool> domanda = chiediConferma(
        *app(), {.titolo = "Eliminare la riga?", .testo = {}, .conferma = "Elimina"});
    // The first page, the pushed page and the dialog.
    ASSERT_EQ(app()->voci(), 3);

    // Locked by idle, or "Cambia operatore": Anna again keeps everything.
    for (const std::function<void()>& blocca : std::initializer_list<std::function<void()>>{
             [&] { tics(3); }, [&] { sessione().esci(); }}) {
        blocca();
        ASSERT_TRUE(blocco->bloccata());
        entra(anna, "4821");
        EXPECT_EQ(app()->voci(), 3);
        EXPECT_FALSE(domanda.isFinished());
    }

    // Bruno finds the first page; the dialog and the page answer no result.
    sessione().blocca();
    entra(bruno, "5930");
    EXPECT_EQ(app()->voci(), 1);
    ASSERT_TRUE(attendiFuturo(domanda));
    EXPECT_FALSE(domanda.result());
    ASSERT_TRUE(attendiFuturo(ordine));
    EXPECT_FALSE(ordine.result().isValid());
}

TEST_F(BloccoTest, AFocusedFieldLosesTheKeysAndAnOpenMenuClosesWhenItLocks) {
    entra(anna, "4821");
    pagina->campo->setFocus();
    scrivi(finestra.get(), "12");
    ASSERT_EQ(pagina->campo->text(), "12");
    pagina->menu->menu()->popup(pagina->menu->mapToGlobal(QPoint(0, pagina->menu->height())));
    // An open popup grabs mouse and keyboard ahead of the window, so it must really be up before
    // the lock is tested against it.
    ASSERT_TRUE(attendi([] { return QApplication::activePopupWidget() != nullptr; }));

    tics(3);
    ASSERT_TRUE(blocco->bloccata());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(pagina->campo->hasFocus());
    ASSERT_TRUE(pad()->hasFocus());
    // Two digits only: a full PIN is checked without a confirming key, while a partial one stays
    // in the pad to be read.
    scrivi(finestra.get(), "59");
    EXPECT_EQ(pad()->pin(), "59");
    EXPECT_EQ(pagina->campo->text(), "12");
}

// After an unlock by the same operator the keys go back where they were: a
// field of the page, or a PIN prompt's pad open in a dialog.
TEST_F(BloccoTest, AfterAnUnlockTheKeysGoBackToTheWidgetThatHadThem) {
    entra(anna, "4821");
    pagina->campo->setFocus();
    scrivi(finestra.get(), "12");
    tics(3);
    ASSERT_TRUE(blocco->bloccata());
    EXPECT_FALSE(pagina->campo->hasFocus());
    entra(anna, "4821");
    EXPECT_TRUE(pagina->campo->hasFocus());
    scrivi(finestra.get(), "3");
    // "12" typed before the lock and "3" after it give "123", so both the text and the typing
    // position survived.
    EXPECT_EQ(pagina->campo->text(), "123");

    auto* contenuto = new QWidget;
    auto* v = new QVBoxLayout(contenuto);
    auto* prompt = new TastierinoPin(
        {.verifica = [](const QString&) { return QtFuture::makeReadyFuture(false); },
         .navigatore = app()});
    v->addWidget(prompt);
    QFuture<QVariant> chiusa = app()->apri(new Dialogo(contenuto));
    // The dialog's pad must hold the focus before the lock falls, or there would be nothing to
    // give back.
    ASSERT_TRUE(attendi([&] { return prompt->hasFocus(); }));
    sessione().esci();
    ASSERT_TRUE(blocco->bloccata());
    EXPECT_FALSE(prompt->hasFocus());
    entra(anna, "4821");
    EXPECT_TRUE(prompt->hasFocus());
    scrivi(finestra.get(), "12");
    EXPECT_EQ(prompt->pin(), "12");
    // The page's field had the focus earlier, so unchanged text shows that the keys went to the
    // dialog alone.
    EXPECT_EQ(pagina->campo->text(), "123");
    app()->popToFirst();
    EXPECT_TRUE(chiusa.isFinished());
}
