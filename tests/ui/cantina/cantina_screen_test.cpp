/*
 * Runs the cellar screen in a test window over a test database and checks what a waiter would see
 * and what gets written. The tests prepare data or the window size, call apri(), act through taps
 * and searches, then wait with attendi() until the list, chips, panel or dialog reaches the
 * expected state. Preparation that the first load must see has to come before apri(). The fixture
 * adds readers for the side panel, the checked chip and the multi-load dialog to the shared
 * helpers. Wine lists are compared as ordered lists, and loads are checked again as rows in the
 * database.
 */
#include "screens/cantina/cantina_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "cantina/prova_cantina.h"
#include "db/watch.h"
#include "screens/cantina/carico_multiplo.h"
#include "screens/cantina/tabella_vini.h"
#include "screens/listino/scheda_prodotto.h"
#include "ui/bottone_icona.h"
#include "ui/bottone_testo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/interruttore.h"
#include "ui/misure.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The full list in the order the screen shows it, by description. The comparisons are of ordered
// lists, so a wine added to the first data must be inserted here at its sorted place, not
// appended.
const QStringList kTutti{QStringLiteral("Amarone della Valpolicella Classico"),
                         QStringLiteral("Bardolino Chiaretto"),
                         QStringLiteral("Custoza"),
                         QStringLiteral("Lugana"),
                         QStringLiteral("Soave Classico"),
                         QStringLiteral("Valdobbiadene Prosecco Sup. Extra Dry"),
                         QStringLiteral("Valpolicella Ripasso Superiore")};

