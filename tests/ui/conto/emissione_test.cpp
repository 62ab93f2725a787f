/*
 * Opens the bill page on real orders, drives it by taps and typed keys, and checks both what shows
 * and what the database holds afterwards. The print itself is scripted: `esiti` queues the
 * outcomes to come, `stampati` collects the ids of the documents sent to print, and with nothing
 * queued a print succeeds, numbered from 123. With `trattieni` set a print waits in `inAttesa`
 * until `libera()`, which lets a test act while it is under way. All of this must be set before
 * the tap, because `emetti()` returns as soon as a print is asked or a dialog opens, without
 * waiting for the outcome. What follows is then awaited: a dialog, the page freed of its busy
 * veil, or the page closed through `chiusa`.
 */
#include "esiti/emissione.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "conto/conto_fixture.h"
#include "screens/conto/cliente_picker.h"
#include "screens/conto/documento.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/sovrapposizioni.h"
#include "ui/velo_occupato.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::esiti;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Helpers over the bill fixture. Those that read the database bypass the page, so a test can tell
// a wrong record from a wrong display. Those for dialogs look at the navigator's top layer alone:
// a dialog covered by another is not seen.
class EmissioneTest : public ContoFixture {
protected:
    // Filters by order and not by fiscal state, so failed documents count too. That is what lets a
    // size of 1 after a retry prove that no second document was stored.
    QList<Documento> documenti(qint64 comandaId) {
        TavolexDb* db = &s().db();
        return await(db->run([db, comandaId](Conn& c) {
            const Documenti& d = db->documenti();
            return d.select().where(d.comandaId.equals(comandaId)).get(c);
        }));
    }
    QList<PagamentoDocumento> pagamentiDi(qint64 documentoId) {
        TavolexDb* db = &s().db();
        return await(db->run([db, documentoId](Conn& c) {
            const DocumentoPagamenti& p = db->documentoPagamenti();
            return p.select().where(p.documentoId.equals(documentoId)).get(c);
        }));
    }
    // Reads the state afresh from the order's row, which must exist, instead of trusting what the
    // page last loaded.
    QString statoComanda(qint64 comandaId) {
        TavolexDb* db = &s().db();
        return await(db->run([db, comandaId](Conn& c) {
            const Comande& t = db->comande();
            return t.select().where(t.id.equals(comandaId)).getSingle(c).stato;
        }));
    }
    // Finds a payment method by its description, so the tests do not depend on its id. Without a
    // match it gives -1, and the missing method then shows as a mismatch in the caller's
    // comparison.
    qint64 idModalita(const QString& descrizione) {
        ContoRepo* conto = &s().conto();
        for (const ModalitaPagamento& m :
             await(s().db().run([conto](Conn& c) { return conto->modalita(c); }))) {
            if (m.descrizione == descrizione) return m.id;
        }
        return -1;
    }

