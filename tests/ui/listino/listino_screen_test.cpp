/*
 * Drives the price-list screen with taps and typing in a window and compares what it shows with
 * what the database then holds. Two plain tests first check the texts built by the listino
 * functions; the others share a fixture whose lookups search the widget tree at each call. Those
 * tests mostly call apri(), act on a widget, then wait in attendi() until the expected state
 * appears, because saved data comes back to the screen through watches and not within the tap.
 * Expected counts, ids and names come from the starting data, so changing that data means changing
 * the numbers here.
 */
#include "screens/listino/listino_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "db/watch.h"
#include "listino/prova_listino.h"
#include "screens/listino/regole_listino.h"
#include "screens/listino/scheda_categoria.h"
#include "screens/listino/tile_categoria.h"
#include "ui/bottone_icona.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/interruttore.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// How many pixels of the row's shown price are painted exactly in `colore`.
int pixelPrezzo(const RigaProdotto* riga, const QColor& colore) {
    // Counts exact matches only, so the blended pixels at the edges of the letters are left out.
    // The total depends on the font, which is why callers compare it with zero and not with a
    // fixed number. A row without a visible price label also gives 0.
    int n = 0;
    for (const QLabel* l : riga->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text() != riga->prezzo()) continue;
        // QWidget::grab() is not const, hence the cast; the label is only drawn into an image.
        const QImage img = const_cast<QLabel*>(l)->grab().toImage();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colore ? 1 : 0;
        }
    }
    return n;
}

// Fixture for the screen tests. The helpers keep no pointers between calls, so a condition passed
// to attendi() sees the widgets that exist at that moment, even after the screen has replaced its
// tiles or changed form.
class ListinoScreenTest : public ProvaListino {
protected:
    // The tiles as they are on screen, laid out.
    QList<TileCategoria*> tiles() const {
        // Comes before the search because findChildren still returns a widget whose deleteLater()
        // has not been carried out yet.
        eliminaRimandati();
        QList<TileCategoria*> out;
        for (auto* t : schermo->findChildren<TileCategoria*>()) {
            if (t->isVisible()) out << t;
        }
        // findChildren follows the object tree, not the screen, so the tiles are put in order from
        // top to bottom. y() is relative to the parent, so the order means something only among
        // tiles with the same parent.
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return out;
    }
    QStringList nomiTiles() const {
        QStringList out;
        for (const TileCategoria* t : tiles()) out << t->categoria().categoria.descrizione;
        return out;
    }
    // Gives null when no visible tile has that name, which lets a test wait for a tile to appear
    // or to go. Code that uses the result at once relies on an earlier wait or on the starting
    // data.
    TileCategoria* tile(const QString& nome) const {
        for (TileCategoria* t : tiles()) {
            if (t->categoria().categoria.descrizione == nome) return t;
        }
        return nullptr;
    }
    QList<Chip*> chips() const {
        // Without a chip strip the result is empty, so a non-empty list serves as the sign that
        // the phone form is up.
        auto* striscia = trova(schermo, QStringLiteral("chip_categorie"));
        QList<Chip*> out;
        if (striscia == nullptr) return out;
        for (auto* c : striscia->findChildren<Chip*>()) {
            if (c->isVisible()) out << c;
        }
        // Left to right, so that at(1) is the second chip on screen and last() is the "Categoria"
        // chip that follows the categories.
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return out;
    }
    QStringList testiChips() const {
        QStringList out;
        for (const Chip* c : chips()) out << c->text();
        return out;
    }
    // A missing label and a hidden one both give an empty text, so a match with a non-empty text
    // also proves that the label is visible.
    QString testoLabel(const QString& nome) const {
        auto* l = trova<QLabel>(schermo, nome);
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    // The watches the screen holds now.
    QList<WatchHandle*> osservazioni() const {
        QList<WatchHandle*> out;
        // The search is recursive: a watch counts whether its parent is the screen itself or
        // something inside it.
        for (QObject* o : schermo->findChildren<QObject*>()) {
            if (auto* w = dynamic_cast<WatchHandle*>(o)) out << w;
        }
        return out;
    }
    // Index 0 is Food and 1 is Beverage. A failed ASSERT leaves only this helper, and the tiles of
    // the new kind arrive later, so callers wait for them on their own.
    void sceglitipo(int indice) {
        auto* tipi = schermo->findChild<Segmenti*>();
        ASSERT_NE(tipi, nullptr);
        clicca(tipi->segmento(indice));
    }
    // Looked up under the navigator, since the card is not a child of the screen. Null means that
    // no card is open, and the tests wait on that to know when it has opened or closed.
    QWidget* scheda() const { return trova(&nav(), QStringLiteral("scheda_categoria")); }
};

}  // namespace

TEST(RegoleListino, KindLabelsAndCategoryDetails) {
    // The last two pairs cover the fallback: an unknown kind and an empty one both read "Store".
    for (const auto& [tipo, nome] : {std::pair{"FOOD", "Food"}, std::pair{"BEVERAGE", "Beverage"},
                                     std::pair{"SERVIZI", "Servizi"}, std::pair{"STORE", "Store"},
                                     std::pair{"ALTRO", "Store"}, std::pair{"", "Store"}}) {
        EXPECT_EQ(listino::nomeTipo(tipo), nome) << tipo;
    }

    // One category and the line expected for it. The flags are integers, 0 or 1, as in the
    // category's own fields.
    struct Caso {
        qint64 prodotti;
        qint64 stampa;
        std::optional<QString> stampante;
        qint64 giro;
        qint64 attivo;
        const char* atteso;
    };
    // The no-break space between the ordinal and "uscita" is part of the expected text, since it
    // stops a wrapped label from parting the two. The counts cover the plural for 12 and 0 and the
    // singular for 1; only an inactive category gets a closing part about its state.
    const Caso casi[] = {
        {12, 1, QStringLiteral("Cucina"), 2, 1, "12 prodotti · stampa su Cucina · 2ª\u00A0uscita"},
        {0, 1, std::nullopt, 1, 1, "0 prodotti · nessuna stampante comande · 1ª\u00A0uscita"},
        // Not printing: the printer, if any, is not named.
        {3, 0, QStringLiteral("Bar"), 4, 1, "3 prodotti · non stampa in comanda · 4ª\u00A0uscita"},
        {1, 0, std::nullopt, 1, 0,
         "1 prodotto · non stampa in comanda · 1ª\u00A0uscita · non attiva"},
    };
    for (const Caso& c : casi) {
        // A new object for each case, so no value carries over from the one before.
        CategoriaListino cat;
        cat.numeroProdotti = c.prodotti;
        cat.categoria.stampaComanda = c.stampa;
        cat.stampanteNome = c.stampante;
        cat.categoria.giroDefault = c.giro;
        cat.categoria.attivo = c.attivo;
        EXPECT_EQ(listino::dettagliCategoria(cat), c.atteso);
    }
}

