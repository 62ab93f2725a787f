#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "harness/schermo.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class AvvisiTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        nav.resize(800, 600);
        nav.push(new QLabel("pagina"));
        ASSERT_TRUE(mostra(&nav));
    }
    Navigatore nav;
    BarraAvvisi* barra() { return nav.avvisi(); }
};

}  // namespace

TEST_F(AvvisiTest, ANewMessageReplacesTheOneShownAndRestartsTheTime) {
    barra()->mostra("Tavolo 5 liberato");
    EXPECT_EQ(barra()->testo(), "Tavolo 5 liberato");
    EXPECT_EQ(barra()->durata(), BarraAvvisi::kDurata);
    EXPECT_EQ(BarraAvvisi::kDurata, 4000);
    EXPECT_GT(barra()->restante(), 3000);

    barra()->errore("Il conto è già su questo tavolo.");
    EXPECT_EQ(barra()->testo(), "Il conto è già su questo tavolo.");
    EXPECT_EQ(barra()->tipo(), BarraAvvisi::Tipo::errore);
    EXPECT_GT(barra()->restante(), 3000);
    // One bar, one message: the old text is nowhere on screen.
    EXPECT_TRUE(conTesto(&nav, "Tavolo 5 liberato").isEmpty());
    EXPECT_EQ(conTesto(&nav, "Il conto è già su questo tavolo.").size(), 2);  // label and bar
    EXPECT_EQ(nav.findChildren<BarraAvvisi*>().size(), 1);
}

TEST_F(AvvisiTest, TheMessageGoesByItselfAfterItsTime) {
    barra()->setDurata(30);
    barra()->mostra("Salvato");
    EXPECT_TRUE(barra()->isVisible());
    EXPECT_TRUE(attendi([&] { return !barra()->isVisible(); }, 2000));
    EXPECT_EQ(barra()->testo(), "");
    EXPECT_EQ(barra()->restante(), -1);
}

TEST_F(AvvisiTest, ErrorsShowInTheErrorColourAndOthersInTheSnackColour) {
    barra()->mostra("Salvato");
    const QPoint dentro(6, barra()->height() / 2);
    EXPECT_EQ(coloreIn(barra(), dentro), colori::avviso());
    barra()->errore("Stampante non raggiungibile");
    EXPECT_EQ(coloreIn(barra(), dentro), colori::errore());
}

TEST_F(AvvisiTest, TheBarSitsAtTheBottomCentreAboveAnOpenDialog) {
    nav.apri(new Dialogo(new QLabel("domanda")));
    barra()->mostra("Tavolo 5 liberato");
    const QRect r = barra()->geometry();
    EXPECT_EQ(r.bottom(), 600 - 16 - 1);
    EXPECT_NEAR(r.center().x(), 400, 1);
    // Painted over the dialog's veil: the window shows the bar's own colour there.
    EXPECT_EQ(coloreIn(&nav, r.topLeft() + QPoint(6, r.height() / 2)), colori::avviso());

    // On a phone it takes the width less its margins, and follows a resize.
    nav.resize(400, 800);
    EXPECT_EQ(barra()->geometry().width(), 400 - 32);
    EXPECT_EQ(barra()->geometry().bottom(), 800 - 16 - 1);
}

