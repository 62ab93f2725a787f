#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/comandi_custom.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "fiscale/vendita_rt.h"
#include "util/numero_cifre.h"

namespace tavolex {

using namespace testi_rt;
using namespace comandi_custom;

// What the printer still owes, settled one item at a time, each decided by
// the table from the journal as it stands after the last step: receipts a
// recovery closed are voided, closings proven; none left, the document prints.
std::optional<RisultatoRt> StampaFiscale::_saldaRegistroCustom(CustomRtSessione& s,
                                                               const DocumentoVista& vista,
                                                               const QStringList& lista) {
    using namespace recupero;
    using registro::Voce;
    const qint64 id = vista.documento.id;
    const bool fattura = vista.documento.tipo == kFattura;
    const auto nonEmesso = [&](const QString& causa) {
        const QString testo =
            QStringLiteral("Sulla stampante fiscale era rimasto uno scontrino incompleto ") +
            causa + QStringLiteral(": il documento non è stato emesso.");
        _segnaErrore(id, testo);
        return RisultatoRt{EsitoRt::errore, testo, {}, {}};
    };
    // The items whose counters this attempt read already: read once each.
    QSet<qint64> letti;
    for (int passi = 0; passi < 64; ++passi) {
        const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
        const QList<qint64> ids = registro::documenti(righe);
        const registro::Stampati stampati = _conto.stampati(ids).result();
        const QHash<qint64, Documento> sostituite = _conto.sostituite(ids).result();
        const QList<qint64> chiavi = sostituite.keys();
        std::optional<Voce> voce;
        Passo passo = Passo::salta;
        for (const Voce& v :
             registro::aperte(righe, stampati, QSet<qint64>(chiavi.begin(), chiavi.end()))) {
            const std::optional<Documento> s =
                v.documentoId && v.documentoId != id && sostituite.contains(*v.documentoId)
                    ? std::optional(sostituite.value(*v.documentoId))
                    : std::nullopt;
            const Contesto c{v.documentoId == id, vendita::stessa(v.lista, lista),
                             letti.contains(v.riga), s.has_value(),
                             s && s->comandaId == vista.documento.comandaId &&
                                 s->quota == vista.documento.quota};
            passo = decidi(v, c);
            if (passo != Passo::salta) {
                voce = v;
                break;
            }
        }
        if (!voce) return std::nullopt;
        const Voce& v = *voce;
        const auto numeri = [&] {
            return ScontrinoDaAnnullare{
                int(qMin<qint64>(v.z.value_or(0), 9999)),
                int(qMin<qint64>(v.numero.value_or(0), 9999)),
                v.quando.isValid() ? v.quando : QDateTime::currentDateTime()};
        };
        switch (passo) {
            case Passo::leggiContatori: {
                letti.insert(v.riga);
                const QStringList comandi{kContatori, contatoreDi(v.fattura)};
                _logTutti(comandi, s.run(comandi, false), id);
                continue;
            }
            case Passo::annullaVoce:
                // Found voided already: by hand, or by an earlier void whose
                // reply was lost. Found missing: trusted only where no counter
                // proved it numbered.
                if (auto esito = _annullaAbbandonatoCustom(s, id, numeri(), true, true,
                                                           v.annulloIniziato || v.risposta))
                    return esito;
                continue;
            case Passo::prendi:
                return _emesso(id, v.fattura, v.fattura ? std::nullopt : v.numero, v.z);
            case Passo::chiedi: {
                // Its own closing went out and no counter tells any more.
                _segnaErrore(id, QStringLiteral("Numero del documento non verificabile"));
                // The question names the kind (set for every issue's outcome).
                return RisultatoRt{EsitoRt::incerto, conteggioIlleggibile(fattura), {}, {}};
            }
            case Passo::chiediVoce: {
                // Nothing read can prove whether it took the number after
                // the counter read before it: the printer's journal shows it.
                const qint64 numero = v.prima.value_or(0) + 1;
                const QString testo =
                    QStringLiteral(
                        "Un tentativo precedente ha chiuso sulla stampante fiscale uno scontrino "
                        "incompleto (solo le righe stampate prima dell'interruzione) senza poterne "
                        "leggere il numero, e i contatori della stampante non lo possono più dire. "
                        "Se è stato numerato è lo scontrino n. %1%2: guardalo sul giornale della "
                        "stampante. Questo documento non è stato stampato.")
                        .arg(numero)
                        .arg(v.z ? QStringLiteral(" della chiusura %1").arg(*v.z) : QString());
                _segnaErrore(id, testo);
                return RisultatoRt{
                    EsitoRt::incerto, testo, {}, {}, DubbioRt::scontrinoIncompleto, numero};
            }
            case Passo::daProvare:
                return nonEmesso(QStringLiteral(
                    "e, chiuso da un tentativo, non riesco a leggerne il numero. Riprova: se è "
                    "stato numerato, lo annullo prima di stampare il documento"));
            case Passo::annullaAMano:
                return nonEmesso(
                    v.numero ? QStringLiteral("n. %1, e non riesco a leggerne la chiusura per "
                                              "annullarlo. Annullalo dalla stampante, poi riprova")
                                   .arg(*v.numero)
                             : QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                                              "Annullalo dalla stampante, poi riprova"));
            case Passo::riprendi:
                _conto.lasciaSostituita(*v.documentoId, id).waitForFinished();
                continue;
            case Passo::lasciaSostituita:
                _conto.lasciaSostituita(*v.documentoId, std::nullopt).waitForFinished();
                continue;
            case Passo::registraSostituita:
                if (auto esito = _registraSostituita(righe, v, vista)) return esito;
                continue;
            case Passo::diversa: {
                const QString testo = QStringLiteral(
                    "Sulla stampante fiscale è già uscita la fattura di un tentativo precedente di "
                    "questo conto, con importi diversi da questo documento: non la stampo di "
                    "nuovo. Controlla la fattura sulla stampante.");
                _segnaErrore(id, testo);
                return RisultatoRt{EsitoRt::errore, testo, {}, {}};
            }
            default:
                return std::nullopt;
        }
    }
    _segnaErrore(id, kNonRispondeNienteEmesso);
    return RisultatoRt{EsitoRt::errore, kNonRispondeNienteEmesso, {}, {}};
}