TEST(RegoleListino, ProductRowDetailsLine) {
    // Builds a product with just the two things the details line depends on here, the short name
    // and the wine; the description is set but must not turn up in the result.
    const auto scheda = [](std::optional<QString> breve, std::optional<Vino> vino) {
        ProdottoScheda s;
        s.prodotto.descrizione = QStringLiteral("Prodotto");
        s.prodotto.descrizioneBreve = std::move(breve);
        s.vino = std::move(vino);
        return s;
    };
    Vino pieno;
    pieno.produttore = QStringLiteral("Corte Alta");
    pieno.annata = 2021;
    pieno.tipologia = QStringLiteral("Rosso");
    pieno.prezzoCaliceCent = 600;
    Vino nudo;
    nudo.annata = 0;
    // Copied from the full wine and then stripped of vintage and glass price, so the expected
    // "Corte Alta · Rosso" shows that a missing part takes its separator with it.
    Vino senzaAnnata = pieno;
    senzaAnnata.annata.reset();
    senzaAnnata.prezzoCaliceCent.reset();

    EXPECT_EQ(listino::rigaProdotto(scheda(std::nullopt, std::nullopt)), "");
    // A short name that is set but empty counts like one that is not set: no bare "tasto:" is left
    // behind.
    EXPECT_EQ(listino::rigaProdotto(scheda(QString(), std::nullopt)), "");
    EXPECT_EQ(listino::rigaProdotto(scheda(QStringLiteral("Tira"), std::nullopt)), "tasto: Tira");
    // All the parts in their order: short name, producer, vintage, type, glass price. The price is
    // stored in cents, so 600 reads "6,00", here without the euro sign.
    EXPECT_EQ(listino::rigaProdotto(scheda(QStringLiteral("Rip"), pieno)),
              "tasto: Rip · Corte Alta · 2021 · Rosso · calice 6,00");
    // A wine with vintage 0 and nothing else set says nothing.
    EXPECT_EQ(listino::rigaProdotto(scheda(std::nullopt, nudo)), "");
    EXPECT_EQ(listino::rigaProdotto(scheda(std::nullopt, senzaAnnata)), "Corte Alta · Rosso");
}

