/*
 * Drives the bill page the way a cashier does, tapping tiles, keys and buttons, and reads back its
 * labels, its payment state and its calculated amounts. Orders are stored first; then `apri`
 * pushes the page and returns once `calcolo` has a value, so a test that checks the state before
 * that builds the screen itself. Changes made while the page is open go to the database, and the
 * tests wait for the page to pick them up. Amounts are integer cents in the data and
 * Italian-formatted euros on screen.
 */
#include "screens/conto/conto_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "conto/conto_fixture.h"
#include "screens/conto/pagamento.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/osservazione.h"
#include "ui/sovrapposizioni.h"
#include "ui/velo_occupato.h"
#include "ui/widgets.h"
#include "util/euro.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The one-argument `eseguiSql` declared here hides the free function of the same name that the
// fixture calls, so inside these tests a plain `eseguiSql(...)` takes just the SQL text.
class ContoScreenTest : public ContoFixture {
protected:
    // Waits for the statement to finish, so a page opened on the next line already reads the
    // changed rows.
    void eseguiSql(const QString& sql) {
        await(s().db().run([sql](Conn& c) { c.execute(sql); }));
    }
};

}  // namespace

// `apri` would wait for the data and miss the first state, so the page is built and pushed by
// hand.
TEST_F(ContoScreenTest, ShowsOnlyTheProgressIndicatorUntilTheRemainderAndAMethodArrived) {
    const qint64 id = ordine(2, {{"Acqua", 250}});
    schermo = new ContoScreen(id, servizi());
    nav().push(schermo);
    // Before the event loop delivered anything.
    EXPECT_NE(trova(schermo, "progresso"), nullptr);
    // The main button is absent at this point, not merely hidden: the bill's widgets are made once
    // there is something to collect.
    EXPECT_EQ(trova(schermo, "azione"), nullptr);
    ASSERT_TRUE(mostra(finestra.get()));
    ASSERT_TRUE(pronta());
    // The indicator stays in the widget tree after the data arrives and is only hidden, so the
    // lookup still finds it.
    EXPECT_FALSE(trova(schermo, "progresso")->isVisible());
    EXPECT_TRUE(azione()->isVisible());
}

// An order with an amount to pay is not enough for `calcolo` to have a value: without an active
// payment method the page goes on showing its progress indicator.
TEST_F(ContoScreenTest, WithoutAnActiveMethodItWaitsUntilOneIsSwitchedOn) {
    eseguiSql("UPDATE modalita_pagamento SET attivo = 0");
    const qint64 id = ordine(2, {{"Acqua", 250}});
    schermo = new ContoScreen(id, servizi());
    nav().push(schermo);
    ASSERT_TRUE(mostra(finestra.get()));
    // The database work and the pending events are let through first. Otherwise the checks below
    // could pass just because nothing had reached the page yet.
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_TRUE(trova(schermo, "progresso")->isVisible());
    EXPECT_FALSE(schermo->calcolo().has_value());
    EXPECT_EQ(trova(schermo, "azione"), nullptr);

    // Saved while the page is open, as an active method that is not the default. The page must
    // notice it by itself and choose it, since no other method is active.
    await(s().conto().salvaModalita(true, "Carta", 2, false, "ELETTRONICO"));
    ASSERT_TRUE(pronta());
    EXPECT_FALSE(trova(schermo, "progresso")->isVisible());
    EXPECT_EQ(schermo->incasso().modalitaScelta()->descrizione, "Carta");
}

TEST_F(ContoScreenTest, TheDefaultMethodIsChosenOnceEvenWhenNotFirst) {
    // Marked default, third in the list.
    await(s().conto().salvaModalita(true, "Buoni pasto", 3, true, "TICKET"));
    // The order is opened after the default was saved, so the first list the page receives already
    // holds it. That first list decides the choice.
    const qint64 id = ordine(2, {{"Acqua", 250}});
    apri(id);
    EXPECT_EQ(schermo->incasso().modalitaScelta()->descrizione, "Buoni pasto");
    EXPECT_TRUE(tessera("Buoni pasto")->isChecked());
    EXPECT_FALSE(tessera("Contanti")->isChecked());

    // A later list never moves it.
    await(s().conto().salvaModalita(true, "Carta", 2, true, "ELETTRONICO"));
    ASSERT_TRUE(attendi([&] { return tessera("Carta") != nullptr; }));
    // The check below expects no change, so the new list must have had time to arrive; without
    // these two lines it could pass too early.
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_EQ(schermo->incasso().modalitaScelta()->descrizione, "Buoni pasto");
}