    // Null when the page itself is on top as well as when nothing is, since the cast accepts
    // overlays alone. The tests read null as "no dialog open".
    Sovrapposizione* inCima() { return qobject_cast<Sovrapposizione*>(nav().inCima()); }
    // The title of the dialog on top, empty when the page is on top.
    QString dialogo() {
        Sovrapposizione* d = inCima();
        if (d == nullptr) return {};
        // A question's title is looked for before a plain dialog's, and the first label found
        // wins.
        for (const char* nome : {"conferma_titolo", "titolo"}) {
            if (auto* l = trova<QLabel>(d, nome)) return l->text();
        }
        // The change dialog is known by its `resto` child once no title label was found. Any other
        // overlay gives a marker instead of an empty string, which would pass for no dialog at
        // all.
        if (trova(d, "resto") != nullptr) return QStringLiteral("Resto");
        return QStringLiteral("<altro>");
    }
    bool attendiDialogo(const QString& titolo) {
        // The title is compared again after the wait, so that a timeout reports which dialog was
        // really on top and not just that the wait failed.
        const bool ok = attendi([&] { return dialogo() == titolo; });
        EXPECT_EQ(dialogo(), titolo);
        return ok;
    }
    // Empty both when no overlay is on top and when the one on top has no question text, so it can
    // be polled while dialogs change.
    QString testoDomanda() {
        auto* l = inCima() ? trova<QLabel>(inCima(), "conferma_testo") : nullptr;
        return l != nullptr ? l->text() : QString();
    }
    void rispondi(const QString& pulsante) {
        // A fatal assertion leaves just this helper, not the test that called it: after a missing
        // button the test goes on and stops at its next wait.
        ASSERT_NE(inCima(), nullptr);
        QWidget* b = trovaTesto(inCima(), pulsante);
        ASSERT_NE(b, nullptr) << pulsante.toStdString();
        clicca(b);
    }
    QString avviso() { return nav().avvisi()->testo(); }
    // The window saved at 1280 × 720 and at a phone's size, each once laid out.
    void schermate(const QString& nome) {
        // 400 is under the 600 threshold and gives the phone layout, 1280 the tablet one. Crossing
        // it makes the page's panels again, so a widget pointer taken before this call must not be
        // used after it.
        for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
            finestra->resize(misura);
            const char* corpo = misura.width() < 600 ? "conto_telefono" : "conto_tablet";
            // The new layout's root must exist before anything is measured: the resize alone does
            // not mean that the page has been rebuilt.
            EXPECT_TRUE(attendi([&] { return trova(schermo, corpo) != nullptr; }));
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            // Checked on the layer on top: on the dialog when one is open, otherwise on the page.
            EXPECT_TRUE(bersagliPiccoli(nav().inCima()).isEmpty()) << nome.toStdString();
            salvaSchermata(finestra.get(),
                           misura.width() < 600 ? nome + QStringLiteral("_telefono") : nome);
        }
        // Back to the tablet size, and waited for, because the callers go on tapping the tablet's
        // widgets.
        finestra->resize(1280, 720);
        EXPECT_TRUE(attendi([&] { return trova(schermo, "conto_tablet") != nullptr; }));
    }
    bool attendiChiusa() {
        // `result()` on an unfinished future would block, so `ok` is tested first. The value must
        // be valid as well as true: a page removed from outside finishes with an invalid one. The
        // return value tells just whether the page closed; a wrong result is recorded by the
        // expectation.
        const bool ok = attendiFuturo(chiusa);
        EXPECT_TRUE(ok && chiusa.result().isValid() && chiusa.result().toBool());
        return ok;
    }
    // The message about a document can show while the page is still busy, and taps go nowhere
    // until then. A test that issues again from the same page waits here first.
    bool attendiLibera() {
        return attendi([&] { return !schermo->occupato()->attivo(); });
    }
    // Anna logged in, the till locking after 2 idle seconds; `tic` passes them.
    void entraConBlocco() {
        const OperatoreSalvato anna = await(s().operatori().salva("Anna", true, {}));
        ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
        // The PIN comes from the saved operator, so it need not be known here. `salva` must
        // therefore have returned one.
        auto entra = s().sessione().entraCome(anna.id, *anna.pin);
        ASSERT_TRUE(attendiFuturo(entra));
        // The future finishing is not enough: a refused log-in finishes too, with false, and the
        // lock tests would then run with nobody logged in.
        ASSERT_TRUE(entra.result());
        // With a limit of 2, `tic(2)` is just enough to lock and `tic(10)` is five times the
        // limit, which leaves no doubt when the lock is held.
        ASSERT_TRUE(attendiFuturo(s().sessione().impostaBlocco(2)));
        inattivita = std::make_unique<Inattivita>(s().sessione());
    }
    void tic(int volte) {
        for (int i = 0; i < volte; ++i) inattivita->tic();
    }
    // The issue button tapped, the document stored and its print asked.
    void emetti() {
        // A tap on a disabled button does nothing and would end in a timeout; this fails at once
        // and names the button's text.
        ASSERT_TRUE(azione()->isEnabled()) << azione()->text().toStdString();
        // Taken before the tap, because `stampati` keeps growing over the bills of one test: what
        // matters is one more entry, not a total.
        const qsizetype prima = stampati.size();
        // The previous document's snack bar lies over the button until it goes.
        nav().avvisi()->nascondi();
        clicca(azione());
        // A refusal opens a dialog without any print being asked, hence the second condition.
        // Closing a bill with nothing to pay gives neither, so those tests tap the button
        // directly.
        ASSERT_TRUE(attendi([&] { return stampati.size() > prima || inCima() != nullptr; }))
            << stampati.size() << " " << nav().voci() << " " << schermo->occupato()->attivo() << " "
            << avviso().toStdString();
    }

    // "Fattura" tapped and the picker's first customer chosen.
    void fatturaAlPrimoCliente() {
        // Needs a customer already stored, or the wait for the rows fails, and a page with none
        // chosen yet, since "Fattura" then opens the picker by itself. Its assertions leave this
        // helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        tocca("Fattura");
        auto* picker = nav().inCima()->findChild<_SceltaCliente*>();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(attendi([&] { return !picker->elenco()->righe().isEmpty(); }));
        clicca(picker->elenco()->righe().first(), QPoint(40, 20));
        // The choice reaches the page after the picker's tap, not during it; until then the
        // invoice cannot be issued.
        ASSERT_TRUE(attendi([&] { return schermo->documento().cliente().has_value(); }));
    }

    // Null until `entraConBlocco()` has run, so `tic()` may be called only after it.
    std::unique_ptr<Inattivita> inattivita;
};

}  // namespace

// ---- Whole bills

TEST_F(EmissioneTest, AWholeBillInCashWithChangeThenByCard) {
    // 50 typed in cash against 32,50 leaves 17,50 of change. The same test then pays a second bill
    // by card to show that neither the change nor its dialog carries over.
    const qint64 id = ordineAlTavolo(2, {{"Conto", 3250}}, 3);
    apri(id);
    tasti({"5", "0"});
    // The typed amount covers the bill, so the button issues instead of adding a payment, and it
    // names the amount due, not the cash received.
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 32,50 €");
    emetti();
    ASSERT_TRUE(attendiDialogo("Resto"));
    EXPECT_EQ(trova<QLabel>(inCima(), "importo_resto")->text(), "17,50 €");
    EXPECT_EQ(trova<QLabel>(inCima(), "importo_resto")->palette().color(QPalette::WindowText),
              colori::successo());
    // Still busy under the dialog: the page's taps go nowhere.
    EXPECT_TRUE(schermo->occupato()->attivo());
    schermate("conto_resto");
    rispondi("Fatto");
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(avviso(), "Scontrino n. 123 emesso, tavolo libero.");

    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].tipo, "COMMERCIALE");
    EXPECT_EQ(docs[0].statoFiscale, "STAMPATO");
    EXPECT_EQ(docs[0].rtNumeroDoc, 123);
    EXPECT_EQ(docs[0].totaleCent, 3250);
    const QList<PagamentoDocumento> pagamenti = pagamentiDi(docs[0].id);
    ASSERT_EQ(pagamenti.size(), 1);
    // Stored as received: the applied amount plus the change.
    EXPECT_EQ(pagamenti[0].importoCent, 5000);
    // 5000 received less 1750 of change is the 3250 of the document: the two payment columns must
    // be read together to get what was applied.
    EXPECT_EQ(pagamenti[0].restoCent, 1750);
    EXPECT_EQ(pagamenti[0].modalitaId, idModalita("Contanti"));
    EXPECT_EQ(statoComanda(id), "CHIUSA");
    EXPECT_FALSE(s().sessione().trattenuta());

    // By card: no change, no dialog.
    const qint64 altro = ordineAlTavolo(2, {{"Conto", 1800}}, 4);
    apri(altro);
    // With no amount typed, the chosen method takes the whole bill.
    clicca(tessera("Carta"));
    emetti();
    ASSERT_TRUE(attendiChiusa());
    // The numbering goes on from the first bill's 123; it does not restart with the page.
    EXPECT_EQ(avviso(), "Scontrino n. 124 emesso, tavolo libero.");
    const QList<Documento> carta = documenti(altro);
    ASSERT_EQ(carta.size(), 1);
    const QList<PagamentoDocumento> pagCarta = pagamentiDi(carta[0].id);
    ASSERT_EQ(pagCarta.size(), 1);
    EXPECT_EQ(pagCarta[0].modalitaId, idModalita("Carta"));
    EXPECT_EQ(pagCarta[0].importoCent, 1800);
    EXPECT_EQ(pagCarta[0].restoCent, 0);
}

