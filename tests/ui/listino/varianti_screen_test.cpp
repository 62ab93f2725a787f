/*
 * Checks the text and price rules for choices as plain function calls, then drives the list page,
 * the card that edits a choice and the product picker through a window, reading the tables with
 * SQL to see what was stored. The fixture opens the page; its helpers look the widgets up afresh
 * at each call, so a test taps, waits with attendi until a lookup gives the expected state, and
 * goes on. The page must be open before tiles are asked for, and a card before its rows are.
 */
#include "screens/listino/varianti_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include "listino/prova_listino.h"
#include "screens/listino/scheda_scelta.h"
#include "ui/campo_modulo.h"
#include "ui/colori_kit.h"
#include "ui/interruttore.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Sets just the id, which the selection sets refer to, and the description, which the summary
// prints; the other fields keep their defaults.
Prodotto prodotto(qint64 id, const QString& nome) {
    Prodotto p;
    p.id = id;
    p.descrizione = nome;
    return p;
}

}  // namespace

TEST(RegoleVarianti, TileTextsSummaryAndSupplementChecks) {
    OpzioneScelta classico;
    classico.descrizione = "classico";
    OpzioneScelta integrale;
    integrale.descrizione = "integrale";
    // Prices are whole cents: 100 is printed as +1,00 and 123450 as +1.234,50, while the first
    // option, left without a price, gets no suffix at all.
    integrale.prezzoCent = 100;
    OpzioneScelta grande;
    grande.descrizione = "doppio";
    grande.prezzoCent = 123450;
    EXPECT_EQ(listino::testoOpzioni({classico, integrale, grande}),
              "classico · integrale +1,00 · doppio +1.234,50");
    EXPECT_EQ(listino::testoProdotti(0), "nessun prodotto");
    EXPECT_EQ(listino::testoProdotti(1), "1 prodotto");
    EXPECT_EQ(listino::testoProdotti(3), "3 prodotti");

    Categoria secondi;
    secondi.id = 3;
    QList<std::pair<Prodotto, Categoria>> elenco;
    const QStringList nomi{"Tagliata", "Filetto", "Costata", "Fiorentina", "Arrosto", "Brasato"};
    // Ids start at 1 in the order of the names, so id 3 is Costata. All the products share one
    // category.
    for (int i = 0; i < nomi.size(); ++i) elenco.append({prodotto(i + 1, nomi[i]), secondi});
    struct Caso {
        QSet<qint64> scelti;
        const char* riassunto;
    };
    // The names follow the order of the list, not of the set: {3, 1} gives Tagliata before
    // Costata. Four selected products are all named; with five, three are named and the rest
    // counted. In the last case 99 is unknown and does not count, so five remain and 5 - 3 gives
    // "altri 2".
    const Caso casi[] = {
        {{}, ""},
        // An inactive product (not in the list) is never named.
        {{99}, ""},
        {{3, 1}, "Tagliata, Costata"},
        {{1, 2, 3, 4}, "Tagliata, Filetto, Costata, Fiorentina"},
        {{1, 2, 3, 4, 5, 99}, "Tagliata, Filetto, Costata e altri 2"},
    };
    for (const Caso& c : casi) EXPECT_EQ(listino::riassuntoProdotti(elenco, c.scelti), c.riassunto);

    using Righe = QList<std::pair<QString, QString>>;
    // An empty result means accepted. A blank supplement is allowed, spaces around the number are
    // ignored and a single decimal digit is enough.
    EXPECT_EQ(listino::controllaSupplementi(Righe{{"Media", ""}, {"Al sangue", " 1,5 "}}), "");
    EXPECT_EQ(listino::controllaSupplementi(Righe{{"Media", "1.234,50"}}), "");
    // Both rows are wrong and the first one is reported. Its name is a lone space, which is
    // trimmed, hence the empty quotes.
    EXPECT_EQ(listino::controllaSupplementi(Righe{{" ", "abc"}, {"Ben cotta", "-1"}}),
              "Supplemento non valido per \"\".");
    // The valid first row is passed over, and the name is quoted without its surrounding spaces.
    EXPECT_EQ(listino::controllaSupplementi(Righe{{"Media", "2"}, {" Ben cotta ", "-1"}}),
              "Supplemento non valido per \"Ben cotta\".");
    // The printers' limit: at it a supplement is taken, above it refused.
    EXPECT_EQ(listino::controllaSupplementi(Righe{{"Media", "9.999.999,99"}}), "");
    // One cent above the accepted amount. The text is a well-formed number, so it gets the message
    // about the limit and not the one for unreadable input.
    EXPECT_EQ(listino::controllaSupplementi(Righe{{"Media", "2"}, {"Al sangue", "10.000.000"}}),
              "Supplemento troppo alto per \"Al sangue\": al massimo 9.999.999,99 \u20AC.");
}