// Walks through the wide form in one go: the opening state, a tapped category, then the other
// kind. "Primi" is chosen before the switch on purpose, so that there is a choice for the switch
// to clear.
TEST_F(ListinoScreenTest, TabletShowsTheKindsCategoriesAndTheShownCategorysProducts) {
    apri();
    EXPECT_EQ(schermo->tipo(), "FOOD");
    EXPECT_EQ(testoLabel("titolo_categorie"), "CATEGORIE FOOD");
    EXPECT_EQ(nomiTiles(), (QStringList{"Antipasti", "Primi", "Secondi", "Contorni", "Dolci"}));
    // None chosen: the first is shown and its tile selected.
    EXPECT_FALSE(schermo->categoriaScelta().has_value());
    EXPECT_TRUE(tile("Antipasti")->selezionata());
    EXPECT_FALSE(tile("Primi")->selezionata());
    EXPECT_EQ(testoLabel("nome_categoria"), "Antipasti");
    EXPECT_EQ(testoLabel("dettagli_categoria"), "4 prodotti · stampa su Cucina · 1ª\u00A0uscita");
    EXPECT_EQ(nomi(), (QStringList{"Antipasto della casa", "Sopressa e polenta",
                                   "Baccalà mantecato", "Carpaccio di manzo"}));
    RigaProdotto* casa = riga("Antipasto della casa");
    EXPECT_EQ(casa->prezzo(), "12,00 €");
    EXPECT_EQ(casa->dettagli(), "");
    EXPECT_EQ(casa->stella()->toolTip(), "Togli dai preferiti");
    EXPECT_EQ(riga("Sopressa e polenta")->stella()->toolTip(), "Metti nei preferiti");
    EXPECT_TRUE(casa->interruttore()->isChecked());
    EXPECT_FALSE(casa->calice());
    for (const char* testo : {"Listino", "Food", "Beverage", "Importa da Excel", "Nuovo prodotto",
                              "Nuova categoria", "Varianti obbligatorie", "Modifica categoria"}) {
        EXPECT_NE(trovaTesto(schermo, testo), nullptr) << testo;
    }
    auto* cerca = trova<QLineEdit>(schermo, "cerca");
    EXPECT_EQ(cerca->placeholderText(), "Cerca nella categoria");
    // 280 wide, with room for the whole hint after the magnifier (padding and
    // border of the field included).
    EXPECT_EQ(cerca->width(), 280);
    EXPECT_GE(cerca->width() - cerca->textMargins().left() - 24,
              cerca->fontMetrics().horizontalAdvance(cerca->placeholderText()));
    // A row without details still gives its name the room it needs beside the price.
    QLabel* nome = nullptr;
    // The name label is found by its text. The loop reads the description and not the price, whose
    // label is a child of the same row.
    for (QLabel* l : casa->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Antipasto della casa")) nome = l;
    ASSERT_NE(nome, nullptr);
    // Widths are final only after the layout has run, so the check is repeated until the label is
    // as wide as its text.
    EXPECT_TRUE(attendi(
        [&] { return nome->width() >= nome->fontMetrics().horizontalAdvance(nome->text()); }));
    // Five categories fit the column: it has nothing to scroll.
    auto* categorie = qobject_cast<QScrollArea*>(
        trova<QWidget>(schermo, "categorie")->parentWidget()->parentWidget());
    ASSERT_NE(categorie, nullptr);
    // Several rounds, because handling one layout request can post another for the parent. Reading
    // the scroll range too early could give a value from a layout that is still settling.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(categorie->verticalScrollBar()->maximum(), 0);
    // A tile's line that wraps keeps its course whole.
    for (const QString& c : nomiTiles()) {
        for (QLabel* l : tile(c)->findChildren<QLabel*>()) {
            if (!l->text().contains(QStringLiteral("uscita"))) continue;
            // A line that ends in "ª" would mean that "uscita" had slipped to the next one.
            for (const QString& r : righeDi(l))
                EXPECT_FALSE(r.trimmed().endsWith(QStringLiteral("ª"))) << r.toStdString();
        }
    }
    salvaSchermata(finestra.get(), "listino_1280x720");

    // A tap on a tile shows that category.
    clicca(tile("Primi"));
    // The count tells the two lists apart: "Antipasti" has 4 products and "Primi" has 8, so 8 rows
    // mean that the new list has arrived.
    ASSERT_TRUE(attendi([&] { return nomi().size() == 8; }));
    EXPECT_EQ(schermo->categoriaScelta(), 2);
    EXPECT_TRUE(tile("Primi")->selezionata());
    EXPECT_EQ(testoLabel("dettagli_categoria"), "8 prodotti · stampa su Cucina · 2ª\u00A0uscita");

    // The kind switch: the choice is cleared, the first Beverage category shown.
    sceglitipo(1);
    ASSERT_TRUE(attendi([&] { return nomiTiles() == QStringList{"Bevande", "Vini"}; }));
    EXPECT_EQ(schermo->tipo(), "BEVERAGE");
    EXPECT_FALSE(schermo->categoriaScelta().has_value());
    EXPECT_EQ(testoLabel("titolo_categorie"), "CATEGORIE BEVERAGE");
    // The products come after the tiles, so they need a wait of their own before the header and
    // rows are read.
    ASSERT_TRUE(attendi([&] { return nomi().contains("Caffè"); }));
    EXPECT_EQ(testoLabel("dettagli_categoria"), "5 prodotti · stampa su Bar · 1ª\u00A0uscita");

    clicca(tile("Vini"));
    ASSERT_TRUE(attendi([&] { return riga("Soave Classico") != nullptr; }));
    EXPECT_TRUE(riga("Soave Classico")->calice());
    // The three wines cover different gaps: this one has all its parts, the Amarone has no glass
    // price and the Prosecco no vintage.
    EXPECT_EQ(riga("Soave Classico")->dettagli(), "Monte Bello · 2023 · Bianco · calice 5,00");
    EXPECT_EQ(riga("Amarone della Valpolicella Classico")->dettagli(), "Corte Alta · 2018 · Rosso");
    EXPECT_EQ(riga("Valdobbiadene Prosecco Sup. Extra Dry")->dettagli(),
              "Col di Vigna · Bollicine · calice 5,00");
    EXPECT_EQ(riga("Amarone della Valpolicella Classico")->prezzo(), "65,00 €");
    salvaSchermata(finestra.get(), "listino_vini_1280x720");
    // Nothing here opened a page or a card.
    EXPECT_EQ(nav().voci(), 1);
    EXPECT_TRUE(rotte.aperte.isEmpty());
}

// A wine's name and its details show whole at both sizes, the name on two
// lines at most on a phone, so the two Valpolicella wines are told apart;
// the rows grow for them and never overlap, the texts clear of the switch.
TEST_F(ListinoScreenTest, WineNamesAndDetailsShowWhole) {
    apri();
    sceglitipo(1);
    ASSERT_TRUE(attendi([&] { return tile("Vini") != nullptr; }));
    clicca(tile("Vini"));
    ASSERT_TRUE(attendi([&] { return nomi().size() == 7; }));
    // The same window goes from wide to narrow, so the second round also checks rows that have
    // just changed form.
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        const bool telefono = misura.width() < 600;
        // Waits for both the row count and the form that fits the width. With the count alone, the
        // rows of the previous form could be measured, as there are 7 wines in either.
        ASSERT_TRUE(attendi([&] {
            return nomi().size() == 7 &&
                   (righe().first()->width() < RigaProdotto::kStretta) == telefono;
        }));
        assestaGeometria(finestra.get());
        const QList<RigaProdotto*> elenco = righe();
        for (qsizetype i = 0; i < elenco.size(); ++i) {
            RigaProdotto* r = elenco[i];
            SCOPED_TRACE(r->descrizione().toStdString());
            // bottom() is the last pixel line inside a rectangle, y + height - 1. A row at 0 that
            // is 60 high has bottom 59, so a next row at 60 passes and one at 59 fails: rows may
            // touch but not overlap.
            if (i > 0) {
                EXPECT_GT(r->y(), elenco[i - 1]->geometry().bottom());
            }
            QStringList testi{r->descrizione(), r->dettagli(), r->prezzo()};
            // A wine may have no details; the empty text is dropped, or the search below would
            // look for a label that shows nothing.
            testi.removeAll(QString());
            for (const QString& testo : testi) {
                const QLabel* l = nullptr;
                // The accessible name is accepted too, so a label whose displayed text differs
                // from the full one is still found by the full text.
                for (const QLabel* c : r->findChildren<QLabel*>()) {
                    if (c->isVisible() && (c->text() == testo || c->accessibleName() == testo)) {
                        l = c;
                    }
                }
                ASSERT_NE(l, nullptr) << testo.toStdString();
                EXPECT_TRUE(testoIntero(l)) << testo.toStdString();
                // Both positions are relative to the parent of each widget, so the comparison
                // counts on the label and the switch having the same one.
                EXPECT_LT(l->geometry().right(), r->interruttore()->x()) << testo.toStdString();
                if (telefono && testo == r->descrizione()) {
                    EXPECT_LE(righeDi(l).size(), 2);
                }
                // The details break only between whole parts: no line starts
                // with " · " nor cuts a producer or "calice 5,00" in two.
                if (testo == r->dettagli()) {
                    // With the parts "Corte Alta", "2021" and "Rosso", a line "Corte Alta · 2021"
                    // splits into two known parts and passes. A line "Alta · 2021" gives "Alta",
                    // which is not a part, and one that starts with the separator gives an empty
                    // or unknown piece; both fail.
                    const QStringList parti = testo.split(QStringLiteral(" · "));
                    for (const QString& linea : righeDi(l)) {
                        for (const QString& pezzo : linea.split(QStringLiteral(" · "))) {
                            EXPECT_TRUE(parti.contains(pezzo))
                                << linea.toStdString() << " | " << testo.toStdString();
                        }
                    }
                }
            }
        }
        salvaSchermata(
            finestra.get(),
            QStringLiteral("listino_vini_nomi_%1x%2").arg(misura.width()).arg(misura.height()));
    }
}

