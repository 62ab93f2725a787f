/*
 * Weighs the journal entries still open against the documents stored in the database, so that a
 * recovery or the daily close can decide what to do with each. A document's sale is rebuilt from
 * its stored data and compared with the list the journal holds, and the outcome goes with the
 * entry's proof into a recupero::Contesto. Once the close has dealt with an entry, its document is
 * released here too. Database work is waited for, so these calls block.
 */
#include <utility>

#include "data/codici.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_rt.h"
#include "fiscale/sostituite_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/vendita_rt.h"
#include "giornale/comandi_custom.h"

namespace tavolex {

// An invoice's customer lines go in before the receipt commands. The result passes through
// vendita::di, the form that vendita::stessa is given on the other side.
std::optional<QStringList> StampaFiscale::_venditaDi(const DocumentoVista& vista, bool epson) {
    const Documento& d = vista.documento;
    try {
        QStringList lista;
        if (d.tipo == kFattura) {
            const ClienteFattura cliente = _cliente(d.clienteJson);
            if (epson)
                lista << FatturaEpson::righeCliente(cliente);
            else
                lista << comandi_custom::kApriFattura << FatturaRt::datiCliente(cliente);
        }
        lista << _comandiScontrino(vista, epson ? &EpsonReceiptBuilder::buildScontrino
                                                : &FiscalReceiptBuilder::buildScontrino);
        return vendita::di(lista);
    } catch (const std::exception&) {
        // Refused by the builder, or a customer unreadable: nothing to compare.
        return std::nullopt;
    }
}

// True when the entry's document is still unprinted, of the same kind, and would produce the same
// sale today. A document edited since the attempt, or one that can't be rebuilt, gives false.
bool StampaFiscale::_propria(const registro::Voce& v, bool epson) {
    if (!v.documentoId) return false;
    ContoRepo& conto = _conto;
    const std::optional<DocumentoVista> vista =
        conto.db()
            .run([&conto, id = *v.documentoId](Conn& c) -> std::optional<DocumentoVista> {
                const Documenti& t = conto.db().documenti();
                const std::optional<Documento> d = t.select().where(t.id.equals(id)).getOptional(c);
                // Checked on the bare row first, so the whole document is loaded just for a
                // candidate.
                if (!d || d->statoFiscale == kStampato || d->rtErrore == kFatturaSostituita)
                    return std::nullopt;
                return conto.caricaDocumento(c, id);
            })
            .result();
    if (!vista || (vista->documento.tipo == kFattura) != v.fattura) return false;
    const std::optional<QStringList> vendita = _venditaDi(*vista, epson);
    return vendita && vendita::stessa(v.lista, *vendita);
}

// An empty id means the daily close is asking; otherwise it is the document being worked on.
recupero::Contesto StampaFiscale::_contesto(const Sostituite& tenute,
                                            const QList<registro::Voce>& voci,
                                            const registro::Voce& v, bool uguale, bool letto,
                                            std::optional<qint64> id, bool epson) {
    using recupero::Prova;
    recupero::Contesto c = tenute.contesto(v, uguale, letto);
    c.chiusuraGiornaliera = !id;
    // Another document's: the day close settles it, and so does any attempt
    // when it is a whole body a recovery closed.
    const bool altrui =
        !id || (v.documentoId != id && v.tipo == registro::Voce::Tipo::parziale && v.intero);
    // With id 7, a whole parziale entry of document 5 counts as another's, while a chiusura entry
    // of document 5 does not. The proof is tested before _propria, which costs a database read and
    // a rebuild.
    c.propria = altrui && v.prova == Prova::mosso && _propria(v, epson);
    // Reads c.sostituita, so tenute.contesto must have filled c before this.
    c.tenutaDiversa = c.sostituita && !v.fattura && v.prova == Prova::mosso && !_propria(v, epson);
    c.altraChiusura = registro::altraChiusuraAperta(voci, v);
    c.senzaRisposta = !id && v.tipo == registro::Voce::Tipo::chiusura && v.prova == Prova::ignoto &&
                      !v.leggibile && _senzaRisposta(voci, v);
    return c;
}

recupero::Contesto StampaFiscale::_contestoDi(const Sostituite& tenute,
                                              const QList<registro::Voce>& voci,
                                              const registro::Voce& v, const QSet<qint64>& letti,
                                              std::optional<qint64> id, bool fattura,
                                              const QStringList& lista, bool epson) {
    // The Epson's lists of both kinds look alike: the kind tells them apart.
    const bool uguale = (!epson || v.fattura == fattura) && vendita::stessa(v.lista, lista);
    return _contesto(tenute, voci, v, uguale, letti.contains(v.riga), id, epson);
}

// With closings of one document at rows 40 and 52, row 40 gives false at once and only row 52 goes
// on to the document's state.
bool StampaFiscale::_senzaRisposta(const QList<registro::Voce>& voci, const registro::Voce& v) {
    if (!v.documentoId) return false;
    // An attempt after this closing settled it, or was made on an answer.
    for (const registro::Voce& w : voci)
        if (w.documentoId == v.documentoId && w.tipo == registro::Voce::Tipo::chiusura &&
            w.riga > v.riga)
            return false;
    ContoRepo& conto = _conto;
    return conto.db()
        .run([&conto, id = *v.documentoId](Conn& c) {
            const Documenti& t = conto.db().documenti();
            const std::optional<Documento> d = t.select().where(t.id.equals(id)).getOptional(c);
            return d && d->statoFiscale == kErrore && d->rtErrore != kStampaNonAvvenuta &&
                   !documentoTenuto(*d);
        })
        .result();
}

void StampaFiscale::_annullataAllaChiusura(std::optional<registro::Voce>& voce,
                                           const QList<registro::Voce>& voci,
                                           const QSet<qint64>& sostituite) {
    if (!voce) return;
    // Emptied before the checks below, so a second call does nothing even when this one returns
    // early. Finding the entry in voci means it was not voided, so voci must be read after the
    // voiding.
    const registro::Voce v = *std::exchange(voce, std::nullopt);
    if (!v.documentoId) return;
    // Not voided (a check found none, a failure), or another closing of its
    // document still to settle: nothing to do yet.
    for (const registro::Voce& w : voci)
        if (w.riga == v.riga || w.documentoId == v.documentoId) return;
    // A replaced document is released through lasciaSostituita alone and never reaches the flag
    // reset below.
    if (sostituite.contains(*v.documentoId)) {
        _conto.lasciaSostituita(*v.documentoId, std::nullopt).waitForFinished();
        return;
    }
    ContoRepo& conto = _conto;
    conto.db()
        .run([&conto, id = *v.documentoId](Conn& c) { conto.segnaChiusuraInviata(c, id, false); })
        .waitForFinished();
}

}  // namespace tavolex