namespace {

class VariantiTest : public ProvaListino {
protected:
    // An empty widget goes in first, so the screen is the second entry of the navigator and
    // closing it leaves one. The checks are EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    VariantiScreen* apriPagina() {
        pagina(new QWidget);
        pagina_ = new VariantiScreen({*listino, nav()});
        nav().push(pagina_);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] { return trova(pagina_, "area_varianti")->isVisible(); }));
        return pagina_;
    }
    // findChildren follows the object tree, not the screen, so the tiles are sorted by y to make
    // index 0 the topmost. y() is relative to the parent, which makes the order meaningful among
    // tiles of the same container. Needs pagina_ to be set.
    QList<QAbstractButton*> tiles() const {
        QList<QAbstractButton*> out;
        for (auto* t : pagina_->findChildren<QAbstractButton*>("tile_scelta"))
            if (t->isVisibleTo(pagina_)) out << t;
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return out;
    }
    // A missing label gives an empty string, so a comparison with an expected text fails with a
    // readable message instead of dereferencing null.
    QString testoIn(QWidget* w, const char* nome) const {
        auto* l = trova<QLabel>(w, nome);
        return l != nullptr ? l->text() : QString();
    }
    // Searches only the entry on top of the navigator and gives null when no card is found there,
    // which attendiScheda and attendiChiusa build on. Dereferencing the result is valid only while
    // a card is open.
    SchedaScelta* scheda() const {
        return qobject_cast<SchedaScelta*>(trova(nav().inCima(), "scheda_scelta"));
    }
    // Option fields are recognised by the start of their label, because the label goes on with the
    // row's number, as in "Opzione 3". Hidden rows are left out. The tests use the same index
    // here, in supplementi() and in togli() for one row, so the three must list the rows in the
    // same order.
    QList<QLineEdit*> campiOpzione() const {
        QList<QLineEdit*> out;
        for (auto* c : trova(scheda(), "opzioni")->findChildren<CampoModulo*>()) {
            if (c->isVisibleTo(scheda()) && c->etichetta().startsWith("Opzione")) out << c->riga();
        }
        return out;
    }
    QList<QLineEdit*> supplementi() const {
        QList<QLineEdit*> out;
        for (auto* c : trova(scheda(), "opzioni")->findChildren<CampoModulo*>()) {
            if (c->isVisibleTo(scheda()) && c->etichetta() == "Supplemento") out << c->riga();
        }
        return out;
    }
    // The removal buttons are told apart by their tooltip; changing that text in the card empties
    // this list and makes the indexing in the tests invalid.
    QList<QAbstractButton*> togli() const {
        QList<QAbstractButton*> out;
        for (auto* b : trova(scheda(), "opzioni")->findChildren<QAbstractButton*>()) {
            if (b->isVisibleTo(scheda()) && b->toolTip() == "Togli opzione") out << b;
        }
        return out;
    }
    bool attendiScheda() {
        return attendi([&] { return scheda() != nullptr && scheda()->isVisible(); });
    }
    bool attendiChiusa() {
        return attendi([&] { return scheda() == nullptr; });
    }
    // A tap on something of the card's form, scrolled into sight first.
    void tocca(QWidget* w) {
        // A failed ASSERT leaves this helper only: the calling test carries on with its next line.
        ASSERT_NE(w, nullptr);
        mostraInArea(trova<QScrollArea>(scheda(), "area_modulo"), w);
        clicca(w);
    }
    // Reads the table directly, past the repository and the widgets. Sorting by ordine makes the
    // index in the result the option's position in the choice.
    QList<SqlRow> opzioni(qint64 scelta) {
        return await(s().db().run([scelta](Conn& c) {
            return c.select(QStringLiteral("SELECT * FROM scelte_opzioni WHERE scelta_id = ? "
                                           "ORDER BY ordine"),
                            {scelta});
        }));
    }

    VariantiScreen* pagina_ = nullptr;
};

}  // namespace

