/*
 * Drives the demonstration page inside the main window and checks, by geometry and by sampled
 * pixels, how a dialog, a snack bar and a bottom sheet lie over it. Both tests push the page on
 * the navigator, show the window, open an overlay with a click on the page, and fetch it back as
 * the navigator's top entry. They then close it and expect a single entry, the page, to be left.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "harness/pagina_demo.h"
#include "harness/schermo.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

// The demonstration page with an open dialog and a snack bar, at a tablet's
// and a phone's size: what a person looks at (TAVOLEX_SCHERMATE=folder).
TEST_F(ProvaSchermo, APageWithADialogAndASnackBarAtTabletAndPhoneSize) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        FinestraPrincipale finestra;
        finestra.resize(misura);
        auto* pagina = new PaginaDemo;
        finestra.navigatore()->push(pagina);
        ASSERT_TRUE(mostra(&finestra));
        EXPECT_TRUE(bersagliPiccoli(pagina).isEmpty());

        clicca(pagina->apriDialogo);
        // The click opens the dialog before it returns, so the top entry is read without any
        // waiting.
        auto* dialogo = qobject_cast<Dialogo*>(finestra.navigatore()->inCima());
        ASSERT_NE(dialogo, nullptr);
        finestra.navigatore()->avvisi()->mostra("Tavolo 5 liberato");

        const QRect carta = dialogo->carta()->geometry();
        EXPECT_TRUE(finestra.navigatore()->rect().contains(carta));
        EXPECT_FALSE(carta.intersects(finestra.navigatore()->avvisi()->geometry()));
        // Card white, veil darkening the page's background beside it.
        EXPECT_EQ(coloreIn(finestra.navigatore(), carta.center() + QPoint(0, 4)).rgb(),
                  colori::carta().rgb());
        const QColor velato = coloreIn(finestra.navigatore(), {2, 2});
        // The colour F6F1EA has lightness (246 + 234) / 2 = 240, so the veiled pixel must come out
        // below 120.
        EXPECT_LT(velato.lightness(), QColor::fromRgba(0xFFF6F1EA).lightness() / 2);
        for (QWidget* b : {trovaTesto(dialogo, "Annulla"), trovaTesto(dialogo, "Elimina")}) {
            ASSERT_NE(b, nullptr);
            EXPECT_GE(b->height(), 44);
            EXPECT_TRUE(carta.contains(b->mapTo(finestra.navigatore(), b->rect().bottomRight())));
        }
        salvaSchermata(
            &finestra,
            QString("kit_dialogo_avviso_%1x%2").arg(misura.width()).arg(misura.height()));

        clicca(trovaTesto(dialogo, "Annulla"));
        EXPECT_EQ(finestra.navigatore()->voci(), 1);
        // The page recorded just the opening click, so the one on "Annulla" did not fall through
        // to it.
        EXPECT_EQ(pagina->premuti, QStringList{"Apri dialogo"});
    }
}

TEST_F(ProvaSchermo, TheDemoSheetAtPhoneSize) {
    FinestraPrincipale finestra;
    finestra.resize(400, 800);
    auto* pagina = new PaginaDemo;
    finestra.navigatore()->push(pagina);
    ASSERT_TRUE(mostra(&finestra));
    clicca(pagina->apriFoglio);
    auto* foglio = qobject_cast<FoglioInferiore*>(finestra.navigatore()->inCima());
    ASSERT_NE(foglio, nullptr);
    EXPECT_NE(trovaTesto(foglio, "Cambia operatore"), nullptr);
    salvaSchermata(&finestra, "kit_foglio_400x800");
    // A point 10 px below the top edge lies above the sheet's card, so this click lands on the
    // veil and dismisses the sheet.
    clicca(finestra.navigatore(), {200, 10});
    EXPECT_EQ(finestra.navigatore()->voci(), 1);
}
