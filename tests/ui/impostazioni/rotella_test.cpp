/*
 * Checks that the drop-downs of the settings page change only when an entry is really chosen. One
 * test turns the wheel over closed drop-downs and expects the page to scroll; the other opens the
 * lists and closes them with other mouse buttons and the Back key, then chooses with a left click.
 * Both start from settings written straight into the database before the page opens, and compare
 * the shown text, the stored settings and the session's lock time with them. Each runs at a wide
 * and a narrow window size.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "impostazioni/impostazioni_fixture.h"
#include "screens/impostazioni/fuori_servizio_rt.h"
#include "screens/impostazioni/operatori_impostazioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Logs a manager in and opens the page with known values, so that a change made by mistake can be
// told from the starting state.
class RotellaTest : public ImpostazioniFixture {
protected:
    // A manager logged in, so the inactivity-lock drop-down is offered.
    void SetUp() override {
        ImpostazioniFixture::SetUp();
        // Fixes the next random number, which becomes Anna's PIN when she is saved; the login
        // below enters with the same 1357. It must therefore come before salva().
        casuale->script({1357});
        const qint64 anna = await(s().operatori().salva("Anna", true, {})).id;
        attendiFuturo(s().sessione().carica());
        QFuture<bool> entrato = s().sessione().entraCome(anna, "1357");
        ASSERT_TRUE(attendiFuturo(entrato));
        ASSERT_TRUE(entrato.result());
    }

    // The page with a printer stored for the pre-bill and a 30 s lock, once
    // the lock's drop-down shows.
    OperatoriImpostazioni* apriConTendine() {
        // Both settings are written before the page opens, because it shows the values it finds
        // when it loads.
        impostaSql(s().db(), "preconto_stampante", "1");
        impostaSql(s().db(), "blocco_secondi", "30");
        apri();
        auto* blocco = schermo->findChild<OperatoriImpostazioni*>();
        EXPECT_TRUE(
            attendi([&] { return blocco->caricato() && blocco->tendinaBlocco()->isVisible(); }));
        return blocco;
    }
    QScrollBar* barra() {
        return trova<QScrollArea>(schermo, "area_impostazioni")->verticalScrollBar();
    }
    // One notch over the middle of the drop-down (down when `giu`).
    void gira(QComboBox* tendina, bool giu) {
        // 120 is the angle Qt reports for one notch of a common mouse wheel, and a negative value
        // turns it towards the user, which scrolls down.
        const int verso = giu ? -120 : 120;
        const QPointF dove = tendina->rect().center();
        QWheelEvent e(dove, tendina->mapToGlobal(dove), {}, QPoint(0, verso), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the drop-down itself. If it ignores the event, Qt passes the wheel on to its
        // parents, which is how the scroll area gets it.
        QApplication::sendEvent(tendina, &e);
        // Gives a write started by the wheel time to land, so the checks on the stored settings
        // would see it.
        attendiDatabase();
    }
};

}  // namespace

TEST_F(RotellaTest, TheWheelOverADropDownScrollsThePageAndStoresNothing) {
    OperatoriImpostazioni* blocco = apriConTendine();
    ASSERT_TRUE(blocco->tendinaBlocco()->isVisible());
    // The lock time is held by the session as well as stored, so both are compared at the end.
    const int secondi = s().sessione().secondiBlocco();
    struct Tendina {
        const char* nome;
        std::function<QComboBox*()> trova;
    };
    // Functions rather than pointers: each drop-down is looked up when its turn comes, after the
    // window has its new size.
    const Tendina tendine[] = {
        {"preconto", [&] { return trova<QComboBox>(schermo, "stampante_preconto"); }},
        {"blocco", [&] { return static_cast<QComboBox*>(blocco->tendinaBlocco()); }},
        {"codice evento",
         [&] {
             return trova<QComboBox>(schermo->findChild<_FuoriServizioRt*>(), "codice_evento");
         }},
    };
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        attendiDatabase();
        for (const Tendina& t : tendine) {
            SCOPED_TRACE(testing::Message() << t.nome << " " << misura.width());
            QComboBox* tendina = t.trova();
            ASSERT_NE(tendina, nullptr);
            // Scrolling the drop-down into view moves the page, so the starting position is read
            // only after this.
            vedi(tendina);
            const int indice = tendina->currentIndex();
            const int posizione = barra()->value();
            // Two notches towards where the page can still scroll.
            const bool giu = posizione < barra()->maximum();
            gira(tendina, giu);
            gira(tendina, giu);
            EXPECT_EQ(tendina->currentIndex(), indice);
            EXPECT_NE(barra()->value(), posizione);
        }
    }
    EXPECT_EQ(impostazioneSql(s().db(), "preconto_stampante"), "1");
    EXPECT_EQ(impostazioneSql(s().db(), "blocco_secondi"), "30");
    EXPECT_EQ(s().sessione().secondiBlocco(), secondi);
}

namespace {

using TendinaApertaTest = RotellaTest;

}  // namespace

// Only a tap or a left click chooses from an open list. The mouse's back
// button, or any other, over an entry closes the list and stores nothing;
// the Back key closes it as Escape does. The page stays in both cases.
TEST_F(TendinaApertaTest, OnlyALeftClickChoosesFromAnOpenList) {
    OperatoriImpostazioni* blocco = apriConTendine();
    ASSERT_TRUE(blocco->tendinaBlocco()->isVisible());
    struct Tendina {
        QComboBox* tendina;
        const char* voce;
    };
    // The entries differ from the stored 30 seconds and printer 1, so choosing either by mistake
    // would change the text and the setting.
    const Tendina tendine[] = {
        {static_cast<QComboBox*>(blocco->tendinaBlocco()), "10 minuti"},
        {trova<QComboBox>(schermo, "stampante_preconto"), "Nessuna stampante"},
    };
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        attendiDatabase();
        for (const Tendina& t : tendine) {
            ASSERT_NE(t.tendina, nullptr);
            vedi(t.tendina);
            const QString prima = t.tendina->currentText();
            const int riga = t.tendina->findText(t.voce);
            ASSERT_GE(riga, 0);
            // Guards the test itself: if the entry were already the current one, a wrong choice
            // would go unnoticed.
            ASSERT_NE(t.tendina->itemText(riga), prima);
            for (const Qt::MouseButton pulsante :
                 {Qt::BackButton, Qt::RightButton, Qt::MiddleButton, Qt::ForwardButton}) {
                SCOPED_TRACE(testing::Message()
                             << t.voce << " " << misura.width() << " pulsante " << pulsante);
                // Opened again for every button, since each press is expected to close the list.
                t.tendina->showPopup();
                ASSERT_TRUE(t.tendina->view()->isVisible());
                premiSuVoce(t.tendina, riga, pulsante);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                EXPECT_EQ(t.tendina->currentText(), prima);
                // Fatal, because the drop-down pointers belong to this page and could not be used
                // after it had gone back.
                ASSERT_EQ(nav().paginaInCima(), schermo);
            }
            SCOPED_TRACE(testing::Message() << t.voce << " " << misura.width() << " Back");
            t.tendina->showPopup();
            ASSERT_NE(QApplication::activePopupWidget(), nullptr);
            premi(finestra.get(), Qt::Key_Back);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(t.tendina->currentText(), prima);
            ASSERT_EQ(nav().paginaInCima(), schermo);
        }
        salvaSchermata(finestra.get(), QStringLiteral("impostazioni_elenco_chiuso_dal_tasto_%1x%2")
                                           .arg(misura.width())
                                           .arg(misura.height()));
    }
    // Read after 20 closings: two sizes, two drop-downs, and for each four buttons and the Back
    // key.
    EXPECT_EQ(impostazioneSql(s().db(), "preconto_stampante"), "1");
    EXPECT_EQ(impostazioneSql(s().db(), "blocco_secondi"), "30");

    // A left click on the same entries chooses and stores them at once.
    for (const Tendina& t : tendine) {
        SCOPED_TRACE(t.voce);
        vedi(t.tendina);
        t.tendina->showPopup();
        premiSuVoce(t.tendina, t.tendina->findText(t.voce), Qt::LeftButton);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(t.tendina->currentText(), t.voce);
    }
    // Ten minutes are stored as 600 seconds, while "Nessuna stampante" removes the setting instead
    // of storing a value for it. The write follows the click, hence the polling.
    EXPECT_TRUE(attendi([&] {
        return impostazioneSql(s().db(), "blocco_secondi") == "600" &&
               !impostazioneSql(s().db(), "preconto_stampante").has_value();
    }));
    // The running session must take the new time too, without a new login.
    EXPECT_TRUE(attendi([&] { return s().sessione().secondiBlocco() == 600; }));
}