// The receipt is already out when the change shows, so no way of leaving that dialog may keep the
// bill open. The point (8, 8) lies in the window's corner, away from the card.
TEST_F(EmissioneTest, TheChangeDialogDismissedEndsTheBillAsFattoDoes) {
    const qint64 id = ordineAlTavolo(2, {{"Conto", 3250}}, 3);
    apri(id);
    tasti({"5", "0"});
    emetti();
    ASSERT_TRUE(attendiDialogo("Resto"));
    // A tap outside the card, not "Fatto".
    cliccaFinestra(finestra.get(), QPoint(8, 8));
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(avviso(), "Scontrino n. 123 emesso, tavolo libero.");
    EXPECT_EQ(statoComanda(id), "CHIUSA");
}

// 32,50 paid as 20,00 by card and 12,50 in cash, after a first payment of 10,00 was added and
// removed.
TEST_F(EmissioneTest, TwoPartialPaymentsGoOnOneDocument) {
    const qint64 id = ordine(2, {{"Conto", 3250}});
    apri(id);
    clicca(tessera("Carta"));
    // One added and taken away again first.
    tasti({"1", "0"});
    // With less than the bill typed the main button adds a payment and prints nothing, so it is
    // tapped directly: `emetti()` would wait for a print.
    clicca(azione());
    clicca(trovaTesto(schermo, "Togli pagamento"));
    // If the removed 10,00 stayed, 20,00 more would leave 2,50 instead of 12,50 and every amount
    // below would be wrong.
    ASSERT_TRUE(schermo->incasso().pagamenti().isEmpty());
    tasti({"2", "0"});
    EXPECT_EQ(azione()->text(), "Aggiungi pagamento · 20,00 €");
    clicca(azione());
    // The quick amounts follow what is left: 12,50 of 32,50.
    clicca(tessera("Contanti"));
    clicca(trovaTesto(schermo, "Esatto"));
    // Once the payments reach the total the button turns from adding to issuing, and shows the
    // whole document's 32,50, not the last 12,50.
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 32,50 €");
    emetti();
    ASSERT_TRUE(attendiChiusa());
    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    const QList<PagamentoDocumento> pagamenti = pagamentiDi(docs[0].id);
    // One row for each payment, in the order they were entered: 2000 + 1250 = 3250.
    ASSERT_EQ(pagamenti.size(), 2);
    EXPECT_EQ(pagamenti[0].modalitaId, idModalita("Carta"));
    EXPECT_EQ(pagamenti[0].importoCent, 2000);
    EXPECT_EQ(pagamenti[1].modalitaId, idModalita("Contanti"));
    EXPECT_EQ(pagamenti[1].importoCent, 1250);
    EXPECT_EQ(statoComanda(id), "CHIUSA");
}

// ---- Divided bills

TEST_F(EmissioneTest, EqualSharesOneReceiptEachToTheEnd) {
    // 100,00 does not divide by three. The shares come out as 33,33, 33,34 and 33,33, and what is
    // left goes from 66,67 to 33,33 to nothing, so no cent is lost or charged twice.
    const qint64 id = ordineAlTavolo(2, {{"Conto", 10000}}, 3);
    apri(id);
    tocca("Quota conto");
    ASSERT_NE(inCima(), nullptr);
    clicca(trovaTesto(inCima(), "3"));
    ASSERT_EQ(azione()->text(), "Emetti quota 1/3 · 33,33 €");
    emetti();
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), "Scontrino n. 123 emesso · da pagare ancora 66,67 €");
    ASSERT_TRUE(attendiLibera());
    // Once the page is free, over the document's side it is about, not
    // across the bill's panel.
    EXPECT_TRUE(avvisoSopra(trova(schermo, "lato_documento")));
    // The page moves on to the next share by itself: the cashier chooses the division once and
    // then just issues.
    EXPECT_EQ(schermo->divisione().posizioneQuota(), (conto::PosizioneQuota{2, 3}));
    // The amount follows the bill's reload after the first receipt, so the text is waited for and
    // not read at once.
    ASSERT_TRUE(attendi([&] { return azione()->text() == "Emetti quota 2/3 · 33,34 €"; }));
    EXPECT_TRUE(nav().contiene(schermo));
    emetti();
    ASSERT_TRUE(attendi([&] { return azione()->text() == "Emetti quota 3/3 · 33,33 €"; }));
    EXPECT_EQ(avviso(), "Scontrino n. 124 emesso · da pagare ancora 33,33 €");
    ASSERT_TRUE(attendiLibera());
    emetti();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(avviso(), "Scontrino n. 125 emesso, tavolo libero.");
    QStringList quote;
    qint64 totale = 0;
    for (const Documento& d : documenti(id)) {
        // A document stored without its share would show as "-" in the list and fail the
        // comparison below with a readable value.
        quote << d.quota.value_or("-");
        totale += d.totaleCent;
    }
    EXPECT_EQ(quote, QStringList({"1/3", "2/3", "3/3"}));
    // The labels alone would not show a rounding error; the sum of the three documents must give
    // back the whole bill.
    EXPECT_EQ(totale, 10000);
    EXPECT_EQ(statoComanda(id), "CHIUSA");
}