TEST_F(ContoScreenTest, WithoutADefaultTheFirstMethodIsChosen) {
    eseguiSql("UPDATE modalita_pagamento SET predefinita = 0");
    // Position 9 sends Contanti to the end of the list. With no default left, the choice then
    // falls on Carta, now first, which shows that the list's order decides and not a fixed method.
    eseguiSql("UPDATE modalita_pagamento SET ordine = 9 WHERE descrizione = 'Contanti'");
    apri(ordine(2, {{"Acqua", 250}}));
    EXPECT_EQ(schermo->incasso().modalitaScelta()->descrizione, "Carta");
    // The grid keeps the list's order, two columns.
    const auto tessere = trova<conto::GrigliaPagamenti>(schermo, "griglia_pagamenti")->tessere();
    ASSERT_EQ(tessere.size(), 4);
    EXPECT_EQ(tessere[0]->modalita().descrizione, "Carta");
    EXPECT_EQ(tessere[3]->modalita().descrizione, "Contanti");
    // Tiles 0 and 1 share a row and 1 stands to the right of 0: the grid fills by rows, left to
    // right.
    EXPECT_EQ(tessere[0]->y(), tessere[1]->y());
    EXPECT_LT(tessere[0]->x(), tessere[1]->x());
    EXPECT_EQ(tessere[0]->height(), 76);
}

TEST_F(ContoScreenTest, TitlesOfATableAndOfACounterBill) {
    const qint64 tavolo = ordine(2, {{"Acqua", 250}}, 3);
    // The table's name is read back from the stored order, so the test does not depend on what
    // table 3 is called.
    const QString nome = await(s().repo().caricaComanda(tavolo)).tavolo->descrizione;
    apri(tavolo);
    EXPECT_EQ(testoDi("titolo_conto"), "Conto · Tavolo " + nome);
    // The first page is closed and cleared away before `apri` points `schermo` at the second one,
    // as the helpers look widgets up through that pointer.
    nav().chiudi(schermo);
    eliminaRimandati();

    apri(ordine(0, {{"Caffè", 120}}));
    EXPECT_EQ(testoDi("titolo_conto"), "Conto · Banco");
}

TEST_F(ContoScreenTest, HeaderLineAndModeLabelFollowAPrintedDocument) {
    // The covers are made free of charge, so the total is that of the rows alone: 10,00 + 20,00 +
    // 5,00 + 12,00 = 47,00.
    const qint64 id =
        ordineAlTavolo(4, {{"Primo", 1000}, {"Secondo", 2000}, {"Dolce", 500}, {"Vino", 1200}}, 3);
    apri(id);
    EXPECT_EQ(testoDi("riga_testata"), "4 coperti · 4 voci da pagare");
    EXPECT_EQ(testoDi("etichetta_modo"), "Totale");
    EXPECT_EQ(testoDi("importo_da_pagare"), "47,00 €");
    EXPECT_FALSE(trova(schermo, "banner")->isVisible());

    // Another cashier prints the wine alone: the page follows by itself.
    const ModalitaPagamento contanti{.id = 1, .descrizione = "Contanti", .tipoRt = "CONTANTI"};
    // `ids` holds the row ids in the order they were added, so `ids[3]` is the wine. Its 1200
    // cents come off the 4700, leaving 35,00 and three rows to pay.
    stampato({.comandaId = id,
              .coperti = 0,
              .pagamenti = {{contanti, 1200, 0}},
              .selezione = Selezione{{ids[3], 1.0}}});
    ASSERT_TRUE(attendi([&] { return testoDi("etichetta_modo") == "Da pagare"; }));
    EXPECT_EQ(testoDi("riga_testata"), "4 coperti · 3 voci da pagare · già pagato 12,00");
    EXPECT_EQ(testoDi("importo_da_pagare"), "35,00 €");
}

