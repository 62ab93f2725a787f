/*
 * Drives the product list of the order page through the real page and database helpers of the
 * ProvaComanda fixture, first in its tablet form (tiles, search field, variations panel), then in
 * its phone form (rows with a "+" button). A test typically opens an order in the repository,
 * shows the page with apri, acts with clicks and keys, and waits for the outcome, because lists,
 * badges and checks arrive asynchronously. The small helpers read the shown state back from the
 * widgets, so the same name checks serve both forms. After telefono() a test must wait for the
 * phone list before it reads widgets, and must fetch them again.
 */
#include "screens/comanda/listino.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "comanda/prova_comanda.h"
#include "harness/schermo.h"
#include "screens/comanda/prodotti_listino.h"
#include "screens/comanda/variazioni.h"
#include "ui/barra_avvisi.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/sovrapposizioni.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The catalogue of the order page over the first data: favourites 1, 5, 6,
// 13, 19, 22, 23, 24; categories 1–7 (7 "Vini", wines 1000–1006).
class ListinoTest : public ProvaComanda {
protected:
    // Asked of the page at each call and not kept: after telefono() it can be null or still the
    // tablet one for a while, which is why the phone tests wait on both conditions.
    Listino* listino() const { return schermo->listino(); }
    // The names in display order. The tablet has a grid whose tiles carry the name as their text;
    // on the phone griglia() is null, and the rows give the name as their accessible name.
    QStringList nomi() const {
        QStringList n;
        if (listino()->griglia() != nullptr) {
            for (ProdottoTile* t : listino()->griglia()->tiles()) n << t->text();
        } else {
            for (ProdottoRiga* r : listino()->elenco()->righe()) n << r->accessibleName();
        }
        return n;
    }
    // Waits until the shown list is these names.
    bool mostra(const QStringList& attesi) {
        // The names are read afresh at each attempt and compared in order, so the right products
        // in another order don't match.
        return attendi([&] { return nomi() == attesi; });
    }
    // Finds a chip by its exact text, null when there is none. The category must therefore be
    // written just as the chip shows it.
    Chip* chip(const QString& nome) const {
        for (Chip* c : listino()->chips()) {
            if (c->text() == nome) return c;
        }
        return nullptr;
    }
    // A list and not a single name, so that a test catches two chips highlighted at once as well
    // as none.
    QStringList evidenziate() const {
        QStringList n;
        for (Chip* c : listino()->chips()) {
            if (c->isChecked()) n << c->text();
        }
        return n;
    }
    // For the tablet only, since griglia() is null on the phone. Returns null while the product's
    // category is not listed yet, which a test can wait on.
    ProdottoTile* tileProdotto(qint64 id) const {
        for (ProdottoTile* t : listino()->griglia()->tiles()) {
            if (t->prodotto().prodotto.id == id) return t;
        }
        return nullptr;
    }
    // Replaces the text as a user would: select all plus one Backspace clears the old search in a
    // single change, then each character typed is a change of its own. On an empty field the
    // Backspace changes nothing, which the watch counts further down rely on.
    void cerca(const QString& testo) {
        QLineEdit* campo = listino()->campoCerca();
        clicca(campo);
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Backspace);
        QTest::keyClicks(campo, testo);
        QCoreApplication::processEvents();
    }
    // Holds a press on the widget until its long press fires, then lets go.
    void tieni(QWidget* w, QPoint dove) {
        // A failed ASSERT here returns from this helper alone, not from the calling test, so
        // callers go on to check for the opened card themselves.
        auto* pressione = w->findChild<PressioneLunga*>();
        ASSERT_NE(pressione, nullptr);
        // Shortens the hold so that the long press fires almost at once.
        pressione->setDurata(1);
        // The spy has to be connected before the press, or a long press that fires quickly would
        // be missed.
        QSignalSpy lunga(pressione, &PressioneLunga::lunga);
        QTest::mousePress(w, Qt::LeftButton, {}, dove);
        ASSERT_TRUE(attendi([&] { return lunga.count() == 1; }));
        // Released only after the long press has fired: this is the release that must not count as
        // a click on the product.
        QTest::mouseRelease(w, Qt::LeftButton, {}, dove);
        QCoreApplication::processEvents();
    }
    // Null whenever something other than a sheet is on top, such as the page itself, so it tells
    // both that a card opened and which one.
    FoglioInferiore* scheda() const { return qobject_cast<FoglioInferiore*>(nav().inCima()); }

    // Order matters, as the lists are compared whole. Caffè must stay last: the phone tests take
    // the last row to be Caffè.
    const QStringList preferiti{"Antipasto della casa",
                                "Bigoli al ragù d'anatra",
                                "Risotto all'Amarone",
                                "Baccalà alla vicentina",
                                "Tiramisù",
                                "Acqua naturale 0,75",
                                "Acqua frizzante 0,75",
                                "Caffè"};
};

}  // namespace