// The choices are saved while the page is already open and nothing reloads it by hand, so the
// tiles can appear only if the page follows changes to the data.
TEST_F(VariantiTest, ThePageShowsEachChoiceAndFollowsTheList) {
    apriPagina();
    EXPECT_TRUE(tiles().isEmpty());
    EXPECT_NE(trovaTesto(pagina_, "Nessuna variante: creane una con \"Nuova variante\"."), nullptr);
    salvaSchermata(finestra.get(), "varianti_vuota_1280x720");

    // Two inactive products (18 and 19) linked to a switched-off choice.
    eseguiSql(s().db(), QStringLiteral("UPDATE prodotti SET attivo = 0 WHERE id IN (18, 19)"));
    // The first argument ends up in the attivo column, the last number of an option is its price
    // in cents, and the closing list holds the ids of the linked products.
    await(listino->salvaScelta(true, "Cottura", std::nullopt,
                               {{"Al sangue", std::nullopt, 0}, {"Ben cotta", std::nullopt, 0}},
                               {15, 16, 17}));
    await(listino->salvaScelta(false, "Impasto", std::nullopt,
                               {{"Classico", std::nullopt, 0}, {"Integrale", std::nullopt, 100}},
                               {18, 19}));
    await(listino->salvaScelta(true, "Contorno", std::nullopt, {{"Patate", std::nullopt, 0}}, {}));
    ASSERT_TRUE(attendi([&] { return tiles().size() == 3; }));
    // These are plain pointers kept across the resize below and used again for the tap on t[1], so
    // the tiles must not be rebuilt in between.
    const auto t = tiles();
    EXPECT_EQ(testoIn(t[0], "domanda"), "Cottura");
    EXPECT_EQ(trova(t[0], "spenta"), nullptr);
    EXPECT_EQ(testoIn(t[0], "conteggio"), "3 prodotti");
    EXPECT_EQ(testoIn(t[1], "opzioni"), "Classico · Integrale +1,00");
    EXPECT_NE(trova(t[1], "spenta"), nullptr);
    // The tile counts links, inactive products included: 18 and 19 are both switched off and still
    // give 2.
    EXPECT_EQ(testoIn(t[1], "conteggio"), "2 prodotti");
    EXPECT_EQ(testoIn(t[2], "conteggio"), "nessun prodotto");
    EXPECT_TRUE(trova(pagina_, "nuova_variante") != nullptr);
    salvaSchermata(finestra.get(), "varianti_1280x720");
    finestra->resize(400, 800);
    attendiDatabase();
    EXPECT_TRUE(bersagliPiccoli(pagina_).isEmpty());
    salvaSchermata(finestra.get(), "varianti_400x800");

    // The switched-off choice's card: its two inactive products are not named
    // but are saved again.
    clicca(t[1]);
    ASSERT_TRUE(attendiScheda());
    // The card can be visible before it is ready, so the test also waits for the summary label and
    // for "Scegli" to be enabled before reading or saving anything.
    ASSERT_TRUE(attendi([&] {
        return trova(scheda(), "riassunto_prodotti") != nullptr &&
               trovaTesto(scheda(), "Scegli")->isEnabled();
    }));
    EXPECT_EQ(testoIn(scheda(), "riassunto_prodotti"), "Nessuno: la variante non verrà chiesta.");
    EXPECT_FALSE(trova<RigaInterruttore>(scheda(), "Attiva")->acceso());
    // A price of 0 is shown as a blank field and 100 cents as "1,00", without the plus sign that
    // the tile puts in front.
    EXPECT_EQ(supplementi()[0]->text(), "");
    EXPECT_EQ(supplementi()[1]->text(), "1,00");
    clicca(trovaTesto(scheda(), "Salva"));
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM prodotti_scelte ps JOIN scelte s ON s.id = "
                    "ps.scelta_id WHERE s.descrizione = 'Impasto'"),
              2);
    EXPECT_EQ(conta("SELECT attivo AS n FROM scelte WHERE descrizione = 'Impasto'"), 0);
    // Escape closes the page as shown, the focus nowhere on it.
    if (QWidget* fuoco = QApplication::focusWidget()) fuoco->clearFocus();
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return nav().voci() == 1; }));
}