TEST_F(ContoScreenTest, ARowAddedElsewhereChangesTheAmountByItself) {
    const qint64 id = ordine(2, {{"Acqua", 250}});
    apri(id);
    tasti({"5"});
    await(s().repo().aggiungiVoceLibera(id, "Pane", 150, 1));
    ASSERT_TRUE(attendi([&] { return testoDi("importo_da_pagare") == "4,00 €"; }));
    // The state of the payment stays.
    EXPECT_EQ(schermo->incasso().digitato(), "5");
    // The values are the amount, the change and the sum received. The bill is now 250 + 150 = 400
    // cents, and the 5 euros typed before the row arrived still count as 500, which leaves 100 of
    // change.
    EXPECT_EQ(calcolo().corrente, (conto::Corrente{400, 100, 500}));
}

TEST_F(ContoScreenTest, MethodTapsSelectAndANonCashMethodEmptiesTheTypedAmount) {
    apri(ordine(2, {{"Conto", 3250}}));
    EXPECT_TRUE(tessera("Contanti")->isChecked());
    tasti({"5", "0"});
    EXPECT_EQ(trova<conto::CasellaRicevuto>(schermo, "ricevuto")->testo(), "50");
    EXPECT_EQ(calcolo().corrente, (conto::Corrente{3250, 1750, 5000}));

    // Moving from cash to a card clears what was typed, so the 50 euros handed over in cash are
    // not taken as a card amount.
    clicca(tessera("Carta"));
    EXPECT_EQ(schermo->incasso().modalitaScelta()->descrizione, "Carta");
    EXPECT_TRUE(tessera("Carta")->isChecked());
    EXPECT_FALSE(tessera("Contanti")->isChecked());
    EXPECT_EQ(schermo->incasso().digitato(), "");
    // Nothing typed: the box shows the amount received, in grey.
    auto* ricevuto = trova<conto::CasellaRicevuto>(schermo, "ricevuto");
    // This is a fallback and not input: `digitato()` on the box is false while it shows the amount
    // due.
    EXPECT_EQ(ricevuto->testo(), "32,50");
    EXPECT_FALSE(ricevuto->digitato());

    tasti({"2", "0"});
    // The clearing goes one way only: back from card to cash, the typed 20 stays.
    clicca(tessera("Contanti"));
    EXPECT_EQ(schermo->incasso().digitato(), "20");
    EXPECT_TRUE(ricevuto->digitato());
}

TEST_F(ContoScreenTest, KeysGoIntoTheReceivedBoxWithinTheirLimits) {
    apri(ordine(2, {{"Conto", 3250}}));
    auto* ricevuto = trova<conto::CasellaRicevuto>(schermo, "ricevuto");
    // The leading 0 gives way to the 1, and the 7 is refused as a third decimal, so six keys leave
    // "1,25".
    tasti({"0", "1", ",", "2", "5", "7"});
    EXPECT_EQ(ricevuto->testo(), "1,25");
    // Four backspaces remove 5, 2, the comma and 1. The empty box then falls back to the amount
    // due, 32,50.
    tasti({conto::kCancella, conto::kCancella, conto::kCancella, conto::kCancella});
    EXPECT_EQ(ricevuto->testo(), "32,50");
    // A comma typed first gets its own zero in front, so the text still reads as a number.
    tasti({","});
    EXPECT_EQ(ricevuto->testo(), "0,");
    // The keys are in the keypad's order, the backspace last.
    QStringList nomi;
    for (QAbstractButton* t : trova<conto::Tastierino>(schermo, "tastierino")->tasti()) {
        // The accessible name is compared because the backspace is known by it: the fixture's
        // `tasti` also looks that key up as "Cancella".
        nomi << t->accessibleName();
    }
    EXPECT_EQ(nomi, QStringList({"7", "8", "9", "4", "5", "6", "1", "2", "3", ",", "0", "Cancella"}));
    EXPECT_EQ(trova<conto::Tastierino>(schermo, "tastierino")->altezzaTasto(), 80);
}

