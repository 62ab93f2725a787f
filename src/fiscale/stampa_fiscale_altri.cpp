#include "data/codici.h"
#include "fiscale/comandi_custom.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_rt.h"
#include "fiscale/sostituite_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/vendita_rt.h"

namespace tavolex {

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

bool StampaFiscale::_propria(const registro::Voce& v, bool epson) {
    if (!v.documentoId) return false;
    ContoRepo& conto = _conto;
    const std::optional<DocumentoVista> vista =
        conto.db()
            .run([&conto, id = *v.documentoId](Conn& c) -> std::optional<DocumentoVista> {
                const Documenti& t = conto.db().documenti();
                const std::optional<Documento> d = t.select().where(t.id.equals(id)).getOptional(c);
                if (!d || d->statoFiscale == kStampato || d->rtErrore == kFatturaSostituita)
                    return std::nullopt;
                return conto.caricaDocumento(c, id);
            })
            .result();
    if (!vista || (vista->documento.tipo == kFattura) != v.fattura) return false;
    const std::optional<QStringList> vendita = _venditaDi(*vista, epson);
    return vendita && vendita::stessa(v.lista, *vendita);
}

recupero::Contesto StampaFiscale::_contesto(const Sostituite& tenute,
                                            const QList<registro::Voce>& voci,
                                            const registro::Voce& v, bool uguale, bool letto,
                                            std::optional<qint64> id, bool epson) {
    using recupero::Prova;
    recupero::Contesto c = tenute.contesto(v, uguale, letto);
    c.chiusuraGiornaliera = !id;
    c.propria = !id && v.prova == Prova::mosso && _propria(v, epson);
    c.tenutaDiversa = c.sostituita && !v.fattura && v.prova == Prova::mosso && !_propria(v, epson);
    c.altraChiusura = registro::altraChiusuraAperta(voci, v);
    return c;
}

}  // namespace tavolex