TEST_F(ListinoTest, ChipsAndSearchesChooseTheProductsAndTheHighlight) {
    const qint64 id = await(repo->apriComanda(2, 2));
    apri(id);
    ASSERT_TRUE(mostra(preferiti));
    EXPECT_EQ(evidenziate(), QStringList{"Preferiti"});
    QStringList etichette;
    for (Chip* c : listino()->chips()) etichette << c->text();
    EXPECT_EQ(etichette, (QStringList{"Preferiti", "Antipasti", "Primi", "Secondi", "Contorni",
                                      "Dolci", "Bevande", "Vini"}));
    EXPECT_FALSE(listino()->griglia()->voceLibera()->isHidden());
    EXPECT_EQ(listino()->campoCerca()->placeholderText(), "Cerca piatto o vino");
    EXPECT_EQ(listino()->campoCerca()->parentWidget()->height(), 52);

    clicca(chip("Vini"));
    EXPECT_EQ(schermo->categoriaScelta(), 7);
    ASSERT_TRUE(mostra({"Amarone della Valpolicella Classico", "Valpolicella Ripasso Superiore",
                        "Soave Classico", "Lugana", "Custoza",
                        "Valdobbiadene Prosecco Sup. Extra Dry", "Bardolino Chiaretto"}));
    EXPECT_EQ(evidenziate(), QStringList{"Vini"});
    // Both price texts.
    EXPECT_EQ(testoPrezzo(tileProdotto(1000)->prodotto()), "65,00 €");
    // A wine also sold by the glass shows both prices and drops the euro sign; one sold by the
    // bottle alone keeps it, as "65,00 €" above.
    EXPECT_EQ(testoPrezzo(tileProdotto(1002)->prodotto()), "24,00 · calice 5,00");

    // A search lists every category's matches and highlights no chip; an
    // inactive product is not among them.
    await(s().listino().impostaAttivo(2, false));
    cerca(QStringLiteral("bacc"));
    EXPECT_EQ(schermo->cerca(), "bacc");
    ASSERT_TRUE(mostra({"Baccalà mantecato", "Baccalà alla vicentina"}));
    EXPECT_TRUE(evidenziate().isEmpty());
    cerca(QStringLiteral("sopr"));
    // Waits for the message and not for an empty list: the list is also empty before its first
    // load, when this message stays hidden.
    ASSERT_TRUE(attendi([&] { return trova(listino(), "nessun_prodotto")->isVisible(); }));
    EXPECT_TRUE(nomi().isEmpty());
    EXPECT_TRUE(listino()->griglia()->voceLibera()->isHidden());

    // A chip empties the search, the field included.
    clicca(chip("Dolci"));
    // The page's search and the field's text are held apart, so both are checked; clearing one
    // alone would leave them disagreeing.
    EXPECT_EQ(schermo->cerca(), "");
    EXPECT_EQ(listino()->campoCerca()->text(), "");
    ASSERT_TRUE(mostra({"Tiramisù", "Sbrisolona", "Panna cotta"}));
    EXPECT_EQ(evidenziate(), QStringList{"Dolci"});
    EXPECT_FALSE(listino()->griglia()->voceLibera()->isHidden());

    // Spaces list as no search, and highlight nothing.
    clicca(chip("Preferiti"));
    cerca(QStringLiteral("   "));
    ASSERT_TRUE(mostra(preferiti));
    EXPECT_TRUE(evidenziate().isEmpty());
}

