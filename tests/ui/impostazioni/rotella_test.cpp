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

class RotellaTest : public ImpostazioniFixture {
protected:
    // A manager logged in, so the inactivity-lock drop-down is offered.
    void SetUp() override {
        ImpostazioniFixture::SetUp();
        casuale->script({1357});
        const qint64 anna = await(s().operatori().salva("Anna", true, {})).id;
        attendiFuturo(s().sessione().carica());
        QFuture<bool> entrato = s().sessione().entraCome(anna, "1357");
        ASSERT_TRUE(attendiFuturo(entrato));
        ASSERT_TRUE(entrato.result());
    }

    QScrollBar* barra() {
        return trova<QScrollArea>(schermo, "area_impostazioni")->verticalScrollBar();
    }
    // One notch over the middle of the drop-down (down when `giu`).
    void gira(QComboBox* tendina, bool giu) {
        const int verso = giu ? -120 : 120;
        const QPointF dove = tendina->rect().center();
        QWheelEvent e(dove, tendina->mapToGlobal(dove), {}, QPoint(0, verso), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tendina, &e);
        assesta();
    }
};

}  // namespace

TEST_F(RotellaTest, TheWheelOverADropDownScrollsThePageAndStoresNothing) {
    impostaSql(s().db(), "preconto_stampante", "1");
    impostaSql(s().db(), "blocco_secondi", "30");
    apri();
    auto* blocco = schermo->findChild<OperatoriImpostazioni*>();
    ASSERT_TRUE(
        attendi([&] { return blocco->caricato() && blocco->tendinaBlocco()->isVisible(); }));
    const int secondi = s().sessione().secondiBlocco();
    struct Tendina {
        const char* nome;
        std::function<QComboBox*()> trova;
    };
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
        assesta();
        for (const Tendina& t : tendine) {
            SCOPED_TRACE(testing::Message() << t.nome << " " << misura.width());
            QComboBox* tendina = t.trova();
            ASSERT_NE(tendina, nullptr);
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
