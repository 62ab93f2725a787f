#include "data/codici.h"
#include "fiscale/comandi_custom.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"

namespace tavolex {

using namespace comandi_custom;

// What a stopped program left of the document is in the journal, every
// command written as it went out: a closing that never went out left nothing
// the printer can hold closed; one that went out is an item of the ledger,
// proven by the counter read before it and the one read now.
bool StampaFiscale::saldaInterrottoOra(qint64 documentoId) {
    using registro::Voce;
    try {
        const std::optional<IndirizzoRt> indirizzo = _indirizzo();
        // The Epson's documents are asked about.
        if (!indirizzo || indirizzo->epson) return true;
        ContoRepo& conto = _conto;
        const std::optional<Documento> d =
            conto.db()
                .run([&conto, documentoId](Conn& c) {
                    const Documenti& t = conto.db().documenti();
                    return t.select().where(t.id.equals(documentoId)).getOptional(c);
                })
                .result();
        // Settled already: nothing to ask.
        if (!d || d->statoFiscale != kErrore || d->rtErrore != kStampaInterrotta) return false;
        const auto chiusura = [&]() -> std::optional<Voce> {
            const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
            const registro::Stampati stampati =
                _conto.stampati(registro::documenti(righe)).result();
            for (const Voce& v : registro::aperte(righe, stampati))
                if (v.tipo == Voce::Tipo::chiusura && v.documentoId == documentoId) return v;
            return std::nullopt;
        };
        const auto nonAvvenuta = [&] {
            _segnaErrore(documentoId, kStampaNonAvvenuta);
            return false;
        };
        std::optional<Voce> v = chiusura();
        if (!v) return nonAvvenuta();
        if (v->prova == recupero::Prova::ignoto && v->leggibile) {
            _custom.sessione(indirizzo->ip, indirizzo->porta, [&](CustomRtSessione& s) {
                inviaGiornalato(_conto, s, {kContatori, contatoreDi(v->fattura)}, documentoId);
            });
            v = chiusura();
            if (!v) return nonAvvenuta();
        }
        if (v->prova != recupero::Prova::mosso) return true;
        _emesso(documentoId, v->fattura, v->fattura ? std::nullopt : v->numero, v->z);
        return false;
    } catch (...) {
        // The database or the printer failed: the paper tells.
        return true;
    }
}

}  // namespace tavolex