// Sets up every row before the page opens, so the first badges must come from the stored order.
// The three rows of product 1001, two bottles and a glass, give "3": selling by the glass doesn't
// split the count.
TEST_F(ListinoTest, BadgesCountTopLevelRowsOfEachProduct) {
    const qint64 id = await(repo->apriComanda(2, 2));
    NuovoProdotto bottiglia;
    bottiglia.comandaId = id;
    bottiglia.prodotto = prodotto(1001);
    bottiglia.giro = 1;
    const qint64 bottiglie = await(repo->aggiungiProdotto(bottiglia));
    await(repo->aggiungiProdotto(bottiglia));
    NuovoProdotto calice = bottiglia;
    calice.calice = true;
    calice.prezzoCalice = 600;
    await(repo->aggiungiProdotto(calice));
    const qint64 lugana = aggiungi(id, 1003, 1);
    // The 0.5 is a change and not the new quantity: the row starts at 1 and the badge reads "1,5",
    // with a decimal comma.
    await(repo->cambiaQuantita(lugana, 0.5));
    // A variation hangs under its bottle as a child row; were children counted, the badge of 1001
    // would read more than 3.
    await(repo->alternaVariazione(bottiglie, variazione(QStringLiteral("senza formaggio"), 0)));
    // One of the bottles is marked as sent, and it still counts in the badge.
    inviata(bottiglie, "20:00");
    await(repo->aggiungiVoceLibera(id, QStringLiteral("Soave Classico"), 100, 1));
    apri(id);
    clicca(chip("Vini"));
    // The tile is null until the wines are listed, and the checks below use it without testing it
    // again.
    ASSERT_TRUE(attendi([&] { return tileProdotto(1001) != nullptr; }));
    EXPECT_EQ(tileProdotto(1001)->badge(), "3");
    EXPECT_EQ(tileProdotto(1003)->badge(), "1,5");
    // A free item of the same name is no product.
    EXPECT_EQ(tileProdotto(1002)->badge(), "");

    // An order emission redraws the badges by themselves.
    aggiungi(id, 1002, 1);
    ASSERT_TRUE(attendi([&] { return tileProdotto(1002)->badge() == "1"; }));
}

// The name never runs into the quantity badge: between the rightmost ink of
// the name beside the badge and the badge's left edge there is always air.
TEST_F(ListinoTest, TheNameOfATileKeepsClearOfItsBadge) {
    // Declared outside the loop so that it outlives the tiles, which are built on its address.
    AzioniProdotto azioni;
    struct Caso {
        const char* nome;
        double quantita;
    };
    // Different ways to crowd the badge: a long name that wraps, narrow letters that can fill a
    // line almost to its end, a two-digit badge, and a single word with no space to break at
    // beside a decimal quantity.
    const Caso casi[] = {
        {"Tagliata di manzo ai ferri con rucola e grana", 2},
        {"ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii", 2},
        {"Bigoli al ragù d'anatra della casa", 12},
        {"Pizzamargheritaconbufalaebasilicofresco", 1.5},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ProdottoTile tile(&azioni);
        // A fixed size, because the pixel rows read below (24, and 10 to 38) only make sense for
        // this layout.
        tile.resize(190, 112);
        ProdottoListino p;
        p.prodotto.id = 1;
        p.prodotto.descrizione = QString::fromUtf8(c.nome);
        p.prodotto.prezzoCent = 1200;
        tile.imposta(p, c.quantita);
        // In RGB32 each pixel reads back as fully opaque, so it can be compared directly with the
        // badge's colour constant.
        const QImage img = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // At any other ratio the image would have more pixels than the widget has units, and the
        // rows and the 6 pixel gap would measure something else.
        ASSERT_EQ(img.devicePixelRatio(), 1.0);
        int sinistraBadge = -1;
        // Walks along row 24 from the left and stops at the first pixel of exactly the badge's
        // colour, taken as its left edge; it stays -1 if no badge was drawn.
        for (int x = 0; x < img.width() && sinistraBadge < 0; ++x) {
            if (img.pixel(x, 24) == colori::kQuantita) sinistraBadge = x;
        }
        ASSERT_GT(sinistraBadge, 0);
        int inchiostro = -1;
        // Looks for the rightmost dark pixel in the rows beside the badge. The last two columns
        // before it are left out, so that its softened edge isn't taken for text. With the badge
        // at 150, columns 0 to 147 are read: ink at 144 leaves 6 and passes, ink at 145 leaves 5
        // and fails.
        for (int y = 10; y <= 38; ++y) {
            for (int x = 0; x < sinistraBadge - 2; ++x) {
                if (qGray(img.pixel(x, y)) < 160) inchiostro = std::max(inchiostro, x);
            }
        }
        // Needed for the next check to mean anything: with no ink found the value stays -1, and
        // the gap would look wide enough.
        ASSERT_GT(inchiostro, 0);
        EXPECT_GE(sinistraBadge - inchiostro, 6);
    }
}

