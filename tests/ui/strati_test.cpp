/*
 * Checks the stack of layers in the main window, where the page lies under a lock cover and an
 * update gate can lie over both. The fixture pushes the page, registers a hidden cover and shows
 * the window; the tests then raise and lower layers. Clicks and keys are sent to the window, so
 * its own hit-testing and focus decide who gets them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "harness/pagina_demo.h"
#include "harness/schermo.h"
#include "ui/navigatore.h"
#include "ui/strati.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// An opaque layer, like the lock cover, with a field of its own.
QWidget* copertura(const QString& nome) {
    auto* w = new QWidget;
    w->setObjectName(nome);
    w->setAutoFillBackground(true);
    // Named after its layer, so "blocco" gives "blocco_campo", the name the tests look it up by.
    auto* campo = new QLineEdit(w);
    campo->setObjectName(nome + "_campo");
    campo->setGeometry(10, 10, 200, 44);
    return w;
}

class StratiTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        pagina = new PaginaDemo;
        finestra.navigatore()->push(pagina);
        blocco = copertura("blocco");
        // A child not hidden explicitly appears together with its window, so without this the page
        // would start out covered.
        blocco->hide();
        finestra.strati()->imposta(Strati::Livello::blocco, blocco);
        ASSERT_TRUE(mostra(&finestra));
    }

    FinestraPrincipale finestra;
    PaginaDemo* pagina = nullptr;
    QWidget* blocco = nullptr;
};

}  // namespace

TEST_F(StratiTest, TheMainWindowHasItsTitleAndSize) {
    EXPECT_EQ(finestra.windowTitle(), "TAVOLEX Zelto");
    EXPECT_EQ(finestra.size(), QSize(1280, 720));
    EXPECT_EQ(finestra.strati()->strato(Strati::Livello::app), finestra.navigatore());
    EXPECT_EQ(finestra.navigatore()->size(), finestra.centralWidget()->size());
}

TEST_F(StratiTest, ClicksAtAPageButtonsPlaceReachTheCoverNotTheButton) {
    const QPoint punto = pagina->avviso->mapTo(&finestra, pagina->avviso->rect().center());
    cliccaFinestra(&finestra, punto);
    EXPECT_EQ(pagina->premuti, QStringList{"Avviso"});

    blocco->show();
    EXPECT_TRUE(finestra.strati()->coperto(Strati::Livello::app));
    // childAt gives the deepest visible child; getting the cover itself also shows that the point
    // misses the cover's field.
    EXPECT_EQ(finestra.childAt(punto), blocco);
    cliccaFinestra(&finestra, punto);
    EXPECT_EQ(pagina->premuti, QStringList{"Avviso"});

    blocco->hide();
    EXPECT_FALSE(finestra.strati()->coperto(Strati::Livello::app));
    cliccaFinestra(&finestra, punto);
    EXPECT_EQ(pagina->premuti, (QStringList{"Avviso", "Avviso"}));
}

TEST_F(StratiTest, TypedKeysDoNotReachAFocusedFieldUnderTheCover) {
    pagina->campo->setFocus();
    scrivi(&finestra, "12");
    ASSERT_EQ(pagina->campo->text(), "12");

    blocco->show();
    EXPECT_FALSE(pagina->campo->hasFocus());
    scrivi(&finestra, "34");
    // Tab never leads back under the cover.
    premi(&finestra, Qt::Key_Tab);
    EXPECT_FALSE(finestra.navigatore()->isAncestorOf(QApplication::focusWidget()));
    scrivi(&finestra, "56");
    EXPECT_EQ(pagina->campo->text(), "12");

    // The cover's own field takes the keys once focused.
    auto* campoBlocco = trova<QLineEdit>(blocco, "blocco_campo");
    // Keys typed after Tab may have landed here, so the field is emptied before "7" is expected
    // alone.
    campoBlocco->clear();
    campoBlocco->setFocus();
    scrivi(&finestra, "7");
    EXPECT_EQ(campoBlocco->text(), "7");
}

TEST_F(StratiTest, CoveringClosesAnOpenMenu) {
    pagina->menu->menu()->popup(pagina->menu->mapToGlobal(QPoint(0, pagina->menu->height())));
    // Fatal on purpose: if no menu had opened, the checks after covering would pass without
    // proving anything.
    ASSERT_TRUE(attendi([&] { return QApplication::activePopupWidget() != nullptr; }));

    blocco->show();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(pagina->menu->menu()->isVisible());
}

TEST_F(StratiTest, UncoveringGivesBackEnabledStatesAsTheyWere) {
    // Disabled on its own before the cover comes, unlike sala, which is disabled only through its
    // ancestor and must come back.
    pagina->banco->setEnabled(false);
    blocco->show();
    EXPECT_FALSE(finestra.navigatore()->isEnabled());
    EXPECT_FALSE(pagina->sala->isEnabled());
    blocco->hide();
    EXPECT_TRUE(finestra.navigatore()->isEnabled());
    EXPECT_TRUE(pagina->sala->isEnabled());
    EXPECT_FALSE(pagina->banco->isEnabled());

    // A covering layer deleted by its owner uncovers too.
    blocco->show();
    ASSERT_FALSE(finestra.navigatore()->isEnabled());
    delete blocco;
    EXPECT_TRUE(attendi([&] { return finestra.navigatore()->isEnabled(); }));
}

TEST_F(StratiTest, TheUpdateGateCoversTheLockLayerToo) {
    QWidget* gate = copertura("aggiornamento");
    finestra.strati()->imposta(Strati::Livello::aggiornamento, gate);
    blocco->show();
    auto* campoBlocco = trova<QLineEdit>(blocco, "blocco_campo");
    EXPECT_FALSE(blocco->isEnabled());
    EXPECT_FALSE(finestra.navigatore()->isEnabled());
    // The gate's field spans x 10 to 210 and y 10 to 54, so (600, 400) hits the gate itself.
    EXPECT_EQ(finestra.childAt(QPoint(600, 400)), gate);

    // Order holds whatever the order of showing.
    gate->hide();
    EXPECT_TRUE(blocco->isEnabled());
    EXPECT_FALSE(finestra.navigatore()->isEnabled());
    gate->show();
    // Both layers place their field at the same spot, so a point in the cover's field must now
    // find the gate's.
    EXPECT_EQ(finestra.childAt(campoBlocco->mapTo(&finestra, QPoint(5, 5))),
              trova<QLineEdit>(gate, "aggiornamento_campo"));
}