std::optional<RisultatoRt> StampaFiscale::_registraSostituita(const QList<RtLog>& righe,
                                                              const registro::Voce& voce,
                                                              const DocumentoVista& vista) {
    const qint64 sostituita = *voce.documentoId;
    const DocumentoVista fattura = _conto.caricaDocumento(sostituita).result();
    // Its number only where the closing's reply carried it.
    std::optional<qint64> numero;
    for (const RtLog& r : righe)
        if (r.id == voce.riga && registro::riuscito(r.risposta.value_or(QString())))
            if (const auto n = FatturaRt::numeroDaRisposta(*r.risposta)) numero = *n;
    // The document issued now was computed without it: where the two sell
    // the same rows it is dropped, and the bill made again from what is left.
    if (!_conto.registraSostituita(sostituita, numero, voce.z, vista.documento.id).result())
        return std::nullopt;
    QString cliente;
    try {
        cliente = _cliente(fattura.documento.clienteJson).ragioneSociale.trimmed();
    } catch (const std::exception&) {
    }
    QString quale = QStringLiteral("la fattura");
    if (numero) quale += QStringLiteral(" n. %1").arg(*numero);
    if (!cliente.isEmpty()) quale += QStringLiteral(" intestata a ") + cliente;
    RisultatoRt r{
        EsitoRt::errore,
        QStringLiteral("Sulla stampante fiscale è già uscita ") + quale +
            QStringLiteral(", da un tentativo precedente di questo conto: l'ho registrata come è "
                           "stata stampata. Questo documento non è stato emesso: rifai il conto "
                           "per quello che resta da pagare."),
        numero, voce.z};
    r.daRifare = true;
    return r;
}

std::optional<RisultatoRt> StampaFiscale::_annullaAbbandonatoCustom(
    CustomRtSessione& s, qint64 documentoId, const ScontrinoDaAnnullare& scontrino, bool numerato,
    bool forseGiaAnnullato, bool forseMancante) {
    const auto nonEmesso = [&](EsitoRt esito, const QString& causa) {
        const QString testo =
            QStringLiteral("Sulla stampante fiscale era rimasto aperto uno scontrino incompleto ") +
            causa;
        _segnaErrore(documentoId, testo);
        return RisultatoRt{esito, testo, {}, {}};
    };
    if (!numerato)
        return nonEmesso(EsitoRt::errore,
                         QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                                        "Annullalo dalla stampante, poi riprova: il documento "
                                        "non è stato emesso."));
    const RisultatoRt annullo =
        _annullaCustomSu(s, documentoId, scontrino.numeroZ, scontrino.numero, scontrino.data,
                         forseGiaAnnullato, forseMancante);
    if (annullo.esito == EsitoRt::ok) return std::nullopt;
    const QString quale =
        QStringLiteral("(chiusura %1, numero %2)").arg(scontrino.numeroZ).arg(scontrino.numero);
    // The void may have printed: the question asks about the void, and
    // whatever the answer the next attempt checks it on the printer first.
    if (annullo.esito == EsitoRt::incerto) {
        RisultatoRt r = nonEmesso(
            EsitoRt::incerto,
            quale + QStringLiteral(
                        ": la comunicazione si è interrotta mentre lo annullavo, e il documento "
                        "di annullo può essere uscito o no. Questo documento non è stato "
                        "stampato: al prossimo tentativo, se l'annullo non è uscito, lo annullo "
                        "prima di stamparlo."));
        r.dubbio = DubbioRt::annulloDelRecupero;
        r.numeroIncompleto = scontrino.numero;
        return r;
    }
    return nonEmesso(EsitoRt::errore,
                     quale + QStringLiteral(" e non sono riuscito ad annullarlo: ") +
                         annullo.messaggio +
                         QStringLiteral(" Annullalo dalla stampante, poi riprova: il documento "
                                        "non è stato emesso."));
}

QFuture<void> StampaFiscale::registraIncompleto(ContoRepo& conto, qint64 documentoId, bool suo,
                                                const QString& messaggio) {
    return conto.db().run([&conto, documentoId, suo, messaggio](Conn& c) {
        c.transaction([&] {
            conto.logRt(c, registro::kRispostaIncompleto, QStringLiteral("OK"),
                        suo ? registro::kSi : QStringLiteral("NO"), documentoId);
            conto.segnaErrore(c, documentoId, messaggio);
        });
    });
}

}  // namespace tavolex