TEST_F(ListinoTest, OnlyTheFreeItemTileBeforeTheFirstList) {
    const qint64 id = await(repo->apriComanda(2, 2));
    // Taken after the order is created, and released further down with set_value.
    auto via = fermaDatabase();
    schermo = crea(id);
    nav().push(schermo);
    // Lets the work already queued run, so that the checks see a settled page still without its
    // list and not one that had no chance to draw.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(listino()->griglia()->tiles().isEmpty());
    EXPECT_FALSE(listino()->griglia()->voceLibera()->isHidden());
    // An empty list that hasn't loaded is not a search without matches, so the message must not
    // flash up here.
    EXPECT_FALSE(trova(listino(), "nessun_prodotto")->isVisible());
    // Once released, the favourites arrive with no further action, which shows that the grid was
    // empty just for want of the data.
    via->set_value();
    ASSERT_TRUE(mostra(preferiti));
}

TEST_F(ListinoTest, CoursesToggleAndRedrawsMakeNoNewProductWatch) {
    const qint64 id = await(repo->apriComanda(2, 2));
    const qint64 riga = aggiungi(id, 1, 1);
    apri(id);
    ASSERT_TRUE(mostra(preferiti));
    // The counter only grows, so the later figures are totals: 1 for the first list, 2 after
    // "Primi", 3 after "r", then 6 after the three letters of "isi".
    EXPECT_EQ(listino()->osservazioniProdotti(), 1);

    auto* due = trova<QAbstractButton>(listino(), "Uscita 2");
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(trova(listino(), "Uscita 4"), nullptr);
    clicca(due);
    EXPECT_EQ(schermo->uscitaScelta(), 2);
    EXPECT_TRUE(due->isChecked());
    clicca(trova(listino(), "Uscita 3"));
    EXPECT_EQ(schermo->uscitaScelta(), 3);
    EXPECT_FALSE(due->isChecked());
    // A second tap on the chosen course clears it, leaving no course and not a default one;
    // choosing another, as above, moves the check instead.
    clicca(trova(listino(), "Uscita 3"));
    EXPECT_EQ(schermo->uscitaScelta(), std::nullopt);

    // A selection, a course and an order emission redraw without a query.
    tocca(riga);
    aggiungi(id, 5, 2);
    // Waits until the new row is on the account panel, so the emission has surely been handled
    // before the watches are counted; otherwise an unchanged count would prove nothing.
    ASSERT_TRUE(attendi([&] { return pannello()->tiles().size() == 2; }));
    EXPECT_EQ(listino()->osservazioniProdotti(), 1);

    // A new category or search: a new watch each.
    clicca(chip("Primi"));
    EXPECT_EQ(listino()->osservazioniProdotti(), 2);
    cerca(QStringLiteral("r"));
    EXPECT_EQ(listino()->osservazioniProdotti(), 3);
    QTest::keyClicks(listino()->campoCerca(), QStringLiteral("isi"));
    EXPECT_EQ(listino()->osservazioniProdotti(), 6);
    ASSERT_TRUE(mostra({"Risi e bisi"}));
    // A trailing space is the same search.
    QTest::keyClicks(listino()->campoCerca(), QStringLiteral(" "));
    EXPECT_EQ(listino()->osservazioniProdotti(), 6);
}