TEST_F(ListinoScreenTest, SearchNarrowsTheShownCategoryAndTheFieldKeepsItsCursor) {
    apri();
    clicca(tile("Primi"));
    ASSERT_TRUE(attendi([&] { return nomi().size() == 8; }));
    auto* campo = trova<QLineEdit>(schermo, "cerca");
    // A QPointer turns null when its object is deleted. A field rebuilt after a keystroke would
    // lose focus and cursor, so the test keeps hold of the first one and checks that it lives on.
    QPointer<QLineEdit> stesso(campo);
    clicca(campo);
    scrivi(finestra.get(), "ri");
    ASSERT_TRUE(attendiNomi({"Risotto all'Amarone", "Risi e bisi"}));
    // The field is the same one, with the focus and the cursor after the text.
    ASSERT_FALSE(stesso.isNull());
    EXPECT_TRUE(campo->hasFocus());
    EXPECT_EQ(campo->cursorPosition(), 2);
    EXPECT_EQ(schermo->cerca(), "ri");

    // Typed at the cursor, after the "ri" already there: the search becomes "rizz", which no
    // product in the category matches.
    scrivi(finestra.get(), "zz");
    ASSERT_TRUE(attendi([&] { return elenco()->testoVuoto() == "Nessun prodotto trovato."; }));
    EXPECT_TRUE(nomi().isEmpty());
    // The search stays when the category changes, and reads in it.
    clicca(tile("Dolci"));
    ASSERT_TRUE(attendi([&] { return elenco()->testoVuoto() == "Nessun prodotto trovato."; }));
    // The three rows of "Dolci" that come back show that the tile tap took effect while the search
    // was still on.
    campo->clear();
    ASSERT_TRUE(attendiNomi({"Tiramisù", "Sbrisolona", "Panna cotta"}));

    // An empty category without a search.
    const qint64 vuota = await(listino->salvaCategoria(
        {.descrizione = QStringLiteral("Pizze"), .tipo = QStringLiteral("FOOD")}));
    ASSERT_TRUE(attendi([&] { return tile("Pizze") != nullptr; }));
    clicca(tile("Pizze"));
    // With the search cleared, the empty list names the category instead of saying that nothing
    // was found.
    ASSERT_TRUE(attendi([&] { return elenco()->testoVuoto() == "Nessun prodotto in Pizze."; }));
    EXPECT_EQ(schermo->categoriaScelta(), vuota);
}

TEST_F(ListinoScreenTest, StarAndSwitchWriteTheProductAndTheRowFollowsWithoutANewWatch) {
    // The clock is set before any tap, so the time written to aggiornato_il can be compared as an
    // exact text.
    orologio->set(QDateTime(QDate(2026, 3, 14), QTime(21, 5, 7)));
    apri();
    const QList<WatchHandle*> prima = osservazioni();
    ASSERT_EQ(prima.size(), 2);  // categories and products
    // A count of two would also fit two new watches in place of the old ones. The guarded pointers
    // turn null if the first ones are deleted, so they tell the two cases apart.
    QList<QPointer<WatchHandle>> guardie;
    for (WatchHandle* w : prima) guardie << QPointer<WatchHandle>(w);

    RigaProdotto* sopressa = riga("Sopressa e polenta");
    clicca(sopressa->stella());
    ASSERT_TRUE(attendi(
        [&] { return riga("Sopressa e polenta")->stella()->toolTip() == "Togli dai preferiti"; }));
    SqlRow p =
        rigaSql(QStringLiteral("SELECT preferito, attivo, aggiornato_il FROM prodotti "
                               "WHERE descrizione = 'Sopressa e polenta'"));
    EXPECT_EQ(p.value("preferito").toInt(), 1);
    EXPECT_EQ(p.value("aggiornato_il").toString(), "2026-03-14T21:05:07");

    // The row is looked up again after each change, as the pointer taken earlier may not outlive
    // the refresh of the list.
    clicca(riga("Sopressa e polenta")->interruttore());
    ASSERT_TRUE(attendi([&] { return !riga("Sopressa e polenta")->interruttore()->isChecked(); }));
    p = rigaSql(QStringLiteral(
        "SELECT preferito, attivo FROM prodotti WHERE descrizione = 'Sopressa e polenta'"));
    EXPECT_EQ(p.value("attivo").toInt(), 0);
    // Still 1 after the switch was tapped: changing one flag must not write the other back.
    EXPECT_EQ(p.value("preferito").toInt(), 1);
    // Still listed, greyed; the count includes it.
    EXPECT_EQ(nomi().size(), 4);
    // Its price grey, an active one's in the accent.
    const QColor accento = QColor::fromRgba(C.petrolio);
    EXPECT_GT(pixelPrezzo(riga("Sopressa e polenta"), colori::testoSecondario()), 0);
    // A price that was not found would give 0 as well. The grey count above shows that it was
    // painted, and the active row below shows that the accent can be found when it is there.
    EXPECT_EQ(pixelPrezzo(riga("Sopressa e polenta"), accento), 0);
    EXPECT_GT(pixelPrezzo(riga("Antipasto della casa"), accento), 0);
    EXPECT_EQ(testoLabel("dettagli_categoria"), "4 prodotti · stampa su Cucina · 1ª\u00A0uscita");

    // Star and switch again: back as they were.
    clicca(riga("Sopressa e polenta")->interruttore());
    clicca(riga("Sopressa e polenta")->stella());
    // The two taps follow each other with no wait between them, so the condition asks for both
    // results together.
    ASSERT_TRUE(attendi([&] {
        RigaProdotto* r = riga("Sopressa e polenta");
        return r->interruttore()->isChecked() && r->stella()->toolTip() == "Metti nei preferiti";
    }));

    // A redraw that changes neither category nor search (a resize within the
    // tablet form, a tap on the shown tile) keeps the running watches.
    finestra->resize(1100, 700);
    clicca(tile("Antipasti"));
    // The watches are counted after this wait, so that work set off by the resize or the tap has
    // had time to show.
    attendiDatabase();
    EXPECT_EQ(osservazioni().size(), 2);
    for (const QPointer<WatchHandle>& g : guardie) EXPECT_FALSE(g.isNull());
    // Neither star nor switch opened the card.
    EXPECT_EQ(nav().voci(), 1);
}

