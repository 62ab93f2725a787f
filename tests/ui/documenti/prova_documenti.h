/*
 * Supplies tests of the documents screen with a ready fixture: seeded orders and documents, the
 * screen itself, and helpers that click and read it. Seeding goes through the repositories or
 * direct SQL, so a document can be put in a given fiscal state without printing it. A test
 * normally seeds first, then calls `apri()`, which sets the `schermo` pointer that the list,
 * summary and detail helpers dereference. Database work is awaited and screen changes are polled
 * for, so a helper's result can be used on the next line of the test.
 */
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "data/codici.h"
#include "db/select.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/escpos_double.h"
#include "esiti/emissione.h"
#include "harness/prova_servizi.h"
#include "screens/documenti/dettaglio.h"
#include "screens/documenti/documenti_screen.h"
#include "screens/documenti/elenco_documenti.h"
#include "screens/documenti/modulo_annullo.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::test {

// The documents archive over the program's services, every printer pointed
// at loopback doubles before anything can print: the ticket printers at the
// ESC/POS double, the fiscal printer at the Custom double (a test may point
// it elsewhere on 127.0.0.1).
class ProvaDocumenti : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        // No WHERE clause: all rows of `stampanti` get the same address and the port of `cucina`.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1', porta = ?"),
                  {cucina.porta()});
        puntaRt(custom.porta(), QStringLiteral("CUSTOM"));
        s().repo().setOperatore(QStringLiteral("Mario"));
        pagina(new QWidget);
        // The lambdas below copy this pointer. Capturing the local variable by reference would
        // leave them dangling once SetUp returns, while `emissione` lives until TearDown.
        StampaFiscale* stampa = &s().stampaFiscale();
        emissione = std::make_unique<esiti::Emissione>(esiti::ServiziEmissione{
            s().conto(), [stampa](qint64 id) { return stampa->emetti(id); }, s().sessione(), nav(),
            *pendenti,
            [stampa](qint64 id, qint64 z, const QDateTime& data, qint64 numero, bool riapri) {
                return stampa->annulla(id, z, data, numero, riapri);
            }});
    }
    void TearDown() override {
        // Before the window: it asks its questions there.
        emissione.reset();
        ProvaServizi::TearDown();
    }

    // The address is fixed to loopback and only port and model vary, so a test can switch to
    // another double without reaching a real device. The save is awaited, so it is done before the
    // test's next step.
    void puntaRt(quint16 porta, const QString& modello) {
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), modello, porta));
    }

    // Takes whichever payment method the repository lists first, so it relies on that one being
    // cash and on the list not being empty.
    ModalitaPagamento contanti() {
        return await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
    }

    // An order of free rows, at a table or the counter, and its document of
    // everything in "DA_STAMPARE".
    qint64 documento(const QList<std::pair<QString, qint64>>& righe,
                     std::optional<qint64> tavolo = std::nullopt,
                     const QString& tipo = kCommerciale) {
        const qint64 o = await(s().repo().apriComanda(0, tavolo));
        qint64 totale = 0;
        for (const auto& [descrizione, cent] : righe) {
            // Each row adds its cents once to `totale`, so the single payment below covers the
            // order exactly: rows of 1200 and 350 are paid with 1550.
            await(s().repo().aggiungiVoceLibera(o, descrizione, cent, 1));
            totale += cent;
        }
        NuovoDocumento n{.comandaId = o, .pagamenti = {{contanti(), totale, 0}}, .tipo = tipo};
        // Only an invoice gets a customer. The order id in the key keeps customers of different
        // invoices apart, and the JSON repeats the name and VAT number saved here, so the two must
        // be changed together.
        if (tipo == kFattura) {
            n.clienteId = await(s().conto().salvaCliente(
                ClientiCompanion::insert(QStringLiteral("cli-%1").arg(o),
                                         QStringLiteral("Rossi Srl"),
                                         {.partitaIva = QStringLiteral("01234567890")}),
                std::nullopt));
            n.clienteJson = QStringLiteral(
                "{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\"}");
        }
        return await(s().conto().creaDocumento(n));
    }
    // Marks the stored record as printed without calling `emetti`, so this step sends nothing to
    // the fiscal double. Leaving out `numero` and `z` gives a printed document with no printer
    // numbers.
    qint64 stampato(const QList<std::pair<QString, qint64>>& righe,
                    std::optional<qint64> tavolo = std::nullopt,
                    std::optional<qint64> numero = std::nullopt,
                    std::optional<qint64> z = std::nullopt) {
        const qint64 id = documento(righe, tavolo);
        await(s().conto().segnaStampato(id, numero, z));
        return id;
    }
    qint64 inErrore(const QList<std::pair<QString, qint64>>& righe,
                    const QString& tipo = kCommerciale) {
        const qint64 id = documento(righe, std::nullopt, tipo);
        await(s().conto().segnaErrore(id, QStringLiteral("Stampa non avvenuta.")));
        return id;
    }
    // Moves a document to another business day, at that time.
    void sposta(qint64 id, const QDateTime& quando) {
        // Both columns come from the same `quando`: changing only the time would leave the
        // document filed under its old business day.
        eseguiSql(
            s().db(),
            QStringLiteral("UPDATE documenti SET emesso_il = ?, data_contabile = ? WHERE id = ?"),
            {quando.toString(Qt::ISODate), ContoRepo::giornataContabile(quando), id});
    }

    // Reads the row afresh at each call; a `Documento` obtained before an action does not follow
    // later changes.
    Documento doc(qint64 id) {
        return await(s().db().run([this, id](Conn& c) {
            const Documenti& d = s().db().documenti();
            return d.select().where(d.id.equals(id)).getSingle(c);
        }));
    }
    QList<Documento> documenti() {
        return await(s().db().run([this](Conn& c) {
            const Documenti& d = s().db().documenti();
            return d.select().orderBy({d.id.asc()}).get(c);
        }));
    }
    QString statoComanda(qint64 documentoId) {
        // The document must belong to an order, since `comandaId` is dereferenced unchecked.
        const qint64 comanda = *doc(documentoId).comandaId;
        return await(s().db().run([this, comanda](Conn& c) {
            const Comande& t = s().db().comande();
            return t.select().where(t.id.equals(comanda)).getSingle(c).stato;
        }));
    }

    ui::DocumentiScreen* apri() {
        schermo = new ui::DocumentiScreen(
            {s().conto(), *emissione, s().stampaCucina(), nav(), permesso(), orologio});
        nav().push(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        // The list arrives asynchronously; an empty archive also satisfies this wait, because it
        // checks that a result exists, not that it has rows.
        EXPECT_TRUE(attendi([&] { return schermo->elenco().has_value(); }));
        QCoreApplication::processEvents();
        return schermo;
    }
    // Keeps the order in which the list holds its rows, so a comparison checks sorting as well as
    // filtering.
    QList<qint64> ids() {
        QList<qint64> r;
        for (ui::_RigaDocumento* riga : schermo->elencoDocumenti()->righe())
            r << riga->voce().documento.id;
        return r;
    }
    QString riepilogo() { return trova<QLabel>(schermo, "riepilogo")->accessibleName(); }
    QString giornoMostrato() { return trova(schermo, "scegli_giorno")->accessibleName(); }
    // Opens the document in the tablet panel and waits for its detail.
    ui::_Dettaglio* scegli(qint64 id) {
        attendi([&] { return schermo->elencoDocumenti()->riga(id) != nullptr; });
        clicca(schermo->elencoDocumenti()->riga(id));
        // The panel is looked up again on each poll because it may not exist yet, and `vista()`
        // stays empty until the document is loaded.
        EXPECT_TRUE(attendi([&] {
            auto* d = schermo->dettaglio();
            return d != nullptr && d->vista().has_value();
        }));
        QCoreApplication::processEvents();
        return schermo->dettaglio();
    }
    // Opens the document's detail: the tablet's panel, or on a phone the
    // page it pushes; waits until it shows the document.
    ui::_Dettaglio* apriDettaglio(qint64 id, bool telefono) {
        if (!telefono) return scegli(id);
        attendi([&] { return schermo->elencoDocumenti()->riga(id) != nullptr; });
        clicca(schermo->elencoDocumenti()->riga(id));
        ui::_Dettaglio* d = nullptr;
        // `d` is captured by reference so that the detail found by the last poll is the one
        // returned. The top page is asked for on each poll because the click may not have pushed
        // the new one yet.
        EXPECT_TRUE(attendi([&] {
            d = nav().paginaInCima()->findChild<ui::_Dettaglio*>();
            return d != nullptr && d->vista().has_value();
        }));
        return d;
    }
    // The detail reloaded after an action.
    bool ricaricato(ui::_Dettaglio* d, const QString& stato) {
        // `vista()` is tested before it is read, as it can be empty. Pass a state different from
        // the current one, otherwise the wait ends at once and proves no reload.
        return attendi([&] { return d->vista() && d->vista()->documento.statoFiscale == stato; });
    }
    QString avviso() { return nav().avvisi()->testo(); }
    // With no dialog open, `inCima()` gives the top page itself, so a non-null result alone does
    // not prove that a dialog is showing.
    QWidget* dialogo() { return nav().inCima(); }
    bool attendiDialogo(const QString& testo) {
        return attendi(
            [&] { return dialogo() != nullptr && trovaTesto(dialogo(), testo) != nullptr; });
    }
    void rispondi(const QString& testo) {
        QWidget* b = trovaTesto(dialogo(), testo);
        // A failed ASSERT leaves only this helper; the calling test carries on unless it checks
        // for fatal failures.
        ASSERT_NE(b, nullptr) << testo.toStdString();
        clicca(b);
        QCoreApplication::processEvents();
    }

    // The doubles are members, so they are constructed before SetUp asks them for their ports.
    EscposDouble cucina;
    CustomDouble custom;
    std::unique_ptr<esiti::Emissione> emissione;
    ui::DocumentiScreen* schermo = nullptr;
};

}  // namespace tavolex::test
