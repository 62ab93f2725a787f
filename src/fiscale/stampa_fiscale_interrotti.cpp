#include "data/codici.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/registro_epson.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "giornale/comandi_custom.h"

namespace tavolex {

using namespace comandi_custom;
namespace ep = registro::epson;

// What a stopped program left of the document is in the journal, every
// command written as it went out: a closing that never went out left nothing
// the printer can hold closed; one that went out is an item of the ledger,
// proven by the counter read before it and the one read now, for either make.
bool StampaFiscale::saldaInterrottoOra(qint64 documentoId) {
    using registro::Voce;
    try {
        const std::optional<IndirizzoRt> indirizzo = _indirizzo();
        if (!indirizzo) return true;
        const bool epson = indirizzo->epson;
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
        // The document's last closing, the list the stopped attempt sent,
        // and whether a reading now proves any of its items (a body its
        // recovery closed among them: proven now, a closure at the keys
        // later cannot hide it).
        // The counters to read: the receipts', the invoices'.
        bool daLeggere[2] = {false, false};
        const auto chiusura = [&]() -> std::optional<Voce> {
            const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
            const registro::Stampati stampati =
                _conto.stampati(registro::documenti(righe)).result();
            std::optional<Voce> ultima;
            daLeggere[0] = daLeggere[1] = false;
            for (const Voce& v :
                 epson ? ep::aperte(righe, stampati) : registro::aperte(righe, stampati)) {
                if (v.documentoId != documentoId) continue;
                if (v.prova == recupero::Prova::ignoto && v.leggibile) daLeggere[v.fattura] = true;
                // A body its recovery closed that was its whole receipt is
                // its closing as much as its own list's.
                if (v.tipo == Voce::Tipo::chiusura || v.intero) ultima = v;
            }
            return ultima;
        };
        const auto nonAvvenuta = [&] {
            _segnaErrore(documentoId, kStampaNonAvvenuta);
            return false;
        };
        std::optional<Voce> v = chiusura();
        if (daLeggere[0] || daLeggere[1]) {
            // One journalled reading: the closure and the counters of the kinds.
            QStringList letture;
            for (const bool fattura : {false, true})
                if (daLeggere[fattura])
                    letture << (epson ? ep::letturaDi(fattura) : contatoreDi(fattura));
            if (epson) {
                // The closure on a run of its own: its refusal must not keep
                // the counters unread.
                for (const QStringList& lettura : {QStringList{ep::kZ}, letture}) {
                    const EpsonRtClient::Esito e =
                        _epson.run(indirizzo->ip, indirizzo->porta, lettura);
                    _logTutti(lettura.mid(0, e.risposte.size()), e.risposte, documentoId);
                }
            } else {
                _custom.sessione(indirizzo->ip, indirizzo->porta, [&](CustomRtSessione& s) {
                    inviaGiornalato(_conto, s, QStringList{kContatori} + letture, documentoId);
                });
            }
            v = chiusura();
        }
        if (!v) return nonAvvenuta();
        if (v->prova != recupero::Prova::mosso) return true;
        // Closed, but what stands is another sale of the document's bill (a
        // payment or a line since changed): the document's own never closed,
        // and the ledger settles what stands.
        if (!_propria(*v, epson)) return nonAvvenuta();
        // Stored under the closure its readings prove: a closure read now
        // only bounds it, since a close at the printer's keys may lie between.
        if (epson) {
            if (!v->z) {
                const EpsonRtClient::Esito e =
                    _epson.run(indirizzo->ip, indirizzo->porta, {ep::kZ});
                _logTutti(QStringList{ep::kZ}.mid(0, e.risposte.size()), e.risposte, documentoId);
            }
            _emesso(documentoId, v->fattura, v->fattura ? v->prima : v->numero);
        } else {
            _emesso(documentoId, v->fattura, v->fattura ? std::nullopt : v->numero);
        }
        return false;
    } catch (...) {
        // The database or the printer failed: the paper tells.
        return true;
    }
}

}  // namespace tavolex