TEST_F(ListinoScreenTest, AKindWithoutCategoriesSaysSoAndNewProductOpensNothing) {
    // The products go before the categories they point to. Ids 6 and 7 are the two Beverage
    // categories, and both deletions come before apri(), so the screen never sees them.
    eseguiSql(s().db(), QStringLiteral("DELETE FROM prodotti WHERE categoria_id IN (6, 7)"));
    eseguiSql(s().db(), QStringLiteral("DELETE FROM categorie WHERE tipo = 'BEVERAGE'"));
    apri();
    sceglitipo(1);
    ASSERT_TRUE(attendi([&] {
        return testoLabel("categorie_vuoto") == "Nessuna categoria Beverage: creane una.";
    }));
    EXPECT_TRUE(tiles().isEmpty());
    clicca(trovaTesto(schermo, "Nuovo prodotto"));
    EXPECT_EQ(avviso(), "Crea prima una categoria Beverage.");
    EXPECT_EQ(nav().voci(), 1);

    // The phone says the same, and its floating button does the same.
    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] {
        return testoLabel("categorie_vuoto") == "Nessuna categoria Beverage: creane una.";
    }));
    eliminaRimandati();
    // With no categories, only the chip that creates one is left in the strip.
    EXPECT_EQ(testiChips(), QStringList{"Categoria"});
    EXPECT_FALSE(trova(schermo, "Modifica categoria")->isVisible());
    // The message from the first tap has the same text, so it is taken away first; otherwise the
    // last check could pass on the old one.
    nav().avvisi()->nascondi();
    clicca(trova(schermo, "nuovo_prodotto"));
    EXPECT_EQ(avviso(), "Crea prima una categoria Beverage.");
}

// Follows one screen from wide to narrow and back. The category chosen on the tablet must show as
// the checked chip, and a chip tapped on the phone must still be the shown category on the tablet.
TEST_F(ListinoScreenTest, PhoneFormHasChipsNoSearchAndRoomUnderTheFloatingButton) {
    apri();
    clicca(tile("Primi"));
    ASSERT_TRUE(attendi([&] { return nomi().size() == 8; }));

    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] { return !chips().isEmpty(); }));
    eliminaRimandati();
    // On a phone the field is not just hidden, it does not exist, so its presence marks the tablet
    // form in the waits below.
    EXPECT_EQ(trova(schermo, "cerca"), nullptr);
    EXPECT_EQ(testiChips(), (QStringList{"Antipasti (4)", "Primi (8)", "Secondi (4)",
                                         "Contorni (2)", "Dolci (3)", "Categoria"}));
    EXPECT_TRUE(chips().at(1)->isChecked());
    EXPECT_FALSE(chips().at(0)->isChecked());
    EXPECT_FALSE(chips().last()->isChecked());
    for (const char* nome : {"Varianti obbligatorie", "Importa da Excel", "Modifica categoria"}) {
        auto* b = trova<BottoneIcona>(schermo, nome);
        ASSERT_NE(b, nullptr) << nome;
        EXPECT_TRUE(b->isVisible()) << nome;
        // These buttons show an icon and no words, so the tooltip has to carry the name.
        EXPECT_EQ(b->toolTip(), nome);
    }
    auto* galleggiante = trova(schermo, "nuovo_prodotto");
    ASSERT_NE(galleggiante, nullptr);
    EXPECT_TRUE(galleggiante->isVisible());
    EXPECT_EQ(galleggiante->geometry().bottom(), schermo->height() - 17);
    EXPECT_EQ(galleggiante->geometry().right(), schermo->width() - 17);
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(finestra.get(), "listino_400x800");

    // Scrolled to the end, the last row ends 96 px above the end of what
    // scrolls: clear of the floating button.
    ElencoListino* lista = elenco();
    ASSERT_NE(lista, nullptr);
    lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum());
    ASSERT_TRUE(attendi([&] { return riga("Risi e bisi") != nullptr; }));
    RigaProdotto* ultima = lista->righe().last();
    EXPECT_EQ(ultima->descrizione(), "Risi e bisi");
    // The space left in the scrolled content below the last row. A row at 500 that is 60 high
    // would need content 656 high.
    EXPECT_EQ(lista->widget()->height() - (ultima->y() + ultima->height()), 96);
    salvaSchermata(finestra.get(), "listino_fondo_400x800");

    // A message over the list's end gives it room, so the last row scrolls
    // clear of it; when it goes, no row in sight moves under a finger, and
    // the room goes once the list is scrolled away from its end.
    QScrollBar* scorre = lista->verticalScrollBar();
    // Gives the last row's height on screen, measured from the top of the visible part of the
    // list, or -1 if the row is not there. Geometry is settled first, so two readings can be
    // compared.
    const auto posto = [&] {
        assestaGeometria(finestra.get());
        RigaProdotto* r = riga("Risi e bisi");
        return r != nullptr ? r->mapTo(lista->viewport(), QPoint(0, 0)).y() : -1;
    };
    nav().avvisi()->mostra("Importati 3 prodotti.");
    assestaGeometria(finestra.get());
    // The end is read after the layout has made room for the message; a maximum taken earlier
    // would stop short of the new one.
    scorre->setValue(scorre->maximum());
    const int inFondo = posto();
    EXPECT_TRUE(controlliSottoAvviso(finestra.get()).isEmpty());
    salvaSchermata(finestra.get(), "listino_fondo_avviso_400x800");
    nav().avvisi()->nascondi();
    // Hiding the message must not shift the list, so the room stays for now although nothing
    // covers it.
    EXPECT_EQ(posto(), inFondo);
    // Leaving the end is what lets the room go. Geometry is settled at the top before returning,
    // and the last row is then looked up again, back at its usual 96 px.
    scorre->setValue(0);
    assestaGeometria(finestra.get());
    scorre->setValue(scorre->maximum());
    ultima = riga("Risi e bisi");
    ASSERT_NE(ultima, nullptr);
    EXPECT_EQ(lista->widget()->height() - (ultima->y() + ultima->height()), 96);

    // A tap on a chip shows that category.
    mostraInArea(trova<QScrollArea>(schermo, "striscia_categorie"), chips().at(4));
    clicca(chips().at(4));
    ASSERT_TRUE(attendi([&] { return schermo->categoriaMostrata() == 5; }));
    EXPECT_TRUE(chips().at(4)->isChecked());
    ASSERT_TRUE(attendiNomi({"Tiramisù", "Sbrisolona", "Panna cotta"}));

    // A search typed on the tablet survives the switch of form both ways.
    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "cerca") != nullptr; }));
    trova<QLineEdit>(schermo, "cerca")->setText("panna");
    ASSERT_TRUE(attendiNomi({"Panna cotta"}));
    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] { return !chips().isEmpty(); }));
    ASSERT_TRUE(attendiNomi({"Panna cotta"}));
    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "cerca") != nullptr; }));
    // Clears away what the previous form left behind, so that the field read next belongs to the
    // current one.
    eliminaRimandati();
    EXPECT_EQ(trova<QLineEdit>(schermo, "cerca")->text(), "panna");
    EXPECT_EQ(schermo->categoriaMostrata(), 5);
}