TEST_F(ContoScreenTest, QuickAmountsFollowWhatIsStillToCollect) {
    apri(ordine(2, {{"Conto", 1234}}));
    auto* rapidi = trova<conto::Rapidi>(schermo, "rapidi");
    // For 12,34 the offers are 15 and 20, the next multiples of 5 and of 10 euros.
    EXPECT_EQ(rapidi->etichette(), QStringList({"Esatto", "15", "20"}));
    tocca("15");
    EXPECT_EQ(schermo->incasso().digitato(), "15,00");
    EXPECT_EQ(testoDi("finale"), "Resto");
    EXPECT_EQ(testoDi("importo_finale"), "2,66 €");
    // "Esatto" empties the typed amount instead of writing 12,34 into it. The received sum then
    // falls back to the amount due and the change is zero.
    tocca("Esatto");
    EXPECT_EQ(schermo->incasso().digitato(), "");
    EXPECT_EQ(testoDi("importo_finale"), "0,00 €");

    // A partial payment of 10,00 leaves 2,34: the quick amounts follow.
    clicca(tessera("Carta"));
    // 10,00 is less than the 12,34 due, so the main button adds a partial payment instead of
    // issuing the receipt.
    tasti({"1", "0"});
    EXPECT_EQ(azione()->text(), "Aggiungi pagamento · 10,00 €");
    clicca(azione());
    EXPECT_EQ(rapidi->etichette(), QStringList({"Esatto", "5", "10"}));
}

TEST_F(ContoScreenTest, TheSummaryShowsTheCurrentPaymentAndThePartialOnes) {
    apri(ordine(2, {{"Conto", 3250}}));
    // Cash, 50 typed: received and change.
    tasti({"5", "0"});
    EXPECT_EQ(testoDi("corrente_modalita"), "Contanti");
    EXPECT_EQ(testoDi("corrente_importo"), "32,50");
    EXPECT_TRUE(trova(schermo, "riga_ricevuto")->isVisible());
    EXPECT_EQ(testoDi("importo_ricevuto"), "50,00");
    EXPECT_EQ(testoDi("finale"), "Resto");
    EXPECT_EQ(testoDi("importo_finale"), "17,50 €");
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 32,50 €");

    // A card never gives change.
    clicca(tessera("Carta"));
    // 50 typed against 32,50 would give 17,50 of change in cash. With a card the excess is ignored
    // and the row for the received sum is hidden.
    tasti({"5", "0"});
    EXPECT_FALSE(trova(schermo, "riga_ricevuto")->isVisible());
    EXPECT_EQ(testoDi("importo_finale"), "0,00 €");

    // 20 against 32,50: still to pay, and a partial payment offered.
    tasti({conto::kCancella, conto::kCancella, "2", "0"});
    EXPECT_EQ(testoDi("finale"), "Resta da pagare");
    EXPECT_EQ(testoDi("importo_finale"), "12,50 €");
    EXPECT_EQ(azione()->text(), "Aggiungi pagamento · 20,00 €");
    EXPECT_TRUE(azione()->isEnabled());
    clicca(azione());
    ASSERT_EQ(schermo->incasso().pagamenti().size(), 1);
    EXPECT_EQ(schermo->incasso().pagamenti()[0],
              (PagamentoConto{*schermo->incasso().modalitaScelta(), 2000, 0}));
    EXPECT_EQ(schermo->incasso().digitato(), "");
    // 3250 - 2000 = 1250 cents are left. The typed text was emptied, so the current payment now
    // proposes exactly that remainder.
    EXPECT_EQ(calcolo().rimanente, 1250);
    EXPECT_EQ(testoDi("corrente_importo"), "12,50");
    // The label carries the whole 32,50 and not the 12,50 still due: the receipt covers the
    // partial payment together with the current one.
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 32,50 €");

    // Removing it only shortens the list: the typed amount stays.
    tasti({"5"});
    clicca(trovaTesto(schermo, "Togli pagamento"));
    EXPECT_TRUE(schermo->incasso().pagamenti().isEmpty());
    EXPECT_EQ(schermo->incasso().digitato(), "5");
    EXPECT_EQ(calcolo().rimanente, 3250);
}