// The bill's messages show where no button lies: on the phone the division
// buttons end the scrolling column, right above the main button's bar.
TEST_F(EmissioneTest, TheBillsMessagesCoverNoButton) {
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const bool telefono = misura.width() < 600;
        finestra->resize(misura);
        apri(ordine(2, {{"Conto", 10000}}));
        // Finds the button anew at each call and, where the layout has the scroll area, brings it
        // into view first: on the phone it sits at the end of the column, where a tap might not
        // reach it.
        const auto quota = [&] {
            QWidget* b = trova(schermo, "quota");
            if (auto* area = trova<QScrollArea>(schermo, "scorrimento_conto")) {
                mostraInArea(area, b);
            }
            clicca(b);
        };
        quota();
        ASSERT_NE(inCima(), nullptr);
        // The amount asked for equals the whole bill, so no share is set and a message says so.
        // This puts a message on screen without issuing anything.
        trova<QLineEdit>(inCima(), "importo_quota")->setText("100");
        clicca(trovaTesto(inCima(), "Paga quota"));
        ASSERT_EQ(avviso(), "L'importo copre tutto il conto: si paga il conto intero.");
        EXPECT_TRUE(controlliSottoAvviso(finestra.get()).isEmpty());
        salvaSchermata(finestra.get(),
                       telefono ? "conto_avviso_quota_telefono" : "conto_avviso_quota");

        quota();
        ASSERT_NE(inCima(), nullptr);
        clicca(trovaTesto(inCima(), "3"));
        // The card is mapped into the viewport's coordinates and must lie wholly inside. A card
        // scrolled half away gets a negative top and fails, where `isVisible()` would still say
        // true.
        const auto cartaIntera = [&] {
            auto* area = trova<QScrollArea>(schermo, "scorrimento_conto");
            QWidget* carta = trova(schermo, "carta_importo");
            assestaGeometria(finestra.get());
            const QRect inVista(carta->mapTo(area->viewport(), QPoint(0, 0)), carta->size());
            return area->viewport()->rect().contains(inVista);
        };
        if (telefono) {
            // The waiter scrolls down to the payment and the buttons.
            auto* area = trova<QScrollArea>(schermo, "scorrimento_conto");
            assestaGeometria(finestra.get());
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            // Makes the later check mean something: if the card were already whole at the bottom
            // of the column, finding it whole after the issue would prove nothing.
            ASSERT_FALSE(cartaIntera());
        }
        emetti();
        // Start and end are checked apart because the number between them differs from one window
        // size to the next.
        ASSERT_TRUE(attendi([&] { return avviso().startsWith("Scontrino n. "); }));
        EXPECT_TRUE(avviso().endsWith(" emesso · da pagare ancora 66,67 €"));
        ASSERT_TRUE(attendiLibera());
        EXPECT_TRUE(controlliSottoAvviso(finestra.get()).isEmpty());
        if (telefono) {
            // The next share's amount shows whole, not half under the title
            // bar where the column was scrolled to pay the last one.
            EXPECT_TRUE(cartaIntera());
            EXPECT_EQ(testoDi("importo_da_pagare"), "33,34 €");
        }
        salvaSchermata(finestra.get(), telefono ? "conto_avviso_quota_emessa_telefono"
                                                : "conto_avviso_quota_emessa");
        nav().avvisi()->nascondi();
        // Two shares are still owed, so the page does not close by itself and is closed by hand
        // before the next size opens its own.
        nav().chiudi(schermo);
        eliminaRimandati();
    }
}

// 50,00 less a free part of 20,00 leaves 30,00, and a discount of 5,00 on that leaves 25,00 to
// issue.
TEST_F(EmissioneTest, AFreeAmountAndADiscountResetThePageToTheRemainder) {
    const qint64 id = ordine(2, {{"Conto", 5000}});
    apri(id);
    // A free amount is issued as a plain receipt.
    tocca("Quota conto");
    trova<QLineEdit>(inCima(), "importo_quota")->setText("20");
    clicca(trovaTesto(inCima(), "Paga quota"));
    ASSERT_EQ(azione()->text(), "Emetti scontrino · 20,00 €");
    clicca(tessera("Carta"));
    emetti();
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), "Scontrino n. 123 emesso · da pagare ancora 30,00 €");
    ASSERT_TRUE(attendiLibera());
    // If the free amount outlived its receipt, the next tap would offer 20,00 again instead of the
    // 30,00 left.
    EXPECT_FALSE(schermo->divisione().importoLibero().has_value());
    EXPECT_TRUE(schermo->incasso().pagamenti().isEmpty());

    // A discount of 5,00 on what is left.
    concedi = true;
    tocca("Sconto");
    // Switches the discount to an amount, so that the 5 typed next means 5,00 €.
    clicca(trovaTesto(inCima(), "€"));
    trova<QLineEdit>(inCima(), "campo_sconto")->setText("5");
    clicca(trovaTesto(inCima(), "Applica"));
    ASSERT_TRUE(attendi([&] { return azione()->text() == "Emetti scontrino · 25,00 €"; }));
    emetti();
    ASSERT_TRUE(attendiChiusa());
    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 2);
    // The button called it a plain receipt, but the document is stored as a free part of the bill.
    EXPECT_EQ(docs[0].quota, "LIBERA");
    EXPECT_EQ(docs[1].scontoCent, 500);
    EXPECT_EQ(statoComanda(id), "CHIUSA");
}

// ---- Invoice