TEST_F(ListinoTest, VariationsToggleOnTheSelectedRowAndRefuseAPaidOne) {
    const qint64 id = await(repo->apriComanda(0, 2));
    const qint64 riga = aggiungi(id, 6, 2);
    apri(id);
    // This local hides the fixture's pannello(), used in the test above for the account panel:
    // here the name means the variations panel.
    PannelloVariazioni* pannello = listino()->variazioni();
    ASSERT_NE(pannello, nullptr);
    // Five variations and the free note, which comes last and is found by that position below.
    ASSERT_TRUE(attendi([&] { return pannello->chips().size() == 6; }));
    // No row selected: everything disabled and faded.
    EXPECT_EQ(pannello->titolo(), "Variazioni: tocca una riga del conto");
    for (Chip* c : pannello->chips()) {
        EXPECT_FALSE(c->isEnabled()) << c->text().toStdString();
        EXPECT_DOUBLE_EQ(c->opacita(), 0.45);
    }
    QStringList etichette;
    for (Chip* c : pannello->chips()) etichette << c->text();
    EXPECT_EQ(etichette, (QStringList{"senza formaggio", "porzione piccola", "+ tartufo 3,00",
                                      "senza glutine", "ben cotto", "Nota libera…"}));

    tocca(riga);
    EXPECT_EQ(pannello->titolo(), "Variazioni per Risotto all'Amarone");
    // Index 2 is "+ tartufo 3,00" in the order just checked. The pointer is used to the end of the
    // test, so the panel has to keep its chips across redraws and not build new ones.
    Chip* tartufo = pannello->chips().at(2);
    EXPECT_TRUE(tartufo->isEnabled());
    clicca(tartufo);
    ASSERT_TRUE(attendi([&] { return tartufo->isChecked(); }));
    // Read back from the repository, so that the check covers the stored child row and its price
    // (300 cents, the chip's 3,00) and not just the look of the chip.
    const ComandaVista dopoAggiunta = await(repo->caricaComanda(id));
    ASSERT_EQ(dopoAggiunta.righe.first().figli.size(), 1);
    EXPECT_EQ(dopoAggiunta.righe.first().figli.first().prezzoCent, 300);
    EXPECT_EQ(tile(riga)->testoDettagli(), "+ tartufo 3,00");
    // Applied look: the warm tint with brown text.
    EXPECT_EQ(tartufo->colori().testo, QColor::fromRgba(colori::kNuovo));
    // The note chip stays unchecked, as an applied variation is not a free note.
    EXPECT_FALSE(pannello->chips().last()->isChecked());
    salvaSchermata(schermo, "listino_tablet_variazioni");

    clicca(tartufo);
    ASSERT_TRUE(attendi([&] { return !tartufo->isChecked(); }));
    EXPECT_TRUE(await(repo->caricaComanda(id)).righe.first().figli.isEmpty());

    // Paid with a separate receipt: the removal is refused in the snack bar.
    clicca(tartufo);
    ASSERT_TRUE(attendi([&] { return tartufo->isChecked(); }));
    pagato(id, 1900);
    clicca(tartufo);
    ASSERT_TRUE(attendi([&] { return !nav().avvisi()->testo().isEmpty(); }));
    EXPECT_EQ(nav().avvisi()->testo(),
              "Questa variazione è già stata pagata con un conto separato: non si può togliere.");
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    // The child row is still stored: the refusal is more than a message and leaves the order as it
    // was.
    EXPECT_EQ(await(repo->caricaComanda(id)).righe.first().figli.size(), 1);
}

TEST_F(ListinoTest, PhoneArrangement) {
    const qint64 id = await(repo->apriComanda(4, 3));
    aggiungi(id, 1, 1);
    apri(id);
    // The phone has no search field: a search typed on the tablet goes.
    cerca(QStringLiteral("bacc"));
    telefono();
    EXPECT_EQ(schermo->cerca(), "");
    // Changing to the phone form takes time, and listino() may be null or still the tablet's
    // meanwhile; both must be ruled out before reading any widget.
    ASSERT_TRUE(attendi([&] { return listino() != nullptr && !listino()->tablet(); }));
    ASSERT_TRUE(mostra(preferiti));
    // The tablet's parts are null on the phone and not merely hidden, so code that reaches for
    // them has to check first.
    EXPECT_EQ(listino()->campoCerca(), nullptr);
    EXPECT_EQ(listino()->variazioni(), nullptr);
    EXPECT_EQ(listino()->griglia(), nullptr);
    EXPECT_EQ(trovaTesto(listino(), "Voce libera"), nullptr);
    // The "Uscita" caption is gone, yet the course buttons remain, found by name on the next line.
    EXPECT_EQ(trovaTesto(listino(), "Uscita"), nullptr);
    EXPECT_NE(trova(listino(), "Uscita 3"), nullptr);
    // The two arguments of apriComanda above return here: 4 as the covers and 3 in the title
    // "Tavolo 3".
    EXPECT_EQ(trova<QLabel>(listino(), "coperti_dalle")->text(), "4 coperti · dalle 20:30");
    EXPECT_EQ(trova<QLabel>(listino(), "titolo_listino")->text(), "Tavolo 3");
    ProdottoRiga* prima = listino()->elenco()->righe().first();
    EXPECT_GE(prima->height(), 60);
    EXPECT_EQ(prima->badge(), "1");
    EXPECT_EQ(prima->piu()->accessibleName(), "Aggiungi Antipasto della casa");
    EXPECT_EQ(prima->piu()->size(), QSize(48, 48));
    for (Chip* c : listino()->chips()) EXPECT_EQ(c->height(), 44);
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(schermo, "listino_telefono");

    // The header's back closes the page.
    clicca(trova(listino(), "Indietro"));
    EXPECT_FALSE(nav().contiene(schermo));
}