// Keeps apart two values of the screen: categoriaScelta() is what the user tapped,
// categoriaMostrata() what is on display. A deletion made elsewhere changes the second and leaves
// the first; a deletion from the card, tested further down, clears the choice.
TEST_F(ListinoScreenTest, TheShownCategoryFallsBackToTheFirstWithoutForgettingTheChoice) {
    apri();
    const qint64 id = await(listino->salvaCategoria(
        {.descrizione = QStringLiteral("Pizze"), .tipo = QStringLiteral("FOOD")}));
    ASSERT_TRUE(attendi([&] { return tile("Pizze") != nullptr; }));
    clicca(tile("Pizze"));
    ASSERT_TRUE(attendi([&] { return testoLabel("nome_categoria") == "Pizze"; }));
    // Deleted elsewhere: the first is shown, the choice stays.
    await(listino->eliminaCategoria(id));
    ASSERT_TRUE(attendi([&] { return testoLabel("nome_categoria") == "Antipasti"; }));
    EXPECT_EQ(schermo->categoriaScelta(), id);
    EXPECT_TRUE(tile("Antipasti")->selezionata());
    ASSERT_TRUE(attendi([&] { return nomi().size() == 4; }));
}

// ---- The category card

TEST_F(ListinoScreenTest, CategoryCardSavesNewAndExistingCategoriesAsTheRowsShow) {
    // One trip through the card. The cases run in order on the same screen and database, so each
    // starts from what the earlier ones saved.
    struct Caso {
        const char* nome;
        // Opens the card from the screen.
        std::function<void()> apri;
        // What the user does in the card before "Salva".
        std::function<void(QWidget*)> compila;
        // The category saved.
        const char* descrizione;
        // An invalid QVariant in the second place stands for a NULL printer.
        QVariantList attesi;  // tipo, stampante_id, giro_default, attivo, stampa_comanda
        // The category shown after the save, which differs from the saved one when that has moved
        // to the other kind.
        const char* mostrata;
    };
    const auto nuova = [this] { clicca(trovaTesto(schermo, "Nuova categoria")); };
    // Returns the action instead of doing it, since the tiles do not exist yet when the table is
    // built. The name is captured by value because the parameter is gone by the time the action
    // runs.
    const auto modifica = [this](const char* nome) {
        return [this, nome] {
            // The list may still be on its way after the previous save.
            ASSERT_TRUE(attendi([&] { return tile(nome) != nullptr; })) << nome;
            clicca(tile(nome)->modifica());
        };
    };
    const auto campoNome = [](QWidget* scheda) {
        return trova<QLineEdit>(scheda, "Nome categoria *");
    };
    const Caso casi[] = {
        // A new one: printing on, no printer, course 1, active; the name trimmed.
        {"nuova",
         nuova,
         [&](QWidget* scheda) {
             // A new card differs from a stored one in three ways checked here: the name has the
             // focus, there is no delete button, and the title says so.
             EXPECT_TRUE(campoNome(scheda)->hasFocus());
             EXPECT_EQ(trovaTesto(scheda, "Elimina"), nullptr);
             EXPECT_NE(trovaTesto(scheda, "Nuova categoria"), nullptr);
             EXPECT_EQ(trova<QComboBox>(scheda, "stampante")->currentText(), "Nessuna stampante");
             EXPECT_EQ(trova<Segmenti>(scheda, "uscita")->selezionato(), 0);
             EXPECT_EQ(trova<Segmenti>(scheda, "tipologia")->selezionato(), 0);
             campoNome(scheda)->setText("  Pizze ");
         },
         "Pizze",
         {"FOOD", QVariant(), 1, 1, 1},
         "Pizze"},
        // Printing off hides the printer choice and keeps the stored printer.
        {"senza stampa",
         modifica("Primi"),
         [&](QWidget* scheda) {
             EXPECT_NE(trovaTesto(scheda, "Modifica categoria"), nullptr);
             auto* stampante = trova<QComboBox>(scheda, "stampante");
             EXPECT_EQ(stampante->currentText(), "Cucina (127.0.0.1)");
             auto* riga = trova<RigaInterruttore>(scheda, "Stampa in comanda");
             EXPECT_EQ(riga->riga(),
                       "I prodotti escono sulla stampante qui sotto quando si invia la comanda");
             // The tap turns printing off. The explanation below the switch must change with it,
             // so it is read before and after.
             clicca(riga);
             EXPECT_FALSE(riga->acceso());
             EXPECT_FALSE(stampante->isVisible());
             EXPECT_EQ(riga->riga(),
                       "I prodotti non escono in cucina né al bar (es. l'acqua "
                       "che porta il cameriere)");
             // Segments count from 0 and courses from 1, so segment 3 is saved as course 4.
             clicca(trova<Segmenti>(scheda, "uscita")->segmento(3));
             clicca(trova(scheda, "Attiva"));
         },
         "Primi",
         {"FOOD", 1, 4, 0, 0},
         "Primi"},
        // Another printer and the kind switched to Beverage.
        {"altra stampante",
         modifica("Secondi"),
         [&](QWidget* scheda) {
             auto* stampante = trova<QComboBox>(scheda, "stampante");
             // Three entries are "Nessuna stampante" and the two printers. They are waited for
             // because the index set next must already exist.
             ASSERT_TRUE(attendi([&] { return stampante->count() == 3; }));
             stampante->setCurrentIndex(2);
             // Qt emits activated() only when the user picks an entry, not on setCurrentIndex(),
             // so the test sends it to stand for the user's choice.
             Q_EMIT stampante->activated(2);
             clicca(trova<Segmenti>(scheda, "tipologia")->segmento(1));
         },
         "Secondi",
         {"BEVERAGE", 2, 3, 1, 1},
         "Antipasti"},
        // "Nessuna stampante" clears the printer.
        {"nessuna stampante",
         modifica("Contorni"),
         [&](QWidget* scheda) {
             auto* stampante = trova<QComboBox>(scheda, "stampante");
             ASSERT_TRUE(attendi([&] { return stampante->count() == 3; }));
             stampante->setCurrentIndex(0);
             Q_EMIT stampante->activated(0);
         },
         "Contorni",
         {"FOOD", QVariant(), 3, 1, 1},
         "Contorni"},
    };
    apri();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.apri();
        ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
        QWidget* s = scheda();
        c.compila(s);
        clicca(trovaTesto(s, "Salva"));
        // The card closes once the save is done, so the row can be read after this. The pointer to
        // the card is not used again.
        ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
        const SqlRow r = rigaSql(
            QStringLiteral("SELECT tipo, stampante_id, giro_default, attivo, stampa_comanda, "
                           "ordine FROM categorie WHERE descrizione = ?"),
            {QString::fromUtf8(c.descrizione)});
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(r.value("tipo").toString(), c.attesi[0].toString());
        // NULL is compared on its own, because toLongLong() would turn it into 0 and hide the
        // difference from a stored 0.
        EXPECT_EQ(isSqlNull(r.value("stampante_id")), c.attesi[1].isNull());
        if (!c.attesi[1].isNull()) {
            EXPECT_EQ(r.value("stampante_id").toLongLong(), c.attesi[1].toLongLong());
        }
        EXPECT_EQ(r.value("giro_default").toLongLong(), c.attesi[2].toLongLong());
        EXPECT_EQ(r.value("attivo").toLongLong(), c.attesi[3].toLongLong());
        EXPECT_EQ(r.value("stampa_comanda").toLongLong(), c.attesi[4].toLongLong());
        // The saved category is the shown one (a category moved to the other
        // kind leaves the list: the first is shown).
        ASSERT_TRUE(attendi([&] { return testoLabel("nome_categoria") == c.mostrata; }));
    }
    // The new category went after the five Food categories of the first data.
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT ordine FROM categorie WHERE descrizione = 'Pizze'"))
                  .value("ordine")
                  .toLongLong(),
              6);
}