TEST_F(EmissioneTest, AnInvoiceNeedsACustomerChosenInThePicker) {
    ClientiCompanion r;
    r.ragioneSociale = "Bianchi Srl";
    r.partitaIva = "01234567897";
    r.citta = "Milano";
    const qint64 clienteId = await(s().conto().salvaCliente(r, std::nullopt));
    const qint64 id = ordine(2, {{"Conto", 4000}});
    apri(id);
    // Null when the top layer holds no picker. It is asked again at each use because the picker
    // opened by the box is not the one closed before.
    auto picker = [&] {
        return nav().inCima() != nullptr ? nav().inCima()->findChild<_SceltaCliente*>() : nullptr;
    };

    // "Fattura" without a customer opens the picker at once; closed, nothing is chosen.
    tocca("Fattura");
    ASSERT_NE(picker(), nullptr);
    clicca(trova(picker(), "Chiudi"));
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    // Found anew each time: a layout flip makes the page's panels again.
    const auto casella = [&] { return trova<conto::CasellaCliente>(schermo, "casella_cliente"); };
    ASSERT_TRUE(casella()->isVisible());
    EXPECT_EQ(casella()->accessibleName(), "Scegli il cliente della fattura");
    EXPECT_EQ(casella()->invito(), "Scegli");
    // Reads a pixel in the middle of the box's top edge: with the customer missing its border must
    // have the error colour.
    EXPECT_EQ(coloreIn(casella(), QPoint(casella()->width() / 2, 0)).rgb(), colori::errore().rgb());
    EXPECT_EQ(azione()->text(), "Emetti fattura · 40,00 €");
    // The button names the invoice and its amount but stays disabled: an invoice without a
    // customer cannot be sent.
    EXPECT_FALSE(azione()->isEnabled());
    schermate("conto_fattura_senza_cliente");

    // The box opens the picker; a tap on the row chooses.
    clicca(casella());
    ASSERT_NE(picker(), nullptr);
    ASSERT_TRUE(attendi([&] { return !picker()->elenco()->righe().isEmpty(); }));
    clicca(picker()->elenco()->righe().first(), QPoint(40, 20));
    ASSERT_TRUE(attendi([&] { return schermo->documento().cliente().has_value(); }));
    EXPECT_EQ(casella()->accessibleName(), "Bianchi Srl");
    EXPECT_EQ(casella()->dettaglio(), "P.IVA 01234567897");
    EXPECT_EQ(casella()->invito(), "Cambia");
    EXPECT_TRUE(azione()->isEnabled());
    schermate("conto_fattura_cliente");

    // A receipt keeps the customer for later.
    tocca("Scontrino");
    EXPECT_FALSE(casella()->isVisible());
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 40,00 €");
    tocca("Fattura");
    // With a customer kept from before, "Fattura" must not open the picker again.
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(casella()->accessibleName(), "Bianchi Srl");

    emetti();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(avviso(), "Fattura n. 123 emessa.");
    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].tipo, "FATTURA");
    EXPECT_EQ(docs[0].clienteId, clienteId);
    // The document holds the customer's data as JSON besides the id, so both are checked.
    ASSERT_TRUE(docs[0].clienteJson.has_value());
    EXPECT_TRUE(docs[0].clienteJson->contains("Bianchi Srl"));
}

// The message after a document agrees with its kind; a counter sale names no
// table and no covers, in the tablet's header as in the message. On a tablet
// and on a phone.
TEST_F(EmissioneTest, TheMessagesAgreeWithTheDocumentAndACounterSaleNamesNoTable) {
    ClientiCompanion r;
    r.ragioneSociale = "Bianchi Srl";
    r.partitaIva = "01234567897";
    await(s().conto().salvaCliente(r, std::nullopt));
    struct Caso {
        const char* nome;
        // Empty for a counter sale. This alone decides whether the message ends with "tavolo
        // libero".
        std::optional<qint64> tavolo;
        qint64 coperti;
        bool fattura;
        const char* testata;
        const char* avviso;
    };
    // The third case has one cover, to get the singular "1 coperto"; the counter sales have none
    // and their header leaves covers out. Each text keeps a %1 for the number, filled in after the
    // print.
    const Caso casi[] = {
        {"banco_scontrino", std::nullopt, 0, false, "2 voci da pagare", "Scontrino n. %1 emesso."},
        {"banco_fattura", std::nullopt, 0, true, "2 voci da pagare", "Fattura n. %1 emessa."},
        {"tavolo_fattura", 3, 1, true, "1 coperto · 2 voci da pagare",
         "Fattura n. %1 emessa, tavolo libero."},
    };
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        finestra->resize(misura);
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(misura.width()));
            apri(ordine(c.coperti, {{"Caffè", 120}, {"Tiramisù", 500}}, c.tavolo));
            // The phone's bar shows the title alone.
            if (misura.width() >= 600) {
                EXPECT_EQ(testoDi("riga_testata"), c.testata);
            }
            if (c.fattura) {
                ASSERT_NO_FATAL_FAILURE(fatturaAlPrimoCliente());
            }
            salvaSchermata(finestra.get(),
                           QStringLiteral("conto_%1_%2x800").arg(c.nome).arg(misura.width()));
            emetti();
            ASSERT_TRUE(attendiChiusa());
            // Six bills are issued in a row, so the expected text takes the number from the
            // fixture instead of a fixed one.
            EXPECT_EQ(avviso(), QString::fromUtf8(c.avviso).arg(numero));
            salvaSchermata(finestra.get(),
                           QStringLiteral("conto_%1_fatto_%2x800").arg(c.nome).arg(misura.width()));
            eliminaRimandati();
        }
    }
}

TEST_F(EmissioneTest, AReceiptAfterChoosingACustomerCarriesNoCustomer) {
    ClientiCompanion r;
    r.ragioneSociale = "Verdi Snc";
    r.codiceFiscale = "VRDMRA80A01H501U";
    await(s().conto().salvaCliente(r, std::nullopt));
    const qint64 id = ordine(2, {{"Conto", 1000}});
    apri(id);
    ASSERT_NO_FATAL_FAILURE(fatturaAlPrimoCliente());
    // This customer has no partita IVA, so the box falls back to the codice fiscale.
    EXPECT_EQ(trova<conto::CasellaCliente>(schermo, "casella_cliente")->dettaglio(),
              "CF VRDMRA80A01H501U");
    tocca("Scontrino");
    emetti();
    ASSERT_TRUE(attendiChiusa());
    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].tipo, "COMMERCIALE");
    // The customer stays chosen on the page for a later invoice, so the receipt has to leave out
    // both the id and the copied data.
    EXPECT_EQ(docs[0].clienteId, std::nullopt);
    EXPECT_EQ(docs[0].clienteJson, std::nullopt);
}

// ---- Nothing to pay

