/*
 * Checks that a snack bar message leaves the buttons of the order, bill, cellar and price list
 * pages uncovered, at tablet and phone window sizes. Each test opens its page, sizes the window,
 * waits for the page to be ready, shows a message and lets Qt handle its pending events before
 * reading any rectangle. The helpers then bring the bar and the buttons into window coordinates
 * and join the labels of those that overlap, which the tests compare with an empty string. Where a
 * test loops over sizes, the page stays open and the same window is resized, so the waits are
 * repeated on every pass.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "cantina/prova_cantina.h"
#include "comanda/prova_comanda.h"
#include "conto/conto_fixture.h"
#include "data/import_listino.h"
#include "listino/prova_listino.h"
#include "screens/comanda/listino.h"
#include "screens/comanda/variazioni.h"
#include "ui/barra_avvisi.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Shown by all the tests here except the price list's, which takes its text from the import.
const QString kMessaggio =
    QStringLiteral("Inviato in cucina: 3 piatti alla Cucina, 2 bevande al Bar. Tavolo 4.");

// Widgets with different parents have unrelated local coordinates; mapped to their window, their
// rectangles can be compared, provided both lie in the same window.
QRect inFinestra(const QWidget* w) {
    return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}

// The shown buttons of the band (itself, when it is one) that the snack bar
// covers, by their text.
std::string coperti(Navigatore& nav, const QWidget* fascia) {
    const QRect barra = inFinestra(nav.avvisi());
    QList<const QAbstractButton*> bottoni;
    // The search goes down through all descendants but leaves out the band itself, hence the
    // separate cast below for a band that is a button.
    for (const QAbstractButton* b : fascia->findChildren<QAbstractButton*>()) bottoni << b;
    if (auto* b = qobject_cast<const QAbstractButton*>(fascia)) bottoni << b;
    QStringList sotto;
    for (const QAbstractButton* b : bottoni) {
        // A hidden button keeps a geometry, so visibility is tested first. Sharing an edge is no
        // overlap: a button at y 700, 40 high, ends at row 739 and does not meet a bar that starts
        // at 740.
        if (b->isVisible() && inFinestra(b).intersects(barra)) sotto << b->text();
    }
    return sotto.join(" | ").toStdString();
}

class AvvisiComandaTest : public ProvaComanda {};
class AvvisiContoTest : public ContoFixture {};
class AvvisiCantinaTest : public ProvaCantina {};
class AvvisiListinoTest : public ProvaListino {};

}  // namespace

TEST_F(AvvisiComandaTest, TheSnackBarNeverCoversTheOrdersMainButtons) {
    const qint64 id = await(repo->apriComanda(2, 4));
    aggiungi(id, 1, 1);
    apri(id);
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        ASSERT_TRUE(attendi([&] { return caricata(); }));
        attendiDatabase();
        nav().avvisi()->mostra(kMessaggio);
        QCoreApplication::processEvents();
        // The main buttons sit in a different band in each layout: at 1280 the foot of the order
        // panel is checked, at 400 the page's bottom bar.
        const QWidget* fascia = misura.width() > 600 ? trova(schermo, "piede_conto")
                                                     : static_cast<QWidget*>(schermo->barra());
        ASSERT_NE(fascia, nullptr);
        EXPECT_EQ(coperti(nav(), fascia), "");
        EXPECT_TRUE(nav().avvisi()->isVisible());
        salvaSchermata(finestra.get(), QStringLiteral("avviso_comanda_%1").arg(misura.width()));
    }
}

TEST_F(AvvisiContoTest, TheSnackBarNeverCoversTheBillsMainButton) {
    apri(ordine(2, {{"Pizza", 800}, {"Birra", 500}}));
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        ASSERT_TRUE(pronta());
        attendiDatabase();
        // Shown as an error here, where the other tests use the plain message.
        nav().avvisi()->errore(kMessaggio);
        QCoreApplication::processEvents();
        ASSERT_NE(azione(), nullptr);
        ASSERT_TRUE(azione()->isVisible());
        // The action is itself the button to check, so it is passed as its own band.
        EXPECT_EQ(coperti(nav(), azione()), "");
        // The tablet's panel keeps its split, share and discount buttons at
        // its foot; the phone scrolls them with the page.
        if (misura.width() > 600) {
            EXPECT_EQ(coperti(nav(), trova(schermo, "slot_divisione")), "");
        }
        EXPECT_TRUE(nav().avvisi()->isVisible());
        salvaSchermata(finestra.get(), QStringLiteral("avviso_conto_%1").arg(misura.width()));
    }
}

TEST_F(AvvisiCantinaTest, TheSnackBarNeverCoversTheFloatingButtonOnAPhone) {
    apri();
    finestra->resize(400, 800);
    QAbstractButton* nuovo = nullptr;
    // The button is looked up again at each attempt, so the pointer used afterwards is the one
    // found visible after the resize.
    ASSERT_TRUE(attendi([&] {
        nuovo = trova<QAbstractButton>(schermo, "nuovo_vino");
        return nuovo != nullptr && nuovo->isVisible();
    }));
    nav().avvisi()->mostra(kMessaggio);
    QCoreApplication::processEvents();
    EXPECT_EQ(coperti(nav(), nuovo), "");
    salvaSchermata(finestra.get(), QStringLiteral("avviso_cantina_400"));
}

// After one course is called the next course's "Marcia" is the next tap: on
// a tablet a message shows over the catalogue, clear of the whole order
// panel and of the variations under the catalogue.
TEST_F(AvvisiComandaTest, OnATabletTheSnackBarShowsOverTheCatalogueNotTheOrderPanel) {
    const qint64 id = await(repo->apriComanda(2, 4));
    for (const qint64 giro : {1, 2, 3}) inviata(aggiungi(id, 1, giro), QStringLiteral("20:00"));
    apri(id);
    for (const QSize misura : {QSize(1280, 720), QSize(1280, 800)}) {
        SCOPED_TRACE(misura.height());
        finestra->resize(misura);
        // Three titles are awaited because the order has lines in courses 1, 2 and 3; before that
        // the panel would be measured half filled.
        ASSERT_TRUE(attendi([&] { return caricata() && pannello()->titoli().size() == 3; }));
        attendiDatabase();
        nav().avvisi()->mostra(kMessaggio);
        QCoreApplication::processEvents();
        const QRect barra = inFinestra(nav().avvisi());
        EXPECT_FALSE(barra.intersects(inFinestra(pannello())));
        // Stricter than missing the panel: the whole bar must lie inside the catalogue, not merely
        // overlap it.
        EXPECT_TRUE(inFinestra(schermo->listino()).contains(barra));
        EXPECT_EQ(coperti(nav(), pannello()), "");
        EXPECT_EQ(coperti(nav(), schermo->listino()->variazioni()), "");
        salvaSchermata(finestra.get(),
                       QStringLiteral("avviso_comanda_tablet_%1").arg(misura.height()));
    }
}

// On a phone the calls are made in the order's sheet, over its rows.
TEST_F(AvvisiComandaTest, OnAPhoneTheSnackBarCoversNoButtonOfTheOrdersSheet) {
    const qint64 id = await(repo->apriComanda(2, 4));
    for (const qint64 giro : {1, 2, 3}) inviata(aggiungi(id, 1, giro), QStringLiteral("20:00"));
    apri(id);
    telefono();
    ASSERT_TRUE(attendi([&] { return caricata(); }));
    clicca(trovaTesto(schermo->barra(), "Conto"));
    // The message is shown only once the sheet exists and reports ready, so the rectangles
    // compared are those of the opened sheet.
    ASSERT_TRUE(
        attendi([&] { return schermo->foglio() != nullptr && schermo->foglio()->pronto(); }));
    attendiDatabase();
    nav().avvisi()->mostra(kMessaggio);
    QCoreApplication::processEvents();
    EXPECT_EQ(coperti(nav(), schermo->foglio()->pannello()), "");
    salvaSchermata(finestra.get(), QStringLiteral("avviso_comanda_foglio_400"));
}

// The categories' column keeps "Nuova categoria" and "Varianti obbligatorie"
// at its foot: a message (the import's, here) shows over the products.
TEST_F(AvvisiListinoTest, TheSnackBarCoversNoButtonOfThePriceList) {
    apri();
    for (const QSize misura : {QSize(1280, 720), QSize(1280, 800), QSize(400, 800)}) {
        // Two of the sizes share a width, so the trace carries both measures: 1280 by 720 reads
        // 12800720, 400 by 800 reads 4000800.
        SCOPED_TRACE(misura.width() * 10000 + misura.height());
        finestra->resize(misura);
        attendiDatabase();
        nav().avvisi()->mostra(FileTroppoGrande().messaggio());
        QCoreApplication::processEvents();
        // The whole page is passed as the band, so every visible button in it is compared with the
        // bar, whichever column holds it.
        EXPECT_EQ(coperti(nav(), schermo), "");
        salvaSchermata(
            finestra.get(),
            QStringLiteral("avviso_listino_%1x%2").arg(misura.width()).arg(misura.height()));
    }
}