// Reads the screen's state back through its widgets, so that a test compares what is visible and
// not only what the model holds. The readers return an empty value for a widget that is missing or
// hidden, which lets them be polled inside attendi() while the screen changes form.
class CantinaScreenTest : public ProvaCantina {
protected:
    // A label that exists but is hidden counts as no text, so a message left over from an earlier
    // state cannot satisfy a wait.
    QString testoPannello() const {
        auto* l = trova<QLabel>(schermo, QStringLiteral("nessun_vino"));
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    // The wine the side panel really shows, which can differ from schermo->selezionato(), the wine
    // last tapped. It is nullopt when there is no panel, as on the phone form.
    std::optional<qint64> mostrato() const {
        DettaglioVino* d = schermo->dettaglio();
        return d != nullptr && d->isVisible() ? std::optional<qint64>(d->vino().prodotto.id)
                                              : std::nullopt;
    }
    // Looks through visible chips only, so an empty result means that the active filter has no
    // checked chip on screen, not that there is no filter.
    QString chipScelto() const {
        for (const Chip* c : chips()) {
            if (c->isChecked()) return c->text();
        }
        return {};
    }
    // Searches only the topmost overlay and gives null once that is gone. The same call therefore
    // serves to wait for the dialog to open and to close.
    CaricoMultiplo* carico() const {
        Sovrapposizione* s = inCima();
        return s != nullptr ? s->findChild<CaricoMultiplo*>() : nullptr;
    }
    // Taps a button of a line of the multi-load dialog.
    void toccaRiga(qint64 prodottoId, const QString& nome) {
        // The dialog must already be open: callers wait for carico() to be non-null first. A
        // failed ASSERT here leaves only this helper, and the test carries on after the call.
        QWidget* riga = carico()->riga(prodottoId);
        ASSERT_NE(riga, nullptr);
        // The lookup by name comes first, then the one by shown text, so callers can pass either
        // "Una in meno" or "+6".
        QWidget* b = trova(riga, nome);
        if (b == nullptr) b = trovaTesto(riga, nome);
        ASSERT_NE(b, nullptr) << nome.toStdString();
        // The button's own click: the offscreen platform's replay of a press
        // that the finger scroller held back can miss a button in a dialog.
        ASSERT_TRUE(b->isVisible());
        // The cast is unchecked, so the name must belong to a button. QAbstractButton::click()
        // does nothing on a disabled one, so a test that depends on the tap should check its
        // effect.
        static_cast<QAbstractButton*>(b)->click();
    }
    bool menoAbilitato(qint64 prodottoId) const {
        return trova(carico()->riga(prodottoId), QStringLiteral("Una in meno"))->isEnabled();
    }
};

// The count of two comes from Custoza, with 2 bottles against a minimum of 6, and Valpolicella
// Ripasso, with 3 against 6. The chip's text contains the count, so toccaChip() needs "(2)" to
// find it.
TEST_F(CantinaScreenTest, ListsEveryWineWithTypeChipsAndTheBelowStockCount) {
    apri();
    EXPECT_TRUE(attendiNomi(kTutti));
    EXPECT_EQ(testiChips(), (QStringList{"Tutti", "Bianco", "Bollicine", "Rosato", "Rosso",
                                         "Sotto scorta (2)"}));
    EXPECT_EQ(chipScelto(), QStringLiteral("Tutti"));
    // The below-stock chip is red.
    EXPECT_EQ(chips().last()->colori().testo, colori::errore());
    // The first wine is shown until one is tapped.
    EXPECT_EQ(mostrato(), 1000);

    toccaChip(QStringLiteral("Bianco"));
    EXPECT_TRUE(attendiNomi({"Custoza", "Lugana", "Soave Classico"}));
    EXPECT_EQ(chipScelto(), QStringLiteral("Bianco"));
    toccaChip(QStringLiteral("Bianco"));  // the chosen chip stays chosen
    EXPECT_EQ(chipScelto(), QStringLiteral("Bianco"));
    toccaChip(QStringLiteral("Sotto scorta (2)"));
    EXPECT_TRUE(attendiNomi({"Custoza", "Valpolicella Ripasso Superiore"}));
    toccaChip(QStringLiteral("Tutti"));
    EXPECT_TRUE(attendiNomi(kTutti));
}

TEST_F(CantinaScreenTest, TypesKeepTheirCaseAndTheFilterIgnoresIt) {
    // Five bottles against a minimum of 0 keep this wine out of the below-stock count, which stays
    // at 2.
    aggiungiVino(QStringLiteral("Nero d'Avola"), 5, 0, QStringLiteral("rosso"));
    apri();
    // The two spellings give two chips, with the capital one first, yet tapping "Rosso" lists
    // wines of both spellings.
    EXPECT_EQ(testiChips(), (QStringList{"Tutti", "Bianco", "Bollicine", "Rosato", "Rosso",
                                         "rosso", "Sotto scorta (2)"}));
    toccaChip(QStringLiteral("Rosso"));
    EXPECT_TRUE(attendiNomi({"Amarone della Valpolicella Classico", "Nero d'Avola",
                             "Valpolicella Ripasso Superiore"}));
}

// The chips are built from the wines the search finds. Neither wine of "riva blu" is below stock,
// so the chip disappears instead of showing a zero. Of the two wines found by "corte" only the
// Ripasso is below, hence "(1)".
TEST_F(CantinaScreenTest, SearchByProducerDrivesTheChipsAndTheBelowStockChipGoesAtZero) {
    apri();
    cerca(QStringLiteral("riva blu"));
    EXPECT_TRUE(attendiNomi({"Bardolino Chiaretto", "Lugana"}));
    EXPECT_EQ(testiChips(), (QStringList{"Tutti", "Bianco", "Rosato"}));
    cerca(QStringLiteral("corte"));
    EXPECT_TRUE(attendiNomi({"Amarone della Valpolicella Classico", "Valpolicella Ripasso Superiore"}));
    EXPECT_EQ(testiChips(), (QStringList{"Tutti", "Rosso", "Sotto scorta (1)"}));
}

// Separates two kinds of empty list: a search that finds wines which the filter then hides, and a
// search that finds none at all. Each has its own message, and only the second suggests adding a
// wine.
TEST_F(CantinaScreenTest, FilterIsKeptAndPanelTextsSayWhyNothingIsShown) {
    apri();
    toccaChip(QStringLiteral("Bollicine"));
    EXPECT_TRUE(attendiNomi({"Valdobbiadene Prosecco Sup. Extra Dry"}));
    // The search leaves no sparkling wine: the filter stays and shows nothing.
    cerca(QStringLiteral("soave"));
    EXPECT_TRUE(attendi([&] { return testoPannello() == QStringLiteral("Nessun vino in questo filtro."); }));
    EXPECT_TRUE(nomiElenco().isEmpty());
    EXPECT_EQ(schermo->filtro(), QStringLiteral("Bollicine"));
    // The filter is still in force although no visible chip is checked, because the chips follow
    // the search result and it holds no sparkling wine.
    EXPECT_EQ(chipScelto(), QString());
    cerca(QStringLiteral("nessun vino così"));
    EXPECT_TRUE(attendi([&] {
        return testoPannello() ==
               QStringLiteral("Nessun vino: aggiungilo con \"Nuovo vino\" o importa un foglio.");
    }));
    // With no wine found there is nothing to load, so the button is disabled until the search is
    // cleared.
    EXPECT_FALSE(trova(schermo, QStringLiteral("carica_bottiglie"))->isEnabled());
    cerca(QString());
    // One wine and not the full list: the filter chosen at the start has outlived both searches.
    EXPECT_TRUE(attendiNomi({"Valdobbiadene Prosecco Sup. Extra Dry"}));
    EXPECT_TRUE(trova(schermo, QStringLiteral("carica_bottiglie"))->isEnabled());
}

TEST_F(CantinaScreenTest, TappedWineFallsBackWhileFilteredOutAndComesBack) {
    apri();
    toccaVino(1004);  // Custoza, the third row
    EXPECT_TRUE(attendi([&] { return mostrato() == 1004; }));
    EXPECT_EQ(schermo->selezionato(), 1004);
    toccaChip(QStringLiteral("Rosso"));
    // The reds are 1000 and 1001, so the panel falls back to the first of them. The tapped id is
    // kept apart from the shown one, which is what lets Custoza return when the filter is lifted.
    EXPECT_TRUE(attendi([&] { return mostrato() == 1000; }));
    EXPECT_EQ(schermo->selezionato(), 1004);
    toccaChip(QStringLiteral("Tutti"));
    EXPECT_TRUE(attendi([&] { return mostrato() == 1004; }));
}

TEST_F(CantinaScreenTest, ANewListRedrawsWithoutRebuildingTheSearchWatch) {
    apri();
    // A QPointer turns null when its widget is destroyed. A new panel that happened to get the
    // same address could not pass for the old one in the comparison below.
    const QPointer<DettaglioVino> pannello = schermo->dettaglio();
    await(s().cantina().movimento(1000, std::nullopt, 2, QStringLiteral("S")));
    EXPECT_TRUE(attendi([&] {
        // The row is looked up again on every poll, since a new list may arrive in between. The
        // stock expected is 11 - 2 = 9.
        const int r = schermo->modello()->riga(1000);
        return schermo->modello()->vino(r)->giacenza == 9;
    }));
    // The same wine keeps its panel (and its movement watch).
    EXPECT_EQ(schermo->dettaglio(), pannello.data());
}

TEST_F(CantinaScreenTest, AnInactiveWineStaysInTheCellar) {
    // Done before apri(), so the wine is already inactive when the screen loads its list for the
    // first time.
    await(s().listino().impostaAttivo(1003, false));
    apri();
    EXPECT_TRUE(attendiNomi(kTutti));
    const int r = schermo->modello()->riga(1003);
    ASSERT_GE(r, 0);
    EXPECT_EQ(schermo->modello()->vino(r)->prodotto.attivo, 0);
}

TEST_F(CantinaScreenTest, NewWineGoesToTheFirstWineCategory) {
    apri();
    clicca(trova(schermo, QStringLiteral("nuovo_vino")));
    ASSERT_TRUE(attendi([&] { return inCima() != nullptr && inCima()->findChild<SchedaProdotto*>(); }));
    auto* scheda = inCima()->findChild<SchedaProdotto*>();
    // The card has to report itself ready before its category box is read; until then the box may
    // not hold its final choice.
    ASSERT_TRUE(attendi([&] { return scheda->pronta(); }));
    EXPECT_EQ(trova<QComboBox>(scheda, QStringLiteral("categoria"))->currentText(),
              QStringLiteral("Beverage · Vini"));
    auto* vino = trova<RigaInterruttore>(scheda, QStringLiteral("È un vino"));
    ASSERT_NE(vino, nullptr);
    EXPECT_TRUE(vino->acceso());
}

TEST_F(CantinaScreenTest, NewWineWithoutBeverageCategoriesOnlySaysSo) {
    // Turning every category into FOOD leaves the new wine with no beverage category to go to.
    eseguiSql(s().db(), QStringLiteral("UPDATE categorie SET tipo = 'FOOD'"));
    apri();
    clicca(trova(schermo, QStringLiteral("nuovo_vino")));
    // Waiting for the notice first gives the check below its meaning. Tested right after the tap,
    // inCima() could be null merely because a dialog had not opened yet.
    EXPECT_TRUE(attendi([&] {
        return avviso() ==
               QStringLiteral("Crea prima una categoria Beverage nel Listino (es. \"Vini\").");
    }));
    EXPECT_EQ(inCima(), nullptr);
}

// Follows quantities from the dialog's buttons to the stock movements, for a wine that is loaded,
// one set back to zero and one hidden by the search at the moment of confirming.
TEST_F(CantinaScreenTest, MultiLoadCountsAndLoadsInOneGo) {
    apri();
    clicca(trova(schermo, QStringLiteral("carica_bottiglie")));
    ASSERT_TRUE(attendi([&] { return carico() != nullptr; }));
    CaricoMultiplo* c = carico();
    EXPECT_EQ(c->mostrati().size(), 7);
    EXPECT_FALSE(c->carica()->isEnabled());
    EXPECT_EQ(c->carica()->text(), QStringLiteral("Carica"));

    // "+6" twice and one less make 11.
    toccaRiga(1003, QStringLiteral("+6"));
    toccaRiga(1003, QStringLiteral("+6"));
    toccaRiga(1003, QStringLiteral("Una in meno"));
    EXPECT_EQ(c->di(1003), 11);
    // One less on 1 removes the wine and disables its button.
    EXPECT_FALSE(menoAbilitato(1002));
    toccaRiga(1002, QStringLiteral("Una in più"));
    EXPECT_TRUE(menoAbilitato(1002));
    toccaRiga(1002, QStringLiteral("Una in meno"));
    EXPECT_FALSE(menoAbilitato(1002));
    // Only wines with a quantity above zero are in the map: 1002 went up to 1 and back, and has
    // left no entry.
    EXPECT_EQ(c->quantita(), (cantina::Quantita{{1003, 11}}));

    // The search hides wines but keeps their quantities.
    c->cerca()->setText(QStringLiteral(" corte "));
    EXPECT_EQ(c->mostrati(), (QList<qint64>{1000, 1001}));
    toccaRiga(1000, QStringLiteral("+6"));
    toccaRiga(1000, QStringLiteral("Una in più"));
    EXPECT_EQ(c->di(1003), 11);
    // The total includes the line that the search is hiding: 11 of wine 1003 plus 6 + 1 = 7 of
    // wine 1000 make 18.
    EXPECT_EQ(c->carica()->text(), QStringLiteral("Carica 18 bottiglie"));
    clicca(c->carica());

    EXPECT_TRUE(attendi([&] { return avviso() == QStringLiteral("Caricate 18 bottiglie su 2 vini."); }));
    // About the list: over it, clear of the wine's panel beside it.
    QWidget* lato = trova(schermo, QStringLiteral("lato_dettaglio"));
    // Both rectangles are brought into the window's coordinates, because positions taken from
    // widgets with different parents cannot be compared directly.
    const QRect dettaglio(lato->mapTo(finestra.get(), QPoint(0, 0)), lato->size());
    EXPECT_TRUE(avvisoSopra(schermo->findChild<TabellaVini*>()));
    EXPECT_LT(nav().avvisi()->mapTo(finestra.get(), QPoint(nav().avvisi()->width(), 0)).x(),
              dettaglio.left());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_avviso_elenco_1280x720"));
    // movimentiSql() sorts by id, so last() is the newest movement, the one just written by the
    // dialog.
    const SqlRow lugana = movimentiSql(1003).last();
    EXPECT_EQ(lugana.value("tipo").toString(), QStringLiteral("C"));
    EXPECT_EQ(lugana.value("quantita").toDouble(), 11);
    EXPECT_EQ(lugana.value("causale").toString(), QStringLiteral("MANUALE"));
    EXPECT_EQ(lugana.value("nota").toString(), QStringLiteral("carico fornitore"));
    EXPECT_EQ(movimentiSql(1000).last().value("quantita").toDouble(), 7);
    // The wine set back to zero still has just the movement it started with, so no load of
    // quantity 0 was written.
    EXPECT_EQ(movimentiSql(1002).size(), 1);
}

TEST_F(CantinaScreenTest, MultiLoadCancelledLoadsNothing) {
    apri();
    clicca(trova(schermo, QStringLiteral("carica_bottiglie")));
    ASSERT_TRUE(attendi([&] { return carico() != nullptr; }));
    toccaRiga(1003, QStringLiteral("+6"));
    clicca(trovaTesto(inCima(), QStringLiteral("Annulla")));
    ASSERT_TRUE(attendi([&] { return carico() == nullptr; }));
    // Pending database work is finished before the count, otherwise a load written by mistake
    // could arrive after the check and go unnoticed.
    attendiDatabase();
    EXPECT_EQ(movimentiSql(1003).size(), 1);
}

TEST_F(CantinaScreenTest, PhoneFormListsCardsAndItsButtons) {
    // Resized before apri(), so the screen comes up in its phone form. There the list is
    // "schede_vini" and no side panel exists.
    finestra->resize(400, 800);
    apri();
    ASSERT_TRUE(attendi([&] { return trova(schermo, QStringLiteral("schede_vini")) != nullptr; }));
    EXPECT_TRUE(attendiNomi(kTutti));
    EXPECT_EQ(schermo->dettaglio(), nullptr);
    // The import button keeps its name on the phone but becomes an icon button, which is why the
    // type is part of the lookup.
    EXPECT_NE(trova<BottoneIcona>(schermo, QStringLiteral("Importa da Excel")), nullptr);
    EXPECT_TRUE(trova(schermo, QStringLiteral("carica_bottiglie"))->isEnabled());
    EXPECT_TRUE(trova(schermo, QStringLiteral("nuovo_vino"))->isVisible());
    toccaChip(QStringLiteral("Sotto scorta (2)"));
    EXPECT_TRUE(attendiNomi({"Custoza", "Valpolicella Ripasso Superiore"}));
}

// A phone card gives the name all the room the stock figure leaves: every
// wine's name shows whole beside its stock, a below-stock icon included.
TEST_F(CantinaScreenTest, APhoneCardShowsTheWholeNameBesideTheStock) {
    apri();
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        // The two widths lie well to either side of 600, so this value only tells the test's own
        // cases apart and does not pin the exact width at which the screen changes form.
        const bool telefono = misura.width() < 600;
        QListView* elenco = nullptr;
        ASSERT_TRUE(attendi([&] {
            // Looked up within the wait, since the list of the other form appears only some time
            // after the resize.
            elenco = trova<QListView>(
                schermo, telefono ? QStringLiteral("schede_vini") : QStringLiteral("righe_vini"));
            return elenco != nullptr && elenco->isVisible();
        }));
        ASSERT_TRUE(attendiNomi(kTutti));
        assestaGeometria(finestra.get());
        salvaSchermata(
            finestra.get(),
            QStringLiteral("cantina_nomi_%1x%2").arg(misura.width()).arg(misura.height()));
        // The tablet pass only waits for the names and saves its picture; the width check below
        // concerns the cards.
        if (!telefono) continue;
        QListView* schede = elenco;
        // The measurement is worth something only while this is the font the card paints the name
        // with. If the delegate changes its text size or weight, this line has to follow.
        const QFont grassetto = fontDa(schede->font(), Testo::corpo, QFont::Bold);
        for (int r = 0; r < schermo->modello()->rowCount(); ++r) {
            const VinoCantina& v = *schermo->modello()->vino(r);
            SCOPED_TRACE(v.prodotto.descrizione.toStdString());
            // The area is computed for each wine, because the stock figure and the below-stock
            // icon take a different width from one card to the next.
            const QRect nome = DelegatoScheda::areaNome(
                schede->visualRect(schermo->modello()->index(r)), schede->font(), v);
            EXPECT_LE(QFontMetrics(grassetto).horizontalAdvance(v.prodotto.descrizione),
                      nome.width());
        }
    }
}