// A message over the phone list's end gives it room so its last row scrolls
// clear; when the message goes, the rows stay where the finger aims: a tap
// on Caffè's "+" adds Caffè, not the row that was above it.
TEST_F(ListinoTest, AMessageThatGoesMovesNoRowUnderTheFinger) {
    const qint64 id = await(repo->apriComanda(4, 3));
    apri(id);
    telefono();
    ASSERT_TRUE(attendi([&] { return listino() != nullptr && !listino()->tablet(); }));
    ASSERT_TRUE(mostra(preferiti));
    nav().avvisi()->mostra(QStringLiteral("Comanda inviata."));
    ElencoProdotti* elenco = listino()->elenco();
    // The layout must settle with the message already showing, as the extra room it adds is part
    // of the scroll bar's maximum; read earlier, the maximum would stop short of the true end.
    assestaGeometria(finestra.get());
    elenco->verticalScrollBar()->setValue(elenco->verticalScrollBar()->maximum());
    assestaGeometria(finestra.get());
    ProdottoRiga* caffe = elenco->righe().last();
    ASSERT_EQ(caffe->accessibleName(), "Caffè");
    EXPECT_TRUE(controlliSottoAvviso(finestra.get()).isEmpty());
    // Kept in window coordinates while the message still shows, as the place where the finger is
    // aiming.
    const QPoint piu = caffe->piu()->mapTo(finestra.get(), caffe->piu()->rect().center());
    nav().avvisi()->nascondi();
    assestaGeometria(finestra.get());
    EXPECT_EQ(caffe->piu()->mapTo(finestra.get(), caffe->piu()->rect().center()), piu);
    // Clicks a point of the window and not the button, so whichever row lies there gets the tap,
    // and a shifted list would add the wrong product.
    cliccaFinestra(finestra.get(), piu);
    ASSERT_TRUE(attendi([&] { return caffe->badge() == "1"; }));
    // The row just above, the one that a list sliding down would have brought under the finger.
    EXPECT_EQ(elenco->righe().at(elenco->righe().size() - 2)->badge(), "");
}

// A counter sale names no covers at either size: the phone's header says
// since when it is open, under "Banco".
TEST_F(ListinoTest, ACounterOrderNamesNoCovers) {
    const qint64 id = await(repo->apriComanda(0));
    aggiungi(id, 1, 1);
    apri(id);
    // Gathers each visible text or accessible name containing "copert", in any case, so that it
    // catches "coperti" as well as "Coperto". It reads schermo at each call and so serves both
    // sizes.
    const auto testiCoperti = [&] {
        assestaGeometria(schermo);
        QStringList trovati;
        for (const QWidget* w : schermo->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            const auto* l = qobject_cast<const QLabel*>(w);
            // A widget that isn't a label gives an empty first text, which matches nothing; its
            // accessible name is still looked at.
            for (const QString& t : {l != nullptr ? l->text() : QString(), w->accessibleName()}) {
                if (t.contains(QStringLiteral("copert"), Qt::CaseInsensitive)) trovati << t;
            }
        }
        return trovati;
    };
    EXPECT_EQ(trova<QLabel>(schermo, "titolo_conto")->text(), "Banco");
    EXPECT_EQ(testiCoperti(), QStringList());
    salvaSchermata(schermo, "comanda_banco_1280x720");

    telefono();
    ASSERT_TRUE(attendi([&] { return listino() != nullptr && !listino()->tablet(); }));
    ASSERT_TRUE(mostra(preferiti));
    EXPECT_EQ(trova<QLabel>(listino(), "titolo_listino")->text(), "Banco");
    // Without covers the separator goes too: "dalle 20:30" and not "· dalle 20:30".
    EXPECT_EQ(trova<QLabel>(listino(), "coperti_dalle")->text(), "dalle 20:30");
    EXPECT_EQ(testiCoperti(), QStringList());
    salvaSchermata(schermo, "comanda_banco_400x800");
}

