#include <QSet>

#include "data/codici.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_epson.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "fiscale/vendita_rt.h"

namespace tavolex {

using namespace testi_rt;

// What the Epson still owes, settled one item at a time by the same table as
// the Custom's, from the journal as it stands after the last step; none
// left, the document prints. A reading the printer refuses or leaves
// unanswered stops the attempt: nothing prints on an unproven count.
std::optional<RisultatoRt> StampaFiscale::_saldaRegistroEpson(
    const IndirizzoRt& ind, const DocumentoVista& vista, const QStringList& lista,
    const PrimaDelPrimoByte& primaDelPrimoByte) {
    using namespace recupero;
    using registro::Voce;
    namespace ep = registro::epson;
    const qint64 id = vista.documento.id;
    const bool fattura = vista.documento.tipo == kFattura;
    const auto fermo = [&](EsitoRt esito, const QString& testo) {
        _segnaErrore(id, testo);
        return RisultatoRt{esito, testo, {}, {}};
    };
    // One reading on a connection of its own, journalled: the closure
    // counter and, when told, the document counter of the kind.
    const auto leggi = [&](const QStringList& comandi) {
        EpsonRtClient::Esito esito;
        try {
            esito = _epson.run(ind.ip, ind.porta, comandi, std::nullopt, primaDelPrimoByte);
        } catch (const ErroreRt& e) {
            esito.errore = e;
        }
        _logTutti(comandi.mid(0, esito.risposte.size()), esito.risposte, id);
        return esito;
    };
    QSet<qint64> letti;
    QSet<qint64> annulliTentati;
    for (int passi = 0; passi < 64; ++passi) {
        const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
        const registro::Stampati stampati = _conto.stampati(registro::documenti(righe)).result();
        const auto prossima = registro::prossima(ep::aperte(righe, stampati), [&](const Voce& v) {
            return Contesto{v.documentoId == id,
                            v.fattura == fattura && vendita::stessa(v.lista, lista),
                            letti.contains(v.riga)};
        });
        if (!prossima) return std::nullopt;
        const auto& [v, passo] = *prossima;
        switch (passo) {
            case Passo::leggiContatori: {
                letti.insert(v.riga);
                const QString& lettura = ep::letturaDi(v.fattura);
                const EpsonRtClient::Esito esito = leggi({ep::kZ, lettura});
                const QString r = esito.risposte.value(1);
                if (esito.risposte.isEmpty() && esito.errore)
                    return fermo(EsitoRt::errore, kNonRispondeNienteEmesso);
                if (!ep::contatore(v.fattura, r))
                    return fermo(
                        EsitoRt::errore,
                        QStringLiteral("La stampante fiscale non ha dato il contatore "
                                       "che dice se un tentativo precedente ha chiuso il "
                                       "documento (") +
                            lettura + QStringLiteral(" → ") +
                            (esito.risposte.size() < 2 ? QStringLiteral("nessuna risposta")
                             : r.trimmed().isEmpty()   ? QStringLiteral("risposta vuota")
                                                       : r.trimmed()) +
                            QStringLiteral("): il documento non è stato emesso. Riprova."));
                continue;
            }
            case Passo::annullaVoce: {
                const int zv = int(qMin<qint64>(*v.z, 9999));
                const int numero = int(qMin<qint64>(*v.numero, 9999));
                const QString quale =
                    QStringLiteral(
                        "Sulla stampante fiscale è rimasto lo scontrino n. %1 della "
                        "chiusura %2 di un tentativo precedente, che non è questo "
                        "conto")
                        .arg(numero)
                        .arg(zv);
                // Tried once: a check that found it voided already settles it
                // by its journal row; anything else stops.
                if (annulliTentati.contains(v.riga))
                    return fermo(EsitoRt::errore,
                                 quale + QStringLiteral(", e non sono riuscito ad annullarlo. "
                                                        "Annullalo dalla stampante, poi riprova: "
                                                        "il documento non è stato emesso."));
                annulliTentati.insert(v.riga);
                const RisultatoRt annullo =
                    _annullaEpson(id, ind, zv, numero,
                                  v.quando.isValid() ? v.quando : QDateTime::currentDateTime(),
                                  primaDelPrimoByte);
                if (annullo.esito == EsitoRt::ok || annullo.esito == EsitoRt::errore) continue;
                if (annullo.esito == EsitoRt::nonRaggiungibile)
                    return fermo(EsitoRt::errore, kNonRispondeNienteEmesso);
                // The void may have printed: asked about the void; the next
                // attempt checks it on the printer first.
                RisultatoRt r = fermo(
                    EsitoRt::incerto,
                    quale + QStringLiteral(": la comunicazione si è interrotta mentre lo "
                                           "annullavo, e il documento di annullo può essere "
                                           "uscito o no. Questo documento non è stato stampato: "
                                           "al prossimo tentativo, se l'annullo non è uscito, lo "
                                           "annullo prima di stamparlo."));
                r.dubbio = DubbioRt::annulloDelRecupero;
                r.numeroIncompleto = numero;
                return r;
            }
            case Passo::prendi: {
                std::optional<qint64> z = v.z;
                // Its closure went unread: the counter now, no closure made
                // since (the journal would hold it).
                if (!z) z = ep::z(leggi({ep::kZ}).risposte.value(0));
                return _emesso(id, v.fattura, v.fattura ? v.prima : v.numero, z);
            }
            case Passo::chiedi:
                _segnaErrore(id, QStringLiteral("Numero del documento non verificabile"));
                return RisultatoRt{EsitoRt::incerto, conteggioIlleggibile(fattura), {}, {}};
            case Passo::diversa:
                return fermo(EsitoRt::errore, kFatturaDiversa);
            case Passo::annullaAMano:
                return fermo(
                    EsitoRt::errore,
                    v.numero ? QStringLiteral("Sulla stampante fiscale è rimasto lo scontrino n. "
                                              "%1 di un tentativo precedente, che non è questo "
                                              "conto, e non riesco a leggerne la chiusura per "
                                              "annullarlo. Annullalo dalla stampante, poi "
                                              "riprova: il documento non è stato emesso.")
                                   .arg(*v.numero)
                             : QStringLiteral("Sulla stampante fiscale è rimasto uno scontrino di "
                                              "un tentativo precedente, che non è questo conto, e "
                                              "non riesco a leggerne il numero per annullarlo. "
                                              "Annullalo dalla stampante, poi riprova: il "
                                              "documento non è stato emesso."));
            default:
                return std::nullopt;
        }
    }
    // The printer answered every step and the ledger did not settle.
    return fermo(EsitoRt::errore,
                 QStringLiteral("Non riesco a chiarire cosa un tentativo precedente ha lasciato "
                                "sulla stampante fiscale: il documento non è stato emesso. "
                                "Riprova."));
}

}  // namespace tavolex