TEST_F(ListinoScreenTest, CategoryCardChecksTheNameAndStartsFromTheScreensKind) {
    apri();
    sceglitipo(1);
    ASSERT_TRUE(attendi([&] { return tile("Vini") != nullptr; }));
    clicca(trovaTesto(schermo, "Nuova categoria"));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    QWidget* s = scheda();
    // Opened from the Beverage side, so the card starts on segment 1 and not on Food.
    EXPECT_EQ(trova<Segmenti>(s, "tipologia")->selezionato(), 1);
    EXPECT_TRUE(trova<RigaInterruttore>(s, "Stampa in comanda")->acceso());
    EXPECT_TRUE(trova<RigaInterruttore>(s, "Attiva")->acceso());
    salvaSchermata(finestra.get(), "scheda_categoria_1280x720");
    // Counted before the attempt, so that the refused save can be shown to have added nothing.
    const qint64 prima = conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie"));
    trova<QLineEdit>(s, "Nome categoria *")->setText("   ");
    clicca(trovaTesto(s, "Salva"));
    EXPECT_NE(trovaTesto(s, "Obbligatorio"), nullptr);
    attendiDatabase();
    // The same card is still open, with the message in it. The check follows the database wait, so
    // a late close or a late write would be noticed.
    EXPECT_EQ(scheda(), s);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie")), prima);
    trova<QLineEdit>(s, "Nome categoria *")->setText("Amari");
    clicca(trovaTesto(s, "Salva"));
    ASSERT_TRUE(attendi([&] { return tile("Amari") != nullptr; }));
    EXPECT_TRUE(tile("Amari")->selezionata());
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT tipo, ordine FROM categorie WHERE descrizione = "
                                     "'Amari'"))
                  .value("tipo")
                  .toString(),
              "BEVERAGE");
}

TEST_F(ListinoScreenTest, CategoryCardKeepsAStoredInactivePrinterAndAKindOfItsOwn) {
    // Switched off before the screen opens: category 6 still points to printer 2, but the card
    // will not offer it.
    eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET attivo = 0 WHERE id = 2"));
    apri();
    sceglitipo(1);
    ASSERT_TRUE(attendi([&] { return tile("Bevande") != nullptr; }));
    clicca(tile("Bevande")->modifica());
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    auto* stampante = trova<QComboBox>(scheda(), "stampante");
    ASSERT_TRUE(attendi([&] { return stampante->count() == 2; }));
    EXPECT_EQ(stampante->itemText(0), "Nessuna stampante");
    EXPECT_EQ(stampante->itemText(1), "Cucina (127.0.0.1)");
    // The stored printer is not in the list, so no entry is selected. Index 0 would read as
    // "Nessuna stampante", a choice the user has not made.
    EXPECT_EQ(stampante->currentIndex(), -1);
    // Changes the course only, so the save below is a real one and the printer has to come through
    // it untouched.
    clicca(trova<Segmenti>(scheda(), "uscita")->segmento(2));
    clicca(trovaTesto(scheda(), "Salva"));
    ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
    SqlRow r =
        rigaSql(QStringLiteral("SELECT stampante_id, giro_default FROM categorie WHERE id = 6"));
    EXPECT_EQ(r.value("stampante_id").toLongLong(), 2);
    EXPECT_EQ(r.value("giro_default").toLongLong(), 3);

    // A kind other than Food and Beverage shows "Food" and is saved back
    // unchanged unless a segment is tapped.
    eseguiSql(s().db(), QStringLiteral("UPDATE categorie SET tipo = 'SERVIZI' WHERE id = 6"));
    Categoria servizi;
    for (const Categoria& c : await(listino->tutteLeCategorie())) {
        if (c.id == 6) servizi = c;
    }
    // Also catches the case where id 6 was not found, since the category would then still have its
    // default values.
    ASSERT_EQ(servizi.tipo, "SERVIZI");
    // Opened by calling the function and not from a tile, so that its answer can be read: the id
    // of the saved category.
    const QFuture<std::optional<qint64>> risposta =
        apriSchedaCategoria(nav(), *listino, servizi, servizi.tipo);
    ASSERT_NE(scheda(), nullptr);
    EXPECT_EQ(trova<Segmenti>(scheda(), "tipologia")->selezionato(), 0);
    clicca(trovaTesto(scheda(), "Salva"));
    ASSERT_TRUE(attendiFuturo(risposta));
    EXPECT_EQ(risposta.result(), 6);
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT tipo FROM categorie WHERE id = 6")).value("tipo"),
              "SERVIZI");
}