TEST_F(AvvisiTest, AMessageWithAnActionKeepsItsOwnTimeAndItsButtonRunsOnce) {
    int eseguite = 0;
    barra()->mostra("Pronta da installare.", BarraAvvisi::Azione{"Installa", [&] { ++eseguite; }},
                    10000);
    EXPECT_EQ(barra()->testo(), "Pronta da installare.");
    EXPECT_GT(barra()->restante(), BarraAvvisi::kDurata);
    // The shared bar's own time is unchanged for the next messages.
    EXPECT_EQ(barra()->durata(), BarraAvvisi::kDurata);
    ASSERT_NE(barra()->azione(), nullptr);
    EXPECT_EQ(barra()->azione()->text(), "Installa");
    EXPECT_GE(barra()->azione()->height(), 44);
    clicca(barra()->azione());
    EXPECT_EQ(eseguite, 1);
    EXPECT_EQ(barra()->testo(), QString());

    // A plain message after it has no button, and its time is the default.
    barra()->mostra("Tavolo 5 liberato");
    EXPECT_EQ(barra()->azione(), nullptr);
    // A coarse timer may run a little over.
    EXPECT_LE(barra()->restante(), BarraAvvisi::kDurata * 21 / 20);
    // A message replacing one with an action drops that action.
    barra()->mostra("Pronta.", BarraAvvisi::Azione{"Installa", [&] { ++eseguite; }}, 10000);
    barra()->mostra("Altro");
    EXPECT_EQ(barra()->azione(), nullptr);
    EXPECT_EQ(eseguite, 1);
}

TEST_F(AvvisiTest, APlainMessageLetsATapThroughToTheButtonUnderItAndOneWithAnActionDoesNot) {
    int premuto = 0;
    auto* sotto = new QPushButton("Emetti scontrino", &nav);
    sotto->setGeometry(0, nav.height() - 80, nav.width(), 80);
    QObject::connect(sotto, &QPushButton::clicked, [&] { ++premuto; });
    sotto->show();
    barra()->mostra("Comanda inviata.");
    ASSERT_TRUE(barra()->isVisible());
    const QPoint centro = barra()->geometry().center();
    ASSERT_TRUE(sotto->geometry().contains(centro));
    cliccaFinestra(&nav, centro);
    EXPECT_EQ(premuto, 1);
    EXPECT_EQ(barra()->testo(), "Comanda inviata.");

    // With its own button the bar takes the taps that fall on it.
    barra()->mostra("Pronta.", BarraAvvisi::Azione{"Installa", [] {}}, 10000);
    cliccaFinestra(&nav, barra()->geometry().topLeft() + QPoint(8, 8));
    EXPECT_EQ(premuto, 1);
    EXPECT_EQ(barra()->testo(), "Pronta.");
}

TEST_F(AvvisiTest, TheBarKeepsAboveTheActionBandsItWouldOverlapAndFollowsThem) {
    // A page with a bottom bar across its width and a narrow footer at its
    // left, which lies beside the bar on a tablet and under it on a phone.
    auto* pagina = new QWidget;
    auto* barraAzioni = new QWidget(pagina);
    auto* piedeStretto = new QWidget(pagina);
    fasciaAzioni(barraAzioni);
    fasciaAzioni(piedeStretto);
    nav.push(pagina);
    const auto disponi = [&](int altezzaBarra) {
        barraAzioni->setGeometry(0, nav.height() - altezzaBarra, nav.width(), altezzaBarra);
        piedeStretto->setGeometry(0, nav.height() - 160, 60, 160);
    };
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        nav.resize(misura);
        const bool sotto = misura.width() < 600;
        const auto fondo = [&](int altezzaFascia) {
            return nav.height() - std::max(altezzaFascia, sotto ? 160 : 0) - 8;
        };
        disponi(120);
        barra()->mostra("Conto diviso in 3 quote.");
        const QRect r = barra()->geometry();
        EXPECT_EQ(r.bottom() + 1, fondo(120));
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), nav.width());

        // The band grows, then goes, while the message is up.
        disponi(200);
        EXPECT_EQ(barra()->geometry().bottom() + 1, fondo(200));
        barraAzioni->hide();
        EXPECT_EQ(barra()->geometry().bottom() + 1, sotto ? fondo(0) : nav.height() - 16);
        barraAzioni->show();
    }
    // A band of a page covered by another one counts no more.
    nav.push(new QLabel("sopra"));
    barra()->mostra("Salvato");
    EXPECT_EQ(barra()->geometry().bottom() + 1, nav.height() - 16);
}