// Follows one new card from its two starting rows through a series of refused saves to a good one,
// checking each time what reached the database.
TEST_F(VariantiTest, ANewChoiceDropsBlankRowsAndReadsItsSupplements) {
    apriPagina();
    clicca(trova(pagina_, "nuova_variante"));
    ASSERT_TRUE(attendiScheda());
    EXPECT_NE(trovaTesto(scheda(), "Nuova variante"), nullptr);
    EXPECT_EQ(trovaTesto(scheda(), "Elimina"), nullptr);
    ASSERT_EQ(campiOpzione().size(), 2);
    EXPECT_TRUE(togli()[0]->isEnabled());
    tocca(togli()[1]);
    ASSERT_TRUE(attendi([&] { return campiOpzione().size() == 1; }));
    // The last remaining row cannot be removed, so a card always keeps at least one option field.
    EXPECT_FALSE(togli()[0]->isEnabled());
    for (int i = 0; i < 2; ++i) clicca(trovaTesto(scheda(), "Aggiungi opzione"));
    ASSERT_EQ(campiOpzione().size(), 3);
    // Renumbered after the removal.
    EXPECT_NE(trova<QLineEdit>(scheda(), "Opzione 3"), nullptr);
    salvaSchermata(finestra.get(), "scheda_scelta_1280x720");

    trova<QLineEdit>(scheda(), "Domanda")->setText("Cottura");
    // Three kinds of row are prepared: a complete one, one with a supplement but no name, and one
    // whose name has spaces to be trimmed.
    campiOpzione()[0]->setText("Al sangue");
    supplementi()[0]->setText("1,5");
    supplementi()[1]->setText("abc");
    campiOpzione()[2]->setText(" Ben cotta ");
    supplementi()[2]->setText("1.234,50");

    // The card's own check and the repository's refusals stay on the card.
    struct Caso {
        std::function<void()> prepara;
        const char* errore;
    };
    // The cases run in order on the same form and each starts from what the previous one left.
    // When the last blanks the question, the duplicate names of the third are still there, which
    // shows that the question is checked before them.
    const Caso casi[] = {
        {[] {}, "Supplemento non valido per \"\"."},
        {[&] { supplementi()[1]->setText("-1"); }, "Supplemento non valido per \"\"."},
        {[&] {
             // The supplement is cleared first, or its error would be reported instead. The name
             // then equals "Al sangue" once spaces and case are ignored, and counts as a
             // duplicate.
             supplementi()[1]->setText("");
             campiOpzione()[1]->setText(" al SANGUE ");
         },
         "Ci sono due opzioni con lo stesso nome."},
        {[&] { trova<QLineEdit>(scheda(), "Domanda")->setText("  "); },
         "Scrivi il nome della variante (es. Cottura)."},
    };
    for (const Caso& c : casi) {
        c.prepara();
        clicca(trovaTesto(scheda(), "Salva"));
        ASSERT_TRUE(attendi([&] { return scheda()->errore() == c.errore; }))
            << scheda()->errore().toStdString();
        // No refusal may leave a choice behind, not even a partly written one.
        EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM scelte"), 0);
    }
    salvaSchermata(finestra.get(), "scheda_scelta_errore_1280x720");
    trova<QLineEdit>(scheda(), "Domanda")->setText("Cottura");
    // With its supplement already cleared, a row with a blank name is dropped silently; the same
    // row with a supplement was refused above. Three rows therefore give two options, numbered 0
    // and 1 without a gap, with "1,5" stored as 150 and "1.234,50" as 123450.
    campiOpzione()[1]->setText("   ");
    clicca(trovaTesto(scheda(), "Salva"));
    ASSERT_TRUE(attendiChiusa());
    const qint64 id = conta("SELECT id AS n FROM scelte WHERE descrizione = 'Cottura'");
    const QList<SqlRow> o = opzioni(id);
    ASSERT_EQ(o.size(), 2);
    EXPECT_EQ(o[0].value("descrizione").toString(), "Al sangue");
    EXPECT_EQ(o[0].value("prezzo_cent").toLongLong(), 150);
    EXPECT_EQ(o[0].value("ordine").toLongLong(), 0);
    EXPECT_EQ(o[1].value("descrizione").toString(), "Ben cotta");
    EXPECT_EQ(o[1].value("prezzo_cent").toLongLong(), 123450);
    EXPECT_EQ(o[1].value("ordine").toLongLong(), 1);
    ASSERT_TRUE(attendi([&] { return tiles().size() == 1; }));
}