// The load dialog gives each wine's name and details the line's width they
// need: whole at both sizes, the name on two lines at most, none of them
// under the wine's buttons.
TEST_F(CantinaScreenTest, TheLoadDialogShowsNamesAndDetailsWhole) {
    apri();
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        ASSERT_TRUE(attendi([&] {
            QWidget* b = trova(schermo, QStringLiteral("carica_bottiglie"));
            return b != nullptr && b->isVisible();
        }));
        clicca(trova(schermo, QStringLiteral("carica_bottiglie")));
        ASSERT_TRUE(attendi([&] { return carico() != nullptr; }));
        assestaGeometria(finestra.get());
        for (const VinoCantina& v : schermo->vini()) {
            SCOPED_TRACE(v.prodotto.descrizione.toStdString());
            QWidget* riga = carico()->riga(v.prodotto.id);
            ASSERT_NE(riga, nullptr);
            // Scrolls the line into view before measuring it, since the dialog's lines sit in a
            // scroll area and the lower ones may start outside it.
            mostraInArea(trova<QScrollArea>(inCima(), QStringLiteral("righe_carico")), riga, 0, 0);
            QList<QRect> pulsanti;
            for (const QAbstractButton* b : riga->findChildren<QAbstractButton*>()) {
                // Button rectangles are mapped to the line, while geometry() of a label is
                // relative to its parent. The overlap check below therefore relies on the labels
                // being direct children of the line.
                pulsanti << QRect(b->mapTo(riga, QPoint()), b->size());
            }
            ASSERT_EQ(pulsanti.size(), 3);
            int testi = 0;
            for (const QLabel* l : riga->findChildren<QLabel*>()) {
                const bool nome = l->text() == v.prodotto.descrizione;
                // Labels that are neither the name nor the "in cantina" details, such as a
                // quantity, are left out of the check.
                if (!nome && !l->text().contains(QStringLiteral("in cantina"))) continue;
                ++testi;
                EXPECT_TRUE(testoIntero(l)) << l->text().toStdString();
                if (nome) {
                    EXPECT_LE(righeDi(l).size(), 2);
                }
                for (const QRect& p : pulsanti) EXPECT_FALSE(p.intersects(l->geometry()));
            }
            // Guards the loop above: if a text changed and a label was no longer recognised, the
            // loop would otherwise pass without having checked it.
            EXPECT_EQ(testi, 2);
        }
        salvaSchermata(
            finestra.get(),
            QStringLiteral("cantina_carico_nomi_%1x%2").arg(misura.width()).arg(misura.height()));
        clicca(trovaTesto(inCima(), QStringLiteral("Annulla")));
        // The dialog must be gone before the next size is tried, or the wait for a new dialog
        // would be met at once by the old one.
        ASSERT_TRUE(attendi([&] { return carico() == nullptr; }));
    }
}