TEST_F(EmissioneTest, NothingToPayClosesTheOrderWithoutADocument) {
    // A counter sale frees no table.
    const std::pair<std::optional<qint64>, const char*> casi[] = {
        {std::nullopt, "Conto chiuso senza scontrino."},
        {3, "Conto chiuso senza scontrino, tavolo libero."},
    };
    for (const auto& [tavolo, testo] : casi) {
        SCOPED_TRACE(testo);
        // `ids` gathers the rows of the orders made so far; emptied here, its first entry is this
        // order's coffee on the second pass too.
        ids.clear();
        const qint64 id = ordine(0, {{"Caffè", 120}}, tavolo);
        // The one row of 1,20 is given away before the page opens, so the bill starts with nothing
        // to pay.
        await(s().repo().omaggio(ids[0], 1));
        apri(id);
        EXPECT_EQ(azione()->text(), "Chiudi il conto · niente da pagare");
        clicca(azione());
        ASSERT_TRUE(attendiChiusa());
        EXPECT_EQ(avviso(), QString::fromUtf8(testo));
        EXPECT_EQ(statoComanda(id), "CHIUSA");
        EXPECT_TRUE(documenti(id).isEmpty());
        eliminaRimandati();
    }
    // Checked once after both cases: neither the counter's closing nor the table's may reach the
    // printer.
    EXPECT_TRUE(stampati.isEmpty());
}

TEST_F(EmissioneTest, ARefusedCloseLeavesThePageOpenWithItsMessage) {
    const qint64 id = ordine(0, {{"Caffè", 120}});
    await(s().repo().omaggio(ids[0], 1));
    apri(id);
    // A row added elsewhere lands between the last redraw and the close.
    auto via = fermaDatabase();
    // Waits behind the held database, ahead of the close that the tap asks for. The page still
    // shows nothing to pay while 2,50 is about to be owed, so the refusal has to come from the
    // close itself.
    auto riga = s().repo().aggiungiVoceLibera(id, "Acqua", 250, 1);
    clicca(azione());
    // Lets both go in the order they were asked: first the new row, then the close that finds it.
    via->set_value();
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), "C'è ancora qualcosa da pagare.");
    EXPECT_TRUE(nav().contiene(schermo));
    EXPECT_EQ(statoComanda(id), "APERTA");
    await(riga);
}

// ---- Outcomes of the print

TEST_F(EmissioneTest, AnUncertainOutcomeAsksAndEachAnswerIsKept) {
    const qint64 id = ordineAlTavolo(2, {{"Conto", 2000}}, 3);
    apri(id);
    // One outcome is queued, so the first attempt is uncertain and the retry, with nothing left in
    // the queue, prints as number 123.
    esiti = {{EsitoRt::incerto, "Collegamento interrotto durante la stampa.", {}, {}}};
    emetti();
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    EXPECT_EQ(testoDomanda(), "Collegamento interrotto durante la stampa.");
    EXPECT_TRUE(trova<VeloOccupato>(schermo, "velo_occupato")->isVisible());
    schermate("conto_domanda_uscito");
    // Neither Escape nor a tap outside closes it.
    premi(finestra.get(), Qt::Key_Escape);
    cliccaFinestra(finestra.get(), QPoint(8, 8));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogo(), "Lo scontrino è uscito?");
    // Nobody knows yet whether the receipt came out, so the till must not lock over the question.
    EXPECT_TRUE(s().sessione().trattenuta());

    // "Non è uscito": the same document printed again.
    rispondi("Non è uscito: riprova");
    ASSERT_TRUE(attendiChiusa());
    ASSERT_EQ(stampati.size(), 2);
    // The same id twice: the retry prints the stored document again and does not make a new one.
    EXPECT_EQ(stampati[0], stampati[1]);
    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].statoFiscale, "STAMPATO");
    EXPECT_EQ(avviso(), "Scontrino n. 123 emesso, tavolo libero.");

    // "Sì, è uscito": printed without numbers.
    const qint64 altro = ordineAlTavolo(2, {{"Conto", 1500}}, 4);
    apri(altro);
    esiti = {{EsitoRt::incerto, "Risposta mancante.", {}, {}}};
    emetti();
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    rispondi("Sì, è uscito");
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(avviso(), "Scontrino emesso, tavolo libero.");
    const QList<Documento> uscito = documenti(altro);
    ASSERT_EQ(uscito.size(), 1);
    EXPECT_EQ(uscito[0].statoFiscale, "STAMPATO");
    // The receipt is taken as printed on the cashier's word, so no number is known and the message
    // above leaves it out.
    EXPECT_EQ(uscito[0].rtNumeroDoc, std::nullopt);
    EXPECT_EQ(statoComanda(altro), "CHIUSA");
    // Two prints for the first bill and one for the second: "Sì, è uscito" records without
    // printing.
    EXPECT_EQ(stampati.size(), 3);
    EXPECT_FALSE(s().sessione().trattenuta());
}

TEST_F(EmissioneTest, TheQuestionClosedFromOutsideIsAskedAgainAndAnsweredAfterThePageWent) {
    const qint64 id = ordine(2, {{"Conto", 2000}});
    apri(id);
    esiti = {{EsitoRt::incerto, "Risposta mancante.", {}, {}}};
    emetti();
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    // The lock layer, for another operator, closes every page and dialog.
    nav().popToFirst();
    ASSERT_TRUE(attendiFuturo(chiusa));
    // The page was taken away and did not close with an answer, so its future ends with an invalid
    // value. That is not a closed bill.
    EXPECT_FALSE(chiusa.result().isValid());
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    // The question now stands over the first page alone: it no longer depends on the bill page
    // that asked it.
    EXPECT_EQ(nav().pagine(), 1);
    EXPECT_TRUE(s().sessione().trattenuta());
    rispondi("Sì, è uscito");
    ASSERT_TRUE(attendi([&] { return statoComanda(id) == "CHIUSA"; }));
    const QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].statoFiscale, "STAMPATO");
    // Asking again must not print again: the answer settles the one attempt made.
    EXPECT_EQ(stampati.size(), 1);
    // The lock is released after the answer is recorded, so the closed order seen above does not
    // yet prove it.
    ASSERT_TRUE(attendi([&] { return !s().sessione().trattenuta(); }));
    EXPECT_EQ(inCima(), nullptr);
}