TEST_F(ListinoTest, LongPressOpensTheDishCardAndTheReleaseAddsNothing) {
    ProdottoDaSalvare dati;
    dati.id = 1;
    dati.categoriaId = 1;
    dati.descrizione = QStringLiteral("Antipasto della casa");
    dati.ivaId = 1;
    dati.prezzoCent = 1200;
    // Saving replaces the product's data, so it has to stay a favourite or it would drop out of
    // the list awaited below. The same structure is reused for Caffè, which keeps this flag.
    dati.preferito = true;
    // A set has no order of its own, so the card itself must sort the allergens; the positions
    // compared below check that.
    dati.allergeni = QSet<qint64>{7, 1};
    dati.ingredienti = QStringLiteral("Sopressa, asiago, sottaceti");
    await(s().listino().salvaProdotto(dati));
    const qint64 id = await(repo->apriComanda(2, 2));
    apri(id);
    ASSERT_TRUE(mostra(preferiti));
    ProdottoTile* piatto = tileProdotto(1);
    // Connected before the press, so that a click sent on release would be counted.
    QSignalSpy aggiunte(piatto, &QAbstractButton::clicked);
    tieni(piatto, QPoint(20, 20));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    EXPECT_EQ(aggiunte.count(), 0);
    FoglioInferiore* foglio = scheda();
    EXPECT_EQ(trova<QLabel>(foglio, "nome_piatto")->text(), "Antipasto della casa");
    EXPECT_NE(trovaTesto(foglio, "ALLERGENI"), nullptr);
    EXPECT_NE(trovaTesto(foglio, "INGREDIENTI"), nullptr);
    QWidget* glutine = trovaTesto(foglio, "1 · Glutine");
    QWidget* latte = trovaTesto(foglio, "7 · Latte");
    ASSERT_TRUE(glutine != nullptr && latte != nullptr);
    EXPECT_EQ(glutine->toolTip(), "Cereali contenenti glutine");
    // Compares reading order in one number: the row weighs 10000 times the column, so x only
    // decides within a row. A label at (300, 0) gives 300 and comes before one at (0, 40), which
    // gives 400000.
    EXPECT_LT(glutine->x() + glutine->y() * 10000, latte->x() + latte->y() * 10000);
    EXPECT_EQ(trova<QLabel>(foglio, "ingredienti")->text(), "Sopressa, asiago, sottaceti");
    // With allergens and ingredients both filled in, the hint on where to enter them isn't created
    // at all.
    EXPECT_EQ(trova(foglio, "suggerimento"), nullptr);
    salvaSchermata(schermo, "scheda_piatto");
    premi(finestra.get(), Qt::Key_Escape);
    eliminaRimandati();
    EXPECT_EQ(nav().inCima(), schermo);

    // On the phone, a long press on a row; a product with nothing to say.
    dati.id = 24;
    dati.categoriaId = 6;
    dati.descrizione = QStringLiteral("Caffè");
    dati.prezzoCent = 150;
    dati.allergeni = QSet<qint64>{};
    // Ingredients made of spaces alone count as not given, so the card must show its fallback text
    // and not a blank line.
    dati.ingredienti = QStringLiteral("   ");
    await(s().listino().salvaProdotto(dati));
    telefono();
    ASSERT_TRUE(attendi([&] { return listino() != nullptr && !listino()->tablet(); }));
    ASSERT_TRUE(mostra(preferiti));
    ProdottoRiga* caffe = listino()->elenco()->righe().last();
    mostraInArea(listino()->elenco(), caffe);
    tieni(caffe, QPoint(40, 20));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    // Fetched again, since the earlier pointer belongs to the first card, closed with Escape.
    foglio = scheda();
    EXPECT_NE(trovaTesto(foglio, "Nessun allergene indicato."), nullptr);
    EXPECT_EQ(trova<QLabel>(foglio, "ingredienti")->text(), "Ingredienti non indicati.");
    ASSERT_NE(trova(foglio, "suggerimento"), nullptr);
    EXPECT_EQ(trova<QLabel>(foglio, "suggerimento")->text(),
              "Si inseriscono nel Listino, nella scheda del prodotto.");
    EXPECT_TRUE(trova<QLabel>(foglio, "suggerimento")->font().italic());
    salvaSchermata(schermo, "scheda_piatto_telefono");
}