TEST_F(CantinaScreenTest, ImportRunsFromBothForms) {
    QList<QWidget*> pagine;
    // Set before apri(), which hands the callback to the screen as it builds it.
    importa = [&](QWidget* p) { pagine << p; };
    apri();
    clicca(trovaTesto(schermo, QStringLiteral("Importa da Excel")));
    finestra->resize(400, 800);
    // Waiting for the icon button shows that the phone form has replaced the tablet one, so the
    // second tap lands on the new button.
    ASSERT_TRUE(attendi([&] { return trova<BottoneIcona>(schermo, QStringLiteral("Importa da Excel")) != nullptr; }));
    clicca(trova(schermo, QStringLiteral("Importa da Excel")));
    // One call per tap, each with the same screen as its argument: changing form neither replaces
    // the screen nor repeats the call.
    EXPECT_EQ(pagine, (QList<QWidget*>{schermo, schermo}));
}

}  // namespace

namespace {

// What a waiter sees, saved when TAVOLEX_SCHERMATE names a folder: the
// tablet with a wine below stock shown, its quantity dialog, the multi-load
// dialog, the phone list and its sheet. No target under a finger's size.
TEST_F(CantinaScreenTest, Schermate) {
    apri();
    toccaVino(1004);  // Custoza, below stock
    // The movements load separately from the wine, so the picture waits for both.
    ASSERT_TRUE(attendi([&] { return mostrato() == 1004 && schermo->dettaglio()->movimentiPronti(); }));
    EXPECT_EQ(trova<QLabel>(schermo->dettaglio(), QStringLiteral("scorta_vino"))->text(),
              QStringLiteral("sotto la scorta minima di 6"));
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_1280x720"));

    clicca(trova(schermo->dettaglio(), QStringLiteral("carico")));
    ASSERT_TRUE(attendiDialogo());
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_carico_1280x720"));
    clicca(trovaTesto(inCima(), QStringLiteral("Annulla")));
    ASSERT_TRUE(attendi([&] { return inCima() == nullptr; }));

    clicca(trova(schermo, QStringLiteral("carica_bottiglie")));
    ASSERT_TRUE(attendi([&] { return carico() != nullptr; }));
    toccaRiga(1003, QStringLiteral("+6"));
    // The filled button's longer label laid out before the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(carico()->carica()->width(), carico()->carica()->sizeHint().width());
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_carico_multiplo_1280x720"));
    clicca(trovaTesto(inCima(), QStringLiteral("Annulla")));
    ASSERT_TRUE(attendi([&] { return inCima() == nullptr; }));

    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] { return trova(schermo, QStringLiteral("schede_vini")) != nullptr; }));
    attendiDatabase();
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_400x800"));
    // On the phone a tap opens the wine's details as a sheet on top, so they are looked for in
    // inCima() and not through schermo->dettaglio().
    toccaVino(1004);
    ASSERT_TRUE(attendi([&] { return inCima() != nullptr && inCima()->findChild<DettaglioVino*>(); }));
    ASSERT_TRUE(attendi([&] { return inCima()->findChild<DettaglioVino*>()->movimentiPronti(); }));
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_foglio_400x800"));
    clicca(trova(inCima(), QStringLiteral("inventario")));
    ASSERT_TRUE(attendiDialogo());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_inventario_400x800"));
}

}  // namespace