// Colours are sampled at half the tile's height, away from the corners. In the chosen tile the
// accent still shows at x = 2 and the tinted fill at x = 5; in the other, x = 2 is already white
// inside a neutral border.
TEST_F(ContoScreenTest, TheSelectedTileHasAThickAccentBorder) {
    apri(ordine(2, {{"Acqua", 250}}));
    auto* scelta = tessera("Contanti");
    auto* altra = tessera("Carta");
    const int y = scelta->height() / 2;
    EXPECT_EQ(coloreIn(scelta, QPoint(1, y)).rgb(), QColor::fromRgba(C.petrolio).rgb());
    EXPECT_EQ(coloreIn(scelta, QPoint(2, y)).rgb(), QColor::fromRgba(C.petrolio).rgb());
    EXPECT_EQ(coloreIn(scelta, QPoint(5, y)).rgb(), QColor::fromRgba(C.petrolioVelo).rgb());
    EXPECT_EQ(coloreIn(altra, QPoint(0, y)).rgb(), QColor::fromRgba(colori::kBordoNeutro).rgb());
    EXPECT_EQ(coloreIn(altra, QPoint(2, y)).rgb(), colori::bianco().rgb());
    EXPECT_TRUE(scelta->isCheckable());
}

TEST_F(ContoScreenTest, TheBusyOverlayTakesTapsAndTheBackKey) {
    apri(ordine(2, {{"Conto", 3250}}));
    // The overlay stays up for as long as this handle is held, so the test can show the busy state
    // without printing anything.
    auto presa = schermo->occupato()->prendi();
    auto* velo = trova<VeloOccupato>(schermo, "velo_occupato");
    ASSERT_TRUE(velo->isVisible());
    EXPECT_EQ(velo->testo(), "Stampa dello scontrino…");
    // The overlay must cover the page exactly; a strip left uncovered would still let taps through
    // to the widgets below.
    EXPECT_EQ(velo->geometry(), schermo->rect());
    EXPECT_FALSE(azione()->isEnabled());
    salvaSchermata(finestra.get(), "conto_occupato");

    // A tap aimed at a key below and the back key change nothing.
    tocca("5");
    clicca(tessera("Carta"));
    premi(finestra.get(), Qt::Key_Escape);
    EXPECT_EQ(schermo->incasso().digitato(), "");
    EXPECT_EQ(schermo->incasso().modalitaScelta()->descrizione, "Contanti");
    EXPECT_TRUE(nav().contiene(schermo));

    presa.reset();
    EXPECT_FALSE(velo->isVisible());
    // The same tap works once the handle is released, which shows that the overlay had stopped it
    // and that it had not simply missed the key.
    tocca("5");
    EXPECT_EQ(schermo->incasso().digitato(), "5");
}

// The two ways out, the button on the page and the Escape key, must end alike. Each round opens a
// page of its own, because the first way has already closed the previous one.
TEST_F(ContoScreenTest, BackAnswersNoResult) {
    for (bool tasto : {false, true}) {
        apri(ordine(2, {{"Acqua", 250}}));
        if (tasto) {
            premi(finestra.get(), Qt::Key_Escape);
        } else {
            tocca("Torna alla comanda");
        }
        ASSERT_TRUE(attendiFuturo(chiusa));
        // An invalid value means the cashier left without finishing; a bill paid in full answers
        // true instead.
        EXPECT_FALSE(chiusa.result().isValid());
        eliminaRimandati();
    }
}