// First removes the middle option through the card and compares row ids, then deletes the whole
// choice and checks that an existing order row is left alone.
TEST_F(VariantiTest, EditingKeepsTheKeysOfTheOptionsLeftAndDeletingKeepsTheOrders) {
    const qint64 id = await(listino->salvaScelta(true, "Cottura", std::nullopt,
                                                 {{"Al sangue", std::nullopt, 0},
                                                  {"Media", std::nullopt, 0},
                                                  {"Ben cotta", std::nullopt, 0}},
                                                 {15}));
    // Taken before the edit, since the ids stored now are what the saved rows are compared with.
    const QList<SqlRow> prima = opzioni(id);
    apriPagina();
    ASSERT_TRUE(attendi([&] { return tiles().size() == 1; }));
    clicca(tiles()[0]);
    ASSERT_TRUE(attendiScheda());
    EXPECT_NE(trovaTesto(scheda(), "Modifica variante"), nullptr);
    ASSERT_EQ(togli().size(), 3);
    // A tap through the window, on a form that scrolls (by a few pixels).
    EXPECT_GT(trova<QScrollArea>(scheda(), "area_modulo")->verticalScrollBar()->maximum(), 0);
    tocca(togli()[1]);
    ASSERT_TRUE(attendi([&] { return campiOpzione().size() == 2; })) << campiOpzione().size();
    clicca(trovaTesto(scheda(), "Salva"));
    ASSERT_TRUE(attendiChiusa());
    const QList<SqlRow> dopo = opzioni(id);
    ASSERT_EQ(dopo.size(), 2);
    // Surviving options must be updated in place: inserting them again would give new ids. "Ben
    // cotta" keeps the id it had as prima[2], while its ordine drops from 2 to 1 to close the gap.
    EXPECT_EQ(dopo[0].value("id"), prima[0].value("id"));
    EXPECT_EQ(dopo[1].value("id"), prima[2].value("id"));
    EXPECT_EQ(dopo[1].value("ordine").toLongLong(), 1);

    // An order row that carried an option keeps its text after the delete.
    NuovoProdotto nuovo;
    nuovo.comandaId = await(s().repo().apriComanda(2, 1));
    nuovo.prodotto = await(listino->info(15)).prodotto;
    nuovo.giro = 1;
    // "Media" was removed by the edit above, so the option carried by the order is one of the two
    // that are left.
    OpzioneScelta media = await(listino->scelteDelProdotto(15)).first().opzioni.first();
    nuovo.opzioni = {media};
    await(s().repo().aggiungiProdotto(nuovo));
    const QString sql =
        QStringLiteral("SELECT * FROM comanda_righe WHERE comanda_id = %1").arg(nuovo.comandaId);
    // The whole row is kept, so a change in any column shows up in the later comparison. The check
    // that it is not empty matters, because two failed reads would also compare equal.
    const SqlRow rigaPrima = rigaSql(sql);
    ASSERT_FALSE(rigaPrima.isEmpty());
    ASSERT_TRUE(attendi([&] { return tiles().size() == 1; }));
    clicca(tiles()[0]);
    ASSERT_TRUE(attendiScheda());
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(inCima(), "Eliminare \"Cottura\"?") != nullptr; }));
    EXPECT_NE(trovaTesto(inCima(),
                         "I prodotti non la chiederanno più. Le comande già fatte "
                         "restano come sono."),
              nullptr);
    clicca(trovaTesto(inCima(), "Annulla"));
    // Cancelling must bring the card itself back on top. scheda() is tested for null first, as the
    // lookup may fail while the dialog is closing.
    ASSERT_TRUE(
        attendi([&] { return scheda() != nullptr && inCima() == Sovrapposizione::di(scheda()); }));
    EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM scelte"), 1);
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(inCima(), "Eliminare \"Cottura\"?") != nullptr; }));
    // Card and dialog both have an "Elimina" button. Searching from inCima() finds the dialog's,
    // which confirms; the one searched from scheda() just asks the question.
    clicca(trovaTesto(inCima(), "Elimina"));
    ASSERT_TRUE(attendiChiusa());
    // Deleting a choice must also remove its options and its links to products, leaving no orphan
    // rows in either table.
    EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM scelte"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM scelte_opzioni"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM prodotti_scelte"), 0);
    EXPECT_EQ(rigaSql(sql), rigaPrima);
    ASSERT_TRUE(attendi([&] { return tiles().isEmpty(); }));
}

