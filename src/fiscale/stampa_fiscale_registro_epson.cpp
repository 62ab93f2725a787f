#include <QSet>

#include "data/codici.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_epson.h"
#include "fiscale/sostituite_rt.h"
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
    const IndirizzoRt& ind, std::optional<qint64> id, bool fattura, const QStringList& lista,
    const PrimaDelPrimoByte& primaDelPrimoByte) {
    using namespace recupero;
    using registro::Voce;
    namespace ep = registro::epson;
    const auto fermo = [&](EsitoRt esito, const QString& testo) {
        if (id) _segnaErrore(*id, testo);
        return RisultatoRt{esito, testo, {}, {}};
    };
    // What stops: this document, or the day close.
    const QString nonFatto = id ? QStringLiteral(": il documento non è stato emesso.")
                                : QStringLiteral(": la chiusura non è stata eseguita.");
    const QString& nonRisponde = id ? kNonRispondeNienteEmesso : kNessunaChiusura;
    const QString nonQuesto = id ? QStringLiteral(", che non è questo conto") : QString();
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
    // A receipt the cashier is asked to void at the printer: "L'ho annullato"
    // journals the act by its key, and the next attempt checks it.
    const auto aMano = [](RisultatoRt r, const Voce& v) {
        r.dubbio = DubbioRt::annulloAMano;
        r.numeroIncompleto = v.numero;
        r.zIncompleto = v.z;
        r.chiaveIncompleto = registro::chiaveVoce(v);
        r.quandoIncompleto = v.quando;
        return r;
    };
    QSet<qint64> letti;
    QSet<qint64> annulliTentati;
    // The receipt the day close just voided: its document settled once voided.
    std::optional<Voce> annullata;
    Sostituite tenute(_conto, id);
    for (int passi = 0; passi < 64; ++passi) {
        const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
        const QList<qint64> ids = registro::documenti(righe);
        const registro::Stampati stampati = _conto.stampati(ids).result();
        const QSet<qint64> sostituite = tenute.leggi(ids);
        const QList<Voce> voci = ep::aperte(righe, stampati, sostituite, letti);
        _annullataAllaChiusura(annullata, voci, sostituite);
        const auto prossima = registro::prossima(voci, [&](const Voce& v) {
            return _contestoDi(tenute, voci, v, letti, id, fattura, lista, true);
        });
        // The day close never makes its Z over a closing only a reading now
        // could prove, that reading refused or unreadable.
        if (!prossima) return id ? std::nullopt : _nonProvateAllaChiusura(voci, letti);
        const auto& [v, passo] = *prossima;
        switch (passo) {
            case Passo::leggiContatori: {
                letti.insert(v.riga);
                const QString& lettura = ep::letturaDi(v.fattura);
                // The closure on a run of its own: its refusal must not keep
                // the counter unread.
                const EpsonRtClient::Esito chiusura = leggi({ep::kZ});
                if (chiusura.risposte.isEmpty() && chiusura.errore)
                    return fermo(EsitoRt::errore, nonRisponde);
                const EpsonRtClient::Esito esito = leggi({lettura});
                const QString r = esito.risposte.value(0);
                if (esito.risposte.isEmpty() && esito.errore)
                    return fermo(EsitoRt::errore, nonRisponde);
                if (!ep::contatore(v.fattura, r))
                    return fermo(EsitoRt::errore,
                                 QStringLiteral("La stampante fiscale non ha dato il contatore "
                                                "che dice se un tentativo precedente ha chiuso il "
                                                "documento (") +
                                     lettura + QStringLiteral(" → ") +
                                     (esito.risposte.isEmpty() ? QStringLiteral("nessuna risposta")
                                      : r.trimmed().isEmpty()  ? QStringLiteral("risposta vuota")
                                                               : r.trimmed()) +
                                     QStringLiteral(")") + nonFatto + QStringLiteral(" Riprova."));
                continue;
            }
            case Passo::annullaVoce: {
                const int zv = int(qMin<qint64>(*v.z, 9999));
                const int numero = int(qMin<qint64>(*v.numero, 9999));
                const QString quale =
                    QStringLiteral(
                        "Sulla stampante fiscale è rimasto lo scontrino n. %1 della "
                        "chiusura %2 di un tentativo precedente")
                        .arg(numero)
                        .arg(zv) +
                    nonQuesto;
                // Tried once: a check that found it voided already settles it
                // by its journal row; anything else stops.
                if (annulliTentati.contains(v.riga))
                    return aMano(
                        fermo(EsitoRt::errore, quale +
                                                   QStringLiteral(", e non sono riuscito ad "
                                                                  "annullarlo. ") +
                                                   kAnnullaDallaStampante + nonFatto),
                        v);
                annulliTentati.insert(v.riga);
                if (!id) annullata = v;
                const RisultatoRt annullo =
                    _annullaEpson(id, ind, zv, numero,
                                  v.quando.isValid() ? v.quando : QDateTime::currentDateTime(),
                                  primaDelPrimoByte);
                if (annullo.esito == EsitoRt::ok || annullo.esito == EsitoRt::errore) continue;
                if (annullo.esito == EsitoRt::nonRaggiungibile)
                    return fermo(EsitoRt::errore, nonRisponde);
                // The void may have printed: asked about the void; the next
                // attempt checks it on the printer first.
                RisultatoRt r = fermo(
                    EsitoRt::incerto,
                    quale +
                        QStringLiteral(": la comunicazione si è interrotta mentre lo annullavo, e "
                                       "il documento di annullo può essere uscito o no. ") +
                        (id ? QStringLiteral("Questo documento non è stato stampato: al prossimo "
                                             "tentativo, se l'annullo non è uscito, lo annullo "
                                             "prima di stamparlo.")
                            : QStringLiteral("La chiusura non è stata eseguita: riprovala, e se "
                                             "l'annullo non è uscito lo annullo prima della "
                                             "chiusura.")));
                r.dubbio = DubbioRt::annulloDelRecupero;
                r.numeroIncompleto = numero;
                return r;
            }
            case Passo::prendi:
            case Passo::registraAltro: {
                // Its closure went unread: a reading now bounds it, and where
                // it still reads the one read before it, places it.
                if (!v.z && v.zPrima) leggi({ep::kZ});
                const std::optional<qint64> numero = v.fattura ? v.prima : v.numero;
                if (passo == Passo::prendi) return _emesso(*id, v.fattura, numero);
                _segnaStampato(*v.documentoId, numero);
                continue;
            }
            case Passo::chiedi: {
                // The day close: a document nobody answered about.
                if (!id) return _chiediSenzaRisposta(v);
                _segnaErrore(*id, QStringLiteral("Numero del documento non verificabile"));
                // Its "No" is journalled by the item's key, and settles it.
                RisultatoRt r{
                    EsitoRt::incerto,
                    v.chiusaAiTasti ? conteggioRiavviato(fattura) : conteggioIlleggibile(fattura),
                    {},
                    {}};
                r.chiaveIncompleto = registro::chiaveVoce(v);
                return r;
            }
            case Passo::diversa:
                return fermo(EsitoRt::errore, id ? kFatturaDiversa : kFatturaDiversaAllaChiusura);
            case Passo::chiediSostituita:
                return _chiediSostituita(v, id, !id && !v.fattura && !_propria(v, true));
            case Passo::chiediPrecedente:
                return _chiediPrecedente(v, id);
            case Passo::riprendi:
            case Passo::lasciaSostituita:
            case Passo::registraSostituita:
                // Proven printed, it took the number the counter read before it
                // gave (for a receipt, the last one taken plus one).
                if (auto esito = _passoSostituita(passo, v, id,
                                                  v.prova != Prova::mosso ? std::nullopt
                                                  : v.fattura             ? v.prima
                                                                          : v.numero))
                    return esito;
                continue;
            case Passo::annullaAMano:
                return aMano(
                    fermo(EsitoRt::errore,
                          (v.numero ? QStringLiteral("Sulla stampante fiscale è rimasto lo "
                                                     "scontrino n. %1 di un tentativo precedente")
                                          .arg(*v.numero)
                                    : QStringLiteral("Sulla stampante fiscale è rimasto uno "
                                                     "scontrino di un tentativo precedente")) +
                              nonQuesto +
                              (v.numero ? QStringLiteral(", e non riesco a leggerne la chiusura "
                                                         "per annullarlo. ")
                                        : QStringLiteral(", e non riesco a leggerne il numero per "
                                                         "annullarlo. ")) +
                              kAnnullaDallaStampante + nonFatto),
                    v);
            default:
                return std::nullopt;
        }
    }
    // The printer answered every step and the ledger did not settle.
    return fermo(EsitoRt::errore,
                 QStringLiteral("Non riesco a chiarire cosa un tentativo precedente ha lasciato "
                                "sulla stampante fiscale") +
                     nonFatto + QStringLiteral(" Riprova."));
}

}  // namespace tavolex