TEST_F(ContoScreenTest, PhoneLayoutWithTheKeypadSheet) {
    // The window is narrowed before the page opens, so the page starts in its phone layout.
    finestra->resize(400, 800);
    apri(ordine(2, {{"Conto", 3250}}));
    EXPECT_NE(trova(schermo, "conto_telefono"), nullptr);
    EXPECT_EQ(testoDi("titolo_conto"), "Conto · Banco");
    EXPECT_EQ(testoDi("importo_da_pagare"), "32,50 €");
    EXPECT_EQ(azione()->height(), 64);
    EXPECT_EQ(tessera("Contanti")->height(), 68);
    // The phone page has no keypad of its own. `tasti` therefore works on the sheet, which it
    // finds as the navigator's top page once "Altro importo" has opened it.
    EXPECT_EQ(trova(schermo, "tastierino"), nullptr);
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());

    tocca("Altro importo");
    auto* foglio = qobject_cast<Sovrapposizione*>(nav().inCima());
    ASSERT_NE(foglio, nullptr);
    EXPECT_EQ(foglio->carta()->height(), 440);
    // Each key acts at once, the sheet still open.
    tasti({"5", "0"});
    EXPECT_EQ(schermo->incasso().digitato(), "50");
    EXPECT_EQ(trova<QAbstractButton>(schermo, "altro_importo")->text(), "Ricevuto: 50 €");
    EXPECT_EQ(testoDi("importo_finale"), "17,50 €");
    // Escape closes the sheet alone: the bill page is on top again and the typed amount is kept.
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    salvaSchermata(finestra.get(), "conto_telefono_resto");

    // Back to a tablet: the state stays, the layout changes.
    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "conto_tablet") != nullptr; }));
    EXPECT_EQ(schermo->incasso().digitato(), "50");
    EXPECT_EQ(trova<conto::CasellaRicevuto>(schermo, "ricevuto")->testo(), "50");
}

TEST_F(ContoScreenTest, TabletScreenshotWithChange) {
    apri(ordine(4, {{"Antipasto della casa", 1400}, {"Tagliata", 2200}, {"Acqua", 250}}));
    // The rows add up to 14,00 + 22,00 + 2,50 = 38,50, as a counter order has no cover price in
    // spite of its four covers; 50,00 leaves 11,50.
    tasti({"5", "0"});
    EXPECT_EQ(testoDi("importo_finale"), "11,50 €");
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(finestra.get(), "conto_tablet_resto");
}

// On a phone the sheet covers the page's amount and summary: it shows the
// typed amount and what it leaves as each key goes in, and "Fatto" closes it.
TEST_F(ContoScreenTest, ThePhoneKeypadSheetShowsTheAmountAndTheChangeAsTyped) {
    finestra->resize(400, 800);
    apri(ordine(2, {{"Conto", 3250}}));
    tocca("Altro importo");
    auto* foglio = qobject_cast<Sovrapposizione*>(nav().inCima());
    ASSERT_NE(foglio, nullptr);
    auto* pannello = trova<conto::PannelloTastierino>(foglio, "pannello_tastierino");
    ASSERT_NE(pannello, nullptr);
    // Labels are looked up inside the panel, because the page under the sheet has labels with the
    // same object names.
    const auto testo = [&](const char* nome) { return trova<QLabel>(pannello, nome)->text(); };
    // Nothing typed yet: what the page shows, in grey.
    EXPECT_EQ(pannello->ricevuto()->testo(), "32,50");
    EXPECT_FALSE(pannello->ricevuto()->digitato());
    EXPECT_EQ(testo("finale"), "Resto");
    EXPECT_EQ(testo("importo_finale"), "0,00 €");

    // 20,00 against 32,50 leaves 12,50 to pay, so both the caption and the colour of the amount
    // must turn from change to debt; 50 typed afterwards turns them back.
    tasti({"2", "0"});
    EXPECT_EQ(pannello->ricevuto()->testo(), "20");
    EXPECT_TRUE(pannello->ricevuto()->digitato());
    EXPECT_EQ(testo("finale"), "Resta da pagare");
    EXPECT_EQ(testo("importo_finale"), "12,50 €");
    EXPECT_EQ(trova<QLabel>(pannello, "importo_finale")->palette().color(QPalette::WindowText),
              QColor::fromRgba(colori::kDaPagare));
    tasti({conto::kCancella, conto::kCancella, "5", "0"});
    EXPECT_EQ(pannello->ricevuto()->testo(), "50");
    EXPECT_EQ(testo("finale"), "Resto");
    EXPECT_EQ(testo("importo_finale"), "17,50 €");
    EXPECT_EQ(trova<QLabel>(pannello, "importo_finale")->palette().color(QPalette::WindowText),
              colori::successo());

    // All of it inside the sheet, inside the window, with targets for a finger.
    const QRect carta = foglio->carta()->geometry();
    for (QWidget* w : {static_cast<QWidget*>(pannello->ricevuto()),
                       trova(pannello, "importo_finale"), trova(pannello, "fatto_tastierino")}) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        // The widget's rectangle is brought into the sheet's coordinates, since `geometry()` is
        // relative to a widget's own parent and could not be compared with the card's.
        const QRect r(w->mapTo(foglio, QPoint(0, 0)), w->size());
        EXPECT_TRUE(carta.contains(r)) << w->objectName().toStdString();
        EXPECT_TRUE(foglio->rect().contains(r)) << w->objectName().toStdString();
    }
    EXPECT_GE(pannello->tastierino()->altezzaTasto(), 56);
    EXPECT_TRUE(bersagliPiccoli(foglio).isEmpty());
    salvaSchermata(finestra.get(), "conto_telefono_tastierino");

    clicca(trovaTesto(foglio, "Fatto"));
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    EXPECT_EQ(schermo->incasso().digitato(), "50");
    EXPECT_EQ(testoDi("importo_finale"), "17,50 €");
    EXPECT_EQ(trova<QAbstractButton>(schermo, "altro_importo")->text(), "Ricevuto: 50 €");
}