// Walks a group through unchecked, partial and checked, looks at how the boxes are painted, then
// leaves the picker once with "Annulla" and once with "Fatto".
TEST_F(VariantiTest, ThePickerHasThreeStatesAndHandsBackItsSetOnlyOnFatto) {
    apriPagina();
    clicca(trova(pagina_, "nuova_variante"));
    ASSERT_TRUE(attendiScheda());
    // The pointer is used again to reopen the picker further down, which works because the card
    // stays open beneath it the whole time.
    auto* scegli = trovaTesto(scheda(), "Scegli");
    ASSERT_TRUE(attendi([&] { return scegli->isEnabled(); }));
    clicca(scegli);
    SceltaProdotti* picker = nullptr;
    ASSERT_TRUE(attendi([&] {
        picker = qobject_cast<SceltaProdotti*>(trova(nav().inCima(), "scelta_prodotti"));
        return picker != nullptr;
    }));
    QTreeWidget* albero = picker->albero();
    QTreeWidgetItem* primo = albero->topLevelItem(0);
    ASSERT_GE(primo->childCount(), 2);
    EXPECT_EQ(primo->checkState(0), Qt::Unchecked);
    picker->tocca(primo->child(0));
    EXPECT_EQ(primo->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(primo->child(0)->checkState(0), Qt::Checked);
    // A tap on a partly checked group completes it, and only a tap on a full one clears it.
    picker->tocca(primo);
    EXPECT_EQ(primo->checkState(0), Qt::Checked);
    // Only the products are in the set: the group line adds no entry of its own.
    EXPECT_EQ(picker->scelti().size(), primo->childCount());
    picker->tocca(primo);
    EXPECT_EQ(primo->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(picker->scelti().isEmpty());
    // Leaves the second product taken and the first free, so that both kinds of box can be sampled
    // below.
    picker->tocca(primo->child(1));
    attendiDatabase();
    EXPECT_EQ(albero->height(), 520);
    // Boxes a finger can aim at: a taken line's box is filled in the accent
    // across 28 pixels, a free one's is white inside.
    {
        // visualItemRect gives viewport coordinates, so the viewport is what gets grabbed. Using
        // them as image pixels holds at a device pixel ratio of 1.
        const QImage img = albero->viewport()->grab().toImage();
        const QRect preso = albero->visualItemRect(primo->child(1));
        const QRect libero = albero->visualItemRect(primo->child(0));
        const QColor accento = QColor::fromRgba(C.petrolio);
        // The box begins 4 pixels into the line and is 28 wide, so its middle is at x + 14. The
        // samples lie 2 pixels inside each side: x + 2, x + 26 and 12 above and below the middle.
        const int x = preso.left() + 4;
        // QRect::center() rounds down: a line covering rows 0 to 39 gives 19, and the added 1
        // makes it 20.
        const int y = preso.center().y() + 1;
        for (const QPoint punto : {QPoint(x + 2, y), QPoint(x + 26, y), QPoint(x + 14, y - 12),
                                   QPoint(x + 14, y + 12)}) {
            EXPECT_EQ(img.pixelColor(punto), accento) << punto.x() << "," << punto.y();
        }
        // 18 is the 4 pixel offset plus half of the 28 pixel box, the middle of the free one.
        EXPECT_EQ(img.pixelColor(libero.left() + 18, libero.center().y()), colori::bianco());
    }
    salvaSchermata(finestra.get(), "scelta_prodotti_1280x720");
    // "Annulla": the card's set is untouched.
    clicca(trovaTesto(picker, "Annulla"));
    ASSERT_TRUE(attendi([&] { return inCima() == Sovrapposizione::di(scheda()); }));
    EXPECT_TRUE(scheda()->prodotti().isEmpty());

    // The first picker is gone, so the lookup below must fetch the new one before the pointer is
    // used again.
    clicca(scegli);
    ASSERT_TRUE(attendi([&] {
        picker = qobject_cast<SceltaProdotti*>(trova(nav().inCima(), "scelta_prodotti"));
        return picker != nullptr;
    }));
    finestra->resize(400, 800);
    attendiDatabase();
    // The cancelled pick was discarded, so the group starts unchecked and one tap takes all its
    // products. Their number is also part of the button's text, which is why n is read before
    // looking for "Fatto".
    picker->tocca(picker->albero()->topLevelItem(0));
    const qsizetype n = picker->scelti().size();
    auto* fatto = trovaTesto(picker, QStringLiteral("Fatto · %1").arg(n));
    ASSERT_NE(fatto, nullptr);
    EXPECT_EQ(picker->albero()->height(), 520);
    salvaSchermata(finestra.get(), "scelta_prodotti_400x800");
    clicca(fatto);
    ASSERT_TRUE(attendi([&] { return inCima() == Sovrapposizione::di(scheda()); }));
    EXPECT_EQ(scheda()->prodotti().size(), n);
    EXPECT_NE(testoIn(scheda(), "riassunto_prodotti"), "Nessuno: la variante non verrà chiesta.");
}

TEST_F(VariantiTest, TheColumnTakesThePageWidthUpToItsMaximumAtBothSizes) {
    await(listino->salvaScelta(true, "Cottura", std::nullopt,
                               {{"Al sangue", std::nullopt, 0}, {"Ben cotta", std::nullopt, 0}},
                               {15}));
    apriPagina();
    ASSERT_TRUE(attendi([&] { return tiles().size() == 1; }));
    struct Caso {
        QSize finestra;
        int colonna;
    };
    // 16 pixels each side on a phone; at most 760 on a tablet.
    for (const Caso c : {Caso{{1280, 720}, 760}, Caso{{400, 800}, 368}}) {
        SCOPED_TRACE(c.colonna);
        finestra->resize(c.finestra);
        attendiDatabase();
        QWidget* spiega = trova(pagina_, "spiegazione");
        ASSERT_NE(spiega, nullptr);
        EXPECT_EQ(spiega->width(), c.colonna);
        EXPECT_EQ(tiles()[0]->width(), c.colonna);
        // Centred.
        const int sinistra = spiega->mapTo(pagina_, QPoint()).x();
        // The space on the right is what is left of the page after the left margin and the column:
        // on a page 400 wide, 400 - 16 - 368 = 16. One pixel of tolerance covers an odd remainder.
        EXPECT_NEAR(sinistra, pagina_->width() - sinistra - c.colonna, 1);
    }
}

TEST_F(VariantiTest, AStoredChoiceOpensWithoutTheKeyboardAndARefusalIsScrolledIntoSight) {
    await(listino->salvaScelta(true, "Cottura", std::nullopt,
                               {{"Al sangue", std::nullopt, 0}, {"Ben cotta", std::nullopt, 0}},
                               {15}));
    finestra->resize(400, 800);
    apriPagina();
    ASSERT_TRUE(attendi([&] { return tiles().size() == 1; }));
    clicca(tiles()[0]);
    ASSERT_TRUE(attendiScheda());
    attendiDatabase();
    QWidget* fuoco = QApplication::focusWidget();
    // gtest evaluates the streamed text only when the check fails, and it can fail only with a
    // focused widget, so fuoco is not null there.
    EXPECT_FALSE(fuoco != nullptr && qobject_cast<QLineEdit*>(fuoco) != nullptr)
        << fuoco->objectName().toStdString();

    // Enough options that the error line lies under the fold, the form at its top.
    for (int i = 0; i < 8; ++i) tocca(trovaTesto(scheda(), "Aggiungi opzione"));
    supplementi()[0]->setText("abc");
    auto* area = trova<QScrollArea>(scheda(), "area_modulo");
    attendiDatabase();
    // If the form did not scroll, the error line would be in sight anyway and the check below
    // would prove nothing.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    // Tapping "Aggiungi opzione" scrolled the form down, so it is put back at the top for the save
    // to start from there.
    area->verticalScrollBar()->setValue(0);
    clicca(trovaTesto(scheda(), "Salva"));
    // Checked without waiting: the card's own check of the supplements must set the error during
    // the tap itself.
    ASSERT_EQ(scheda()->errore(), "Supplemento non valido per \"Al sangue\".");
    QWidget* errore = trova(scheda(), "errore");
    EXPECT_TRUE(attendi([&] {
        // Brings the error line into viewport coordinates. contains() asks for the whole
        // rectangle, so a line cut by the edge does not pass, and attendi leaves time for the
        // scrolling.
        const QRect dove(errore->mapTo(area->viewport(), QPoint()), errore->size());
        return area->viewport()->rect().contains(dove);
    }));
    salvaSchermata(finestra.get(), "scheda_scelta_errore_400x800");
}

// The smallest refused supplement shows whole in its field, cursor at its
// end as after typing, and the refusal says it is too high.
TEST_F(VariantiTest, ASupplementAboveTheLimitShowsWholeAndIsRefusedAsTooHigh) {
    apriPagina();
    // Both sizes use the same page but a new card, so nothing typed in the first pass is left for
    // the second.
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        attendiDatabase();
        clicca(trova(pagina_, "nuova_variante"));
        ASSERT_TRUE(attendiScheda());
        trova<QLineEdit>(scheda(), "Domanda")->setText("Cottura");
        campiOpzione()[0]->setText("Al sangue");
        QLineEdit* campo = supplementi()[0];
        tocca(campo);
        campo->setFocus();
        campo->setText("10.000.000,00");
        // Moves the cursor to the end without selecting. A field too narrow for the text would
        // scroll to follow it and push the first digits out of sight.
        campo->end(false);
        attendiDatabase();
        // The first digit is still under the text's first pixel.
        const int inizio = campo->textMargins().left() + campo->contentsMargins().left() +
                           campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
        // Position 0 under the left edge means that the text has not scrolled.
        EXPECT_EQ(campo->cursorPositionAt(QPoint(inizio, campo->height() / 2)), 0);
        clicca(trovaTesto(scheda(), "Salva"));
        ASSERT_TRUE(attendi([&] { return !scheda()->errore().isEmpty(); }));
        EXPECT_EQ(scheda()->errore(),
                  "Supplemento troppo alto per \"Al sangue\": al massimo 9.999.999,99 \u20AC.");
        EXPECT_EQ(conta("SELECT COUNT(*) AS n FROM scelte"), 0);
        salvaSchermata(finestra.get(),
                       QStringLiteral("scheda_scelta_limite_%1").arg(misura.width()));
        // Closes the card without saving. The wait after it is needed, or the next pass could find
        // the old card and fill in that one.
        Sovrapposizione::chiudiDi(scheda());
        ASSERT_TRUE(attendiChiusa());
    }
}