TEST_F(EmissioneTest, AFailedPrintOffersRetryAndNeverStoresASecondDocument) {
    const qint64 id = ordine(2, {{"Conto", 2000}});
    apri(id);
    tasti({"5", "0"});
    esiti = {{EsitoRt::nonRaggiungibile, "Stampante fiscale non raggiungibile.", {}, {}},
             {EsitoRt::errore, "Carta esaurita.", {}, {}}};
    emetti();
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    EXPECT_EQ(testoDomanda(), "Stampante fiscale non raggiungibile.");
    rispondi("Riprova");
    // Both failures have the same title, so the wait is on the text: the title alone would match
    // the first dialog before the retry had even run.
    ASSERT_TRUE(attendi([&] { return testoDomanda() == "Carta esaurita."; }));
    EXPECT_EQ(stampati.size(), 2);
    EXPECT_EQ(stampati[0], stampati[1]);
    // "Chiudi": the page keeps its part, payments and typed amount.
    rispondi("Chiudi");
    ASSERT_TRUE(attendiLibera());
    EXPECT_EQ(nav().inCima(), schermo);
    // The 50 typed is still there, so the cashier can tap again without entering the payment anew.
    EXPECT_EQ(schermo->incasso().digitato(), "50");
    QList<Documento> docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].statoFiscale, "ERRORE");
    EXPECT_FALSE(s().sessione().trattenuta());

    // The next tap stores one document in its place; a tap outside the error
    // dialog closes it too.
    esiti = {{EsitoRt::errore, "Carta esaurita.", {}, {}}};
    emetti();
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    cliccaFinestra(finestra.get(), QPoint(8, 8));
    ASSERT_TRUE(attendiLibera());
    // The new attempt takes the place of the failed document. Were it added beside it, the order
    // would have two here.
    EXPECT_EQ(documenti(id).size(), 1);
    // With no outcome queued this one prints, and the 50 kept since the start gives 30,00 of
    // change on 20,00, hence the dialog.
    emetti();
    ASSERT_TRUE(attendiDialogo("Resto"));
    rispondi("Fatto");
    ASSERT_TRUE(attendiChiusa());
    docs = documenti(id);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].statoFiscale, "STAMPATO");
}