// The document is stored and printed before the "Resto" dialog shows: the
// page under it keeps what it showed, and follows the order again once the
// dialog is closed.
TEST_F(ContoScreenTest, UnderTheChangeDialogThePageKeepsWhatItShowed) {
    // An empty `dopo` marks the case where the bill is paid off and the page closes. For shares it
    // holds the button's text for the next one: the first third of 100,00 is 33,33, so 50,00 gives
    // back 16,67, and half of the remaining 66,67 is asked as 33,34.
    const struct {
        const char* nome;
        qint64 cent;
        int quote;
        QString resto;
        QString dopo;
    } casi[] = {
        {"whole bill", 3250, 0, "17,50 €", {}},
        {"first of three shares", 10000, 3, "16,67 €", "Emetti quota 2/3 · 33,34 €"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        apri(ordine(2, {{"Conto", caso.cent}}));
        if (caso.quote > 0) {
            tocca("Quota conto");
            // The number is looked up on the navigator's top page, the dialog that "Quota conto"
            // opened, because the same digit is also a key of the keypad underneath.
            clicca(trovaTesto(nav().inCima(), QString::number(caso.quote)));
            ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
        }
        tasti({"5", "0"});
        const auto mostrato = [&] {
            return QStringList{testoDi("etichetta_modo"),   testoDi("importo_da_pagare"),
                               testoDi("finale"),           testoDi("importo_finale"),
                               testoDi("importo_ricevuto"), azione()->text()};
        };
        // Taken before the button is pressed and compared whole once the document is stored. Index
        // 3 is the final amount, here the change.
        const QStringList prima = mostrato();
        ASSERT_EQ(prima[3], caso.resto);
        clicca(azione());
        ASSERT_TRUE(attendi([&] { return trova(nav().inCima(), "resto") != nullptr; }));
        EXPECT_EQ(trova<QLabel>(nav().inCima(), "importo_resto")->text(), caso.resto);
        // The printed document has reached the page's live remainder.
        auto* residuo =
            static_cast<Osservazione<Residuo>*>(schermo->findChild<OsservazioneBase*>("residuo"));
        // Without this wait the comparison below could pass simply because the payment had not
        // reached the page yet.
        ASSERT_TRUE(attendi([&] { return residuo->valore()->pagatoCent > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(mostrato(), prima);
        salvaSchermata(finestra.get(), QStringLiteral("conto_sotto_resto_%1").arg(caso.quote));
        // A phone's layout made meanwhile shows the same.
        finestra->resize(400, 800);
        ASSERT_TRUE(attendi([&] { return trova(schermo, "conto_telefono") != nullptr; }));
        EXPECT_EQ(testoDi("importo_finale"), caso.resto);
        salvaSchermata(finestra.get(),
                       QStringLiteral("conto_sotto_resto_%1_telefono").arg(caso.quote));
        finestra->resize(1280, 720);
        ASSERT_TRUE(attendi([&] { return trova(schermo, "conto_tablet") != nullptr; }));

        clicca(trovaTesto(nav().inCima(), "Fatto"));
        if (caso.dopo.isEmpty()) {
            ASSERT_TRUE(attendiFuturo(chiusa));
            EXPECT_TRUE(chiusa.result().toBool());
        } else {
            // The page stays open for the next share and is busy until the work that follows the
            // dialog is done, so the new label is read only after that.
            ASSERT_TRUE(attendi([&] { return !schermo->occupato()->attivo(); }));
            EXPECT_EQ(azione()->text(), caso.dopo);
            EXPECT_EQ(testoDi("importo_da_pagare"), "33,34 €");
            // With shares still to pay the page does not close by itself, and the test closes it
            // before going on.
            nav().chiudi(schermo);
        }
        eliminaRimandati();
    }
}

// A bill above the printers' limit offers no quick amount, and the main
// button's label keeps its whole amount on a phone too.
TEST_F(ContoScreenTest, ABillAboveTheLimitShowsOnlyEsattoAndItsWholeAmount) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        // 999.999.999 + 250 cents make 10.000.002,49 euros.
        apri(ordine(2, {{"Banchetto", 999'999'999}, {"Acqua", 250}}));
        EXPECT_EQ(trova<conto::Rapidi>(schermo, "rapidi")->etichette(), QStringList{"Esatto"});
        EXPECT_EQ(azione()->text(), "Emetti scontrino · 10.000.002,49 €");
        // `text()` is what was set and `etichettaMostrata()` what is shown, so a label shortened
        // to fit its button would make the two differ.
        EXPECT_EQ(trova<BottonePieno>(schermo, "azione")->etichettaMostrata().toStdString(),
                  azione()->text().toStdString());
        EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
        salvaSchermata(
            finestra.get(),
            QString("conto_oltre_limite_%1x%2").arg(misura.width()).arg(misura.height()));
        // Takes the bill page off and returns to the blank first page, so the next size starts
        // from a newly opened page.
        nav().popToFirst();
        eliminaRimandati();
    }
}

// Near the limit a quick amount has seven figures of euros: the tablet's
// narrow row keeps only those that show whole, the phone's wider one both.
TEST_F(ContoScreenTest, QuickAmountsNearTheLimitShowOnlyWhole) {
    const struct {
        QSize misura;
        QStringList etichette;
    } casi[] = {
        {{1280, 720}, {"Esatto", "9.999.945"}},
        {{400, 800}, {"Esatto", "9.999.945", "9.999.950"}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.misura.width());
        finestra->resize(caso.misura);
        // The bill is 9.999.940,10 euros, so the next multiples of 5 and 10 are 9.999.945 and
        // 9.999.950. Both have seven figures, and the narrow tablet row leaves out the second.
        apri(ordine(2, {{"Banchetto", 999'994'000}, {"Acqua", 10}}));
        auto* rapidi = trova<conto::Rapidi>(schermo, "rapidi");
        EXPECT_EQ(rapidi->etichette(), caso.etichette);
        // Widths are read just below, so the row's layout has to be settled first.
        assestaGeometria(rapidi);
        for (auto* b : rapidi->findChildren<BottoneBordo*>()) {
            // Hidden buttons are skipped: an amount that is not offered has no need to fit.
            if (b->isVisible()) {
                EXPECT_TRUE(b->entraIn(b->width())) << b->text().toStdString();
            }
        }
        tocca("9.999.945");
        // The button's text has thousands separators, while the typed amount has none and carries
        // two decimals, the form the keypad's own text follows.
        EXPECT_EQ(schermo->incasso().digitato(), "9999945,00");
        salvaSchermata(finestra.get(), QString("conto_rapidi_limite_%1x%2")
                                           .arg(caso.misura.width())
                                           .arg(caso.misura.height()));
        nav().popToFirst();
        eliminaRimandati();
    }
}