// Covers the ways a card can end without a normal save: a refused deletion, Escape, a tap outside,
// and a deletion that succeeds. After a dismissal, both the stored row and the screen's choice
// must be as before.
TEST_F(ListinoScreenTest, CategoryCardDeletesOrShowsTheRefusalAndDismissalAnswersNothing) {
    apri();
    clicca(tile("Primi"));
    ASSERT_TRUE(attendi([&] { return schermo->categoriaScelta() == 2; }));

    // A category with products: the refusal in red inside the card, which stays.
    clicca(trovaTesto(schermo, "Modifica categoria"));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendi([&] {
        auto* e = trova<QLabel>(scheda(), "errore_scheda");
        return e != nullptr && e->isVisible() &&
               e->text() == "La categoria contiene 8 prodotti: spostali o eliminali prima.";
    }));
    EXPECT_EQ(trova<QLabel>(scheda(), "errore_scheda")->palette().color(QPalette::WindowText),
              colori::errore());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie WHERE id = 2")), 1);
    // Changes afterwards keep the refusal shown; Escape answers nothing.
    clicca(trova(scheda(), "Attiva"));
    EXPECT_TRUE(trova<QLabel>(scheda(), "errore_scheda")->isVisible());
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
    // Waits before reading, so that a write sent by mistake on dismissal would have arrived.
    attendiDatabase();
    EXPECT_EQ(schermo->categoriaScelta(), 2);
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT attivo FROM categorie WHERE id = 2")).value("attivo"),
              1);

    // A tap on the veil answers nothing too.
    clicca(trovaTesto(schermo, "Modifica categoria"));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    // A point in the corner of the window, outside the card.
    cliccaFinestra(finestra.get(), QPoint(5, 5));
    ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
    EXPECT_EQ(schermo->categoriaScelta(), 2);

    // An empty category goes; the card answers -1 and the first is shown.
    const qint64 id = await(listino->salvaCategoria(
        {.descrizione = QStringLiteral("Pizze"), .tipo = QStringLiteral("FOOD")}));
    ASSERT_TRUE(attendi([&] { return tile("Pizze") != nullptr; }));
    clicca(tile("Pizze"));
    ASSERT_TRUE(attendi([&] { return schermo->categoriaScelta() == id; }));
    clicca(tile("Pizze")->modifica());
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
    ASSERT_TRUE(attendi([&] { return tile("Pizze") == nullptr; }));
    // Deleted from the card, the category is also dropped as the choice, so what is shown is the
    // first one, id 1.
    EXPECT_FALSE(schermo->categoriaScelta().has_value());
    EXPECT_EQ(schermo->categoriaMostrata(), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie WHERE id = ?"), {id}), 0);
}

TEST_F(ListinoScreenTest, CategoryCardOnAPhone) {
    // Resized before the screen opens, so it starts in the phone form instead of changing to it.
    finestra->resize(400, 800);
    apri();
    clicca(trova(schermo, "Modifica categoria"));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    QWidget* s = scheda();
    auto* stampante = trova<QComboBox>(s, "stampante");
    // Waits for both printers to load, so that the sizes are measured on the filled card.
    ASSERT_TRUE(attendi([&] { return stampante->count() == 3; }));
    EXPECT_TRUE(bersagliPiccoli(s).isEmpty());
    // The card fits the window's width.
    EXPECT_LE(s->window()->width(), 400);
    // The width of the window alone would not reveal a card that runs past its right side, so the
    // card's right edge is mapped to window coordinates.
    EXPECT_LE(s->mapTo(s->window(), QPoint(s->width(), 0)).x(), 400);
    salvaSchermata(finestra.get(), "scheda_categoria_400x800");
}

// Only a new category's name takes the keyboard: opening a stored one to look
// at it or switch it off raises no on-screen keyboard.
TEST_F(ListinoScreenTest, OnlyANewCategoryFocusesItsName) {
    apri();
    for (const bool nuova : {false, true}) {
        SCOPED_TRACE(nuova);
        // The count of open entries grows by one with the card and returns to this value when it
        // closes, which keeps the two rounds apart.
        const int voci = nav().voci();
        clicca(nuova ? trovaTesto(schermo, "Nuova categoria")
                     : trovaTesto(schermo, "Modifica categoria"));
        ASSERT_TRUE(attendi([&] { return nav().voci() == voci + 1 && scheda() != nullptr; }));
        // The focus is read after this wait, so that a field which takes it late, once its data
        // has loaded, is seen too.
        attendiDatabase();
        // May be null when nothing has the focus. The cast then gives null as well and the second
        // half of the condition is not evaluated.
        QWidget* fuoco = QApplication::focusWidget();
        const bool nelNome =
            qobject_cast<QLineEdit*>(fuoco) != nullptr && scheda()->isAncestorOf(fuoco);
        EXPECT_EQ(nelNome, nuova);
        premi(finestra.get(), Qt::Key_Escape);
        ASSERT_TRUE(attendi([&] { return nav().voci() == voci; }));
        eliminaRimandati();
    }
}