// An attempt not issued that recorded a kept document of its order found
// printed: when that paid the order, the page closes to the room and what
// became of the document ends the closing message, where a dialog would have
// gone with the page; when something is left, the page stays and a dialog
// over it tells it. Told once either way.
TEST_F(EmissioneTest, WhatAKeptDocumentBecameOfOutlivesThePageItClosed) {
    const QString tenuta = QStringLiteral(
        "La fattura di Rossi Srl del tavolo 2 (14,50 €) è uscita: l'ho registrata; il tavolo è "
        "chiuso.");
    const ModalitaPagamento contanti =
        await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
    // The same failed attempt twice, told apart by what the kept document pays meanwhile: the
    // whole 14,50, or 4,50 of it with 10,00 still owed.
    for (const bool pagato : {true, false}) {
        SCOPED_TRACE(pagato ? "paid" : "still owed");
        const qint64 id = ordineAlTavolo(0, {{"Menù", 1450}}, 2);
        apri(id);
        RisultatoRt r{EsitoRt::errore,
                      QStringLiteral("Questo documento non è stato emesso: il conto del tavolo 2 "
                                     "è già tutto pagato."),
                      {},
                      {}};
        r.daRifare = true;
        // This text must reach the cashier once: at the end of the closing message when the page
        // goes, in a dialog when it stays.
        r.registrate = tenuta;
        esiti = {r};
        // The print is held so that the other document can be recorded while this attempt is under
        // way, and the page finds it when it reads the bill again.
        trattieni = true;
        emetti();
        ASSERT_TRUE(attendi([&] { return !inAttesa.isEmpty(); }));
        // Meanwhile the kept invoice is recorded as printed.
        if (pagato)
            stampato({.comandaId = id, .pagamenti = {{contanti, 1450, 0}}});
        else
            stampato({.comandaId = id,
                      .quota = kLibera,
                      .pagamenti = {{contanti, 450, 0}},
                      .importoQuota = 450});
        trattieni = false;
        libera();
        ASSERT_TRUE(attendiDialogo(kNonEmesso));
        rispondi(QStringLiteral("Chiudi"));
        if (pagato) {
            ASSERT_TRUE(attendiChiusa());
            EXPECT_EQ(inCima(), nullptr);
            EXPECT_TRUE(avviso().endsWith(QStringLiteral(". ") + tenuta)) << avviso().toStdString();
            // The name is counted because the text could end the message correctly and still
            // appear earlier in it.
            EXPECT_EQ(avviso().count(QStringLiteral("Rossi Srl")), 1) << avviso().toStdString();
        } else {
            ASSERT_TRUE(attendi(
                [&] { return inCima() != nullptr && trovaTesto(inCima(), kRegistrataAltrove); }))
                << avviso().toStdString();
            auto* testo = trova<QLabel>(inCima(), "testo_dialogo");
            ASSERT_NE(testo, nullptr);
            // As announced: the label holds its amounts to their signs.
            EXPECT_EQ(testo->accessibleName().toStdString(), tenuta.toStdString());
            rispondi(QStringLiteral("OK"));
            ASSERT_TRUE(attendiLibera());
            EXPECT_EQ(nav().inCima(), schermo);
            // Already told by the dialog, so the snack bar must not repeat it.
            EXPECT_FALSE(avviso().contains(QStringLiteral("Rossi Srl")));
        }
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(EmissioneTest, ARefusedOrFailedDocumentShowsItsMessageWithOK) {
    const qint64 id = ordine(2, {{"Conto", 2000}});
    apri(id);
    // Paid in full elsewhere between the last redraw and the tap.
    auto via = fermaDatabase();
    ContoRepo* conto = &s().conto();
    // Stands in for another till: it stores and marks as printed a document for the whole bill.
    // Being asked before the tap, it runs first once the database is released.
    auto altrove = s().db().run([conto, id](Conn& c) {
        const NuovoDocumento tutto{.comandaId = id, .tipo = QStringLiteral("COMMERCIALE")};
        conto->segnaStampato(c, conto->creaDocumento(c, tutto, std::nullopt), 1, 1);
    });
    clicca(azione());
    via->set_value();
    await(altrove);
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    EXPECT_EQ(testoDomanda(), "Non c'è niente da pagare in questa parte del conto.");
    // Trying again would meet the same refusal, since nothing is left to pay, so the dialog offers
    // just "OK".
    EXPECT_EQ(trovaTesto(inCima(), "Riprova"), nullptr);
    // Nothing was printed: the till may lock while the refusal shows.
    EXPECT_FALSE(s().sessione().trattenuta());
    rispondi("OK");
    ASSERT_TRUE(attendiLibera());
    EXPECT_TRUE(nav().contiene(schermo));
    EXPECT_TRUE(stampati.isEmpty());

    // A failure that is not a refusal: the generic text, never the raw one.
    const qint64 altro = ordine(2, {{"Conto", 900}});
    apri(altro);
    // The trigger makes the database refuse the document's insert with a text of its own. That
    // text must not reach the dialog, which shows the generic one.
    await(s().db().run([](Conn& c) {
        c.execute(
            QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON documenti "
                           "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    }));
    tasti({"1", "0"});
    emetti();
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    EXPECT_EQ(testoDomanda(), kErroreGenerico);
    rispondi("OK");
    ASSERT_TRUE(attendiLibera());
    EXPECT_EQ(schermo->incasso().digitato(), "10");
    // The failed insert leaves no trace: no document to print, and the typed 10 still on the page
    // for another attempt.
    EXPECT_TRUE(documenti(altro).isEmpty());
}

// ---- The inactivity lock

TEST_F(EmissioneTest, TheLockDoesNotFallFromTheTapToTheRecording) {
    ASSERT_NO_FATAL_FAILURE(entraConBlocco());

    const qint64 id = ordine(2, {{"Conto", 2000}});
    apri(id);
    trattieni = true;
    esiti = {{EsitoRt::incerto, "Risposta mancante.", {}, {}}};
    emetti();
    // A slow print.
    ASSERT_TRUE(attendi([&] { return !inAttesa.isEmpty(); }));
    // Well past the limit of 2 while the print is under way: locking here would take the page from
    // under a document not yet recorded.
    tic(10);
    EXPECT_TRUE(s().sessione().operatore().has_value());
    libera();
    // The question waiting.
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    tic(10);
    EXPECT_TRUE(s().sessione().operatore().has_value());
    rispondi("Sì, è uscito");
    ASSERT_TRUE(attendiChiusa());
    ASSERT_TRUE(attendi([&] { return !s().sessione().trattenuta(); }));
    // Released: the limit applies again.
    tic(2);
    // Shows that the clock does lock once the hold is gone; without this the checks above would
    // pass even with a lock that never falls.
    EXPECT_FALSE(s().sessione().operatore().has_value());
}

// Nothing printed and the failure recorded: the till may lock while
// "Documento non emesso" shows; "Riprova" holds the lock again while it prints.
TEST_F(EmissioneTest, TheLockFallsWhileAFailedIssueIsShownAndRiprovaHoldsItAgain) {
    ASSERT_NO_FATAL_FAILURE(entraConBlocco());

    const qint64 id = ordine(2, {{"Conto", 2000}});
    apri(id);
    trattieni = true;
    // The first attempt fails and "Riprova" succeeds with a given number. Both are held by
    // `trattieni`, so the lock can be tried during each.
    esiti = {{EsitoRt::errore, "Carta esaurita.", {}, {}}, {EsitoRt::ok, {}, 9, {}}};
    emetti();
    ASSERT_TRUE(attendi([&] { return !inAttesa.isEmpty(); }));
    tic(10);
    EXPECT_TRUE(s().sessione().operatore().has_value());
    libera();
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    EXPECT_FALSE(s().sessione().trattenuta());

    // "Riprova": held again from the tap to the record.
    rispondi("Riprova");
    // The retry's print has to be waiting before the hold is checked: right after the tap it may
    // not have been asked yet.
    ASSERT_TRUE(attendi([&] { return !inAttesa.isEmpty(); }));
    EXPECT_TRUE(s().sessione().trattenuta());
    tic(10);
    EXPECT_TRUE(s().sessione().operatore().has_value());
    libera();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_FALSE(s().sessione().trattenuta());

    // Left on the dialog, the till locks.
    const qint64 altro = ordine(2, {{"Conto", 1500}});
    apri(altro);
    // The outcome now comes at once: what is tested is the dialog left unattended, not the print.
    trattieni = false;
    esiti = {{EsitoRt::nonRaggiungibile, "Stampante fiscale non raggiungibile.", {}, {}}};
    emetti();
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    tic(2);
    EXPECT_FALSE(s().sessione().operatore().has_value());
}

// ---- Looks

TEST_F(EmissioneTest, TheMainButtonsFourStates) {
    // 8,00 and 5,00 make the 13,00 seen below. The states are reached by splitting with no row
    // chosen, by typing less than the bill, by clearing it, and by a bill with nothing to pay.
    apri(ordine(2, {{"Pizza", 800}, {"Birra", 500}}));
    tocca("Split conto");
    EXPECT_EQ(azione()->text(), "Scegli le voci da pagare");
    EXPECT_FALSE(azione()->isEnabled());
    schermate("conto_azione_scegli");
    tocca("Annulla split");
    clicca(tessera("Carta"));
    // 5 is less than 13,00, so the button adds a payment; one press of the delete key removes the
    // digit and it goes back to issuing the whole bill.
    tasti({"5"});
    EXPECT_EQ(azione()->text(), "Aggiungi pagamento · 5,00 €");
    EXPECT_TRUE(azione()->isEnabled());
    schermate("conto_azione_aggiungi");
    tasti({conto::kCancella});
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 13,00 €");
    schermate("conto_azione_emetti");

    const qint64 omaggio = ordine(0, {{"Caffè", 120}});
    // `ids` was not emptied and still starts with the first order's rows, so the coffee just added
    // is the last one.
    await(s().repo().omaggio(ids.last(), 1));
    apri(omaggio);
    EXPECT_EQ(azione()->text(), "Chiudi il conto · niente da pagare");
    // Nothing to pay does not disable the button, unlike a split with no row chosen: the order
    // still has to be closed.
    EXPECT_TRUE(azione()->isEnabled());
    schermate("conto_azione_chiudi");
}
