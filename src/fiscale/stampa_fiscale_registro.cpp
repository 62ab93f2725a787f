#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_rt.h"
#include "fiscale/sostituite_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "fiscale/vendita_rt.h"
#include "giornale/comandi_custom.h"
#include "util/numero_cifre.h"

namespace tavolex {

using namespace testi_rt;
using namespace comandi_custom;

// What the printer still owes, settled one item at a time, each decided by
// the table from the journal as it stands after the last step: receipts a
// recovery closed are voided, closings proven; none left, the document (or
// the day close) goes on.
std::optional<RisultatoRt> StampaFiscale::_saldaRegistroCustom(CustomRtSessione& s,
                                                               std::optional<qint64> id,
                                                               bool fattura,
                                                               const QStringList& lista) {
    using namespace recupero;
    using registro::Voce;
    const auto segna = [&](const QString& testo) {
        if (id) _segnaErrore(*id, testo);
    };
    // Whose it is, when another bill left it: " (dal conto del tavolo 2) ".
    const auto diChi = [&](const Voce& v) -> QString {
        if (!v.documentoId || v.documentoId == id) return QStringLiteral(" ");
        ContoRepo& conto = _conto;
        const std::optional<DocumentoVista> altro =
            conto.db()
                .run([&conto, d = *v.documentoId](Conn& c) -> std::optional<DocumentoVista> {
                    const Documenti& t = conto.db().documenti();
                    if (!t.select().where(t.id.equals(d)).getOptional(c)) return std::nullopt;
                    return conto.caricaDocumento(c, d);
                })
                .result();
        if (!altro) return QStringLiteral(" ");
        return altro->tavoloNome ? QStringLiteral(" (dal conto del tavolo ") + *altro->tavoloNome +
                                       QStringLiteral(") ")
                                 : QStringLiteral(" (da un conto al banco) ");
    };
    const auto nonEmesso = [&](const Voce& v, const QString& causa) {
        // A whole receipt a recovery closed is said to be one.
        const bool intero = v.tipo == Voce::Tipo::chiusura || v.intero;
        const QString testo =
            (intero
                 ? QStringLiteral("Sulla stampante fiscale è rimasto lo scontrino di un tentativo "
                                  "precedente")
                 : QStringLiteral("Sulla stampante fiscale era rimasto uno scontrino "
                                  "incompleto")) +
            diChi(v) + causa +
            (id ? QStringLiteral(": il documento non è stato emesso.") : QStringLiteral("."));
        segna(testo);
        return RisultatoRt{EsitoRt::errore, testo, {}, {}};
    };
    // The items whose counters this attempt read already: read once each.
    QSet<qint64> letti;
    // The receipt the day close just voided: its document settled once voided.
    std::optional<Voce> annullata;
    Sostituite tenute(_conto, id);
    for (int passi = 0; passi < 64; ++passi) {
        const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
        const QList<qint64> ids = registro::documenti(righe);
        const registro::Stampati stampati = _conto.stampati(ids).result();
        const QSet<qint64> sostituite = tenute.leggi(ids);
        const QList<Voce> voci = registro::aperte(righe, stampati, sostituite, letti);
        _annullataAllaChiusura(annullata, voci, sostituite);
        const auto prossima = registro::prossima(voci, [&](const Voce& v) {
            return _contestoDi(tenute, voci, v, letti, id, fattura, lista, false);
        });
        // The day close never makes its Z over a closing only a reading now
        // could prove, that reading refused or unreadable.
        if (!prossima) return id ? std::nullopt : _nonProvateAllaChiusura(voci, letti);
        const auto& [v, passo] = *prossima;
        const auto numeri = [&] {
            return ScontrinoDaAnnullare{
                int(qMin<qint64>(v.z.value_or(0), 9999)),
                int(qMin<qint64>(v.numero.value_or(0), 9999)),
                v.quando.isValid() ? v.quando : QDateTime::currentDateTime()};
        };
        // The receipt an answer or an act is about, named by its key.
        const auto suVoce = [&](RisultatoRt r, DubbioRt dubbio, std::optional<qint64> numero) {
            r.dubbio = dubbio;
            r.numeroIncompleto = numero;
            r.zIncompleto = v.z;
            r.chiaveIncompleto = registro::chiaveVoce(v);
            r.quandoIncompleto = v.quando;
            return r;
        };
        switch (passo) {
            case Passo::leggiContatori: {
                letti.insert(v.riga);
                inviaGiornalato(_conto, s, {kContatori, contatoreDi(v.fattura)}, id);
                continue;
            }
            case Passo::annullaVoce: {
                // Found voided already: by hand, or by an earlier void whose
                // reply was lost. Found missing: settled only where no counter
                // proved it numbered; where one did, its closure is wrong and
                // is read again.
                const bool forseMancante = v.perRisposta || v.annullatoAMano;
                if (!id) annullata = v;
                // A whole receipt a recovery closed is said to be one, never
                // an incomplete body.
                const bool intero = v.tipo == Voce::Tipo::chiusura || v.intero;
                // A check refusing the void proves it voided only after a
                // void of ours that may have printed, or one at the keys.
                const bool forseAnnullato = v.annulloIniziato || v.annullatoAMano;
                if (auto esito = _annullaAbbandonatoCustom(s, id, numeri(), true, forseAnnullato,
                                                           forseMancante, diChi(v), intero)) {
                    // Refused: voided at the printer's keys, then told.
                    if (esito->esito == EsitoRt::errore)
                        return suVoce(*esito, DubbioRt::annulloAMano, v.numero);
                    return esito;
                }
                continue;
            }
            case Passo::prendi:
                return _emesso(*id, v.fattura, v.fattura ? std::nullopt : v.numero);
            case Passo::registraAltro:
                if (v.tipo == Voce::Tipo::parziale && v.z) {
                    // A body another attempt closed: its closure was read
                    // right after that closing, in rows its document does
                    // not hold. The row that records it keeps it that
                    // document's once its list is past the rows read.
                    ContoRepo& conto = _conto;
                    const QString riga = registro::kCorpoPreso + QStringLiteral(" R%1").arg(v.riga);
                    conto.db()
                        .run([&conto, d = *v.documentoId, n = v.numero, z = *v.z, riga](Conn& c) {
                            c.transaction([&] {
                                conto.segnaStampato(c, d, n, z);
                                conto.logRt(c, riga, QStringLiteral("OK"), QString(), d);
                            });
                        })
                        .waitForFinished();
                    continue;
                }
                _segnaStampato(*v.documentoId, v.fattura ? std::nullopt : v.numero);
                continue;
            case Passo::chiedi: {
                // Its own closing went out and no counter tells any more.
                // The day close: a document nobody answered about.
                if (!id) return _chiediSenzaRisposta(v);
                segna(QStringLiteral("Numero del documento non verificabile"));
                // The question names the kind (set for every issue's outcome);
                // its "No" is journalled by the item's key, and settles it.
                RisultatoRt r{
                    EsitoRt::incerto,
                    v.chiusaAiTasti ? conteggioRiavviato(fattura) : conteggioIlleggibile(fattura),
                    {},
                    {}};
                r.chiaveIncompleto = registro::chiaveVoce(v);
                return r;
            }
            case Passo::chiediVoce: {
                // Nothing read can prove whether it took the number after
                // the counter read before it: the printer's journal shows it.
                const qint64 numero = v.prima.value_or(0) + 1;
                const QString testo =
                    QStringLiteral(
                        "Un tentativo precedente ha chiuso sulla stampante fiscale uno scontrino "
                        "incompleto%4senza poterne leggere il numero, e i contatori della "
                        "stampante non lo possono più dire. Ha solo le righe stampate prima "
                        "dell'interruzione. Se è stato numerato è lo scontrino n. %1%2: guardalo "
                        "sul giornale della stampante.%3")
                        .arg(numero)
                        .arg(v.z ? QStringLiteral(" della chiusura %1").arg(*v.z) : QString())
                        .arg(id ? QStringLiteral(" Questo documento non è stato stampato.")
                                : QString())
                        .arg(diChi(v));
                segna(testo);
                return suVoce(RisultatoRt{EsitoRt::incerto, testo, {}, {}},
                              DubbioRt::scontrinoIncompleto, numero);
            }
            case Passo::daProvare:
                return nonEmesso(
                    v, QStringLiteral("e, chiuso da un tentativo, non riesco a leggerne il numero. "
                                      "Riprova: se è stato numerato, lo annullo prima ") +
                           (id ? QStringLiteral("di stampare il documento")
                               : QStringLiteral("della chiusura")));
            case Passo::annullaAMano:
                return suVoce(
                    nonEmesso(v, v.numero ? QStringLiteral("n. %1, e non riesco a leggerne la "
                                                           "chiusura per annullarlo. %2")
                                                .arg(*v.numero)
                                                .arg(kAnnullaDallaStampante)
                                          : QStringLiteral("e non riesco a leggerne il numero per "
                                                           "annullarlo. ") +
                                                kAnnullaDallaStampante),
                    DubbioRt::annulloAMano, v.numero);
            case Passo::chiediSostituita:
                return _chiediSostituita(v, id, !id && !v.fattura && !_propria(v, false));
            case Passo::chiediPrecedente:
                return _chiediPrecedente(v, id);
            case Passo::riprendi:
            case Passo::lasciaSostituita:
            case Passo::registraSostituita: {
                // Its number only where the closing's reply carried it.
                std::optional<qint64> numero;
                for (const RtLog& r : righe)
                    if (r.id == v.riga && registro::riuscito(r.risposta.value_or(QString())))
                        if (const auto n = FatturaRt::numeroDaRisposta(*r.risposta)) numero = *n;
                // A receipt's, the counter read before it plus one.
                if (!v.fattura) numero = v.numero;
                if (auto esito = _passoSostituita(passo, v, id, numero)) return esito;
                continue;
            }
            case Passo::diversa:
                if (!id) return RisultatoRt{EsitoRt::errore, kFatturaDiversaAllaChiusura, {}, {}};
                segna(kFatturaDiversa);
                return RisultatoRt{EsitoRt::errore, kFatturaDiversa, {}, {}};
            default:
                return std::nullopt;
        }
    }
    segna(kNonRispondeNienteEmesso);
    return RisultatoRt{EsitoRt::errore, kNonRispondeNienteEmesso, {}, {}};
}

std::optional<RisultatoRt> StampaFiscale::_annullaAbbandonatoCustom(
    CustomRtSessione& s, std::optional<qint64> documentoId, const ScontrinoDaAnnullare& scontrino,
    bool numerato, bool forseGiaAnnullato, bool forseMancante, const QString& diChi, bool intero) {
    const auto nonEmesso = [&](EsitoRt esito, const QString& causa) {
        const QString testo =
            (intero ? QStringLiteral("Sulla stampante fiscale è rimasto lo scontrino di un "
                                     "tentativo precedente")
                    : QStringLiteral(
                          "Sulla stampante fiscale era rimasto aperto uno scontrino incompleto")) +
            diChi + causa;
        if (documentoId) _segnaErrore(*documentoId, testo);
        return RisultatoRt{esito, testo, {}, {}};
    };
    if (!numerato)
        return nonEmesso(EsitoRt::errore,
                         QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                                        "Annullalo dalla stampante, poi riprova: il documento "
                                        "non è stato emesso."));
    bool nessuno = false;
    const RisultatoRt annullo =
        _annullaCustomSu(s, documentoId, scontrino.numeroZ, scontrino.numero, scontrino.data,
                         forseGiaAnnullato, forseMancante, &nessuno);
    if (annullo.esito == EsitoRt::ok) return std::nullopt;
    // A receipt a counter proved numbered that the check does not find: the
    // key's closure is wrong, and the ledger reads it again.
    if (nessuno) return std::nullopt;
    const QString quale =
        QStringLiteral("(chiusura %1, numero %2)").arg(scontrino.numeroZ).arg(scontrino.numero);
    // The void may have printed: the question asks about the void, and
    // whatever the answer the next attempt checks it on the printer first.
    if (annullo.esito == EsitoRt::incerto) {
        RisultatoRt r = nonEmesso(
            EsitoRt::incerto,
            quale +
                QStringLiteral(
                    ": la comunicazione si è interrotta mentre lo annullavo, e il documento di "
                    "annullo può essere uscito o no. ") +
                (documentoId
                     ? QStringLiteral("Questo documento non è stato stampato: al prossimo "
                                      "tentativo, se l'annullo non è uscito, lo annullo prima di "
                                      "stamparlo.")
                     : QStringLiteral("La chiusura non è stata eseguita: riprovala, e se l'annullo "
                                      "non è uscito lo annullo prima della chiusura.")));
        r.dubbio = DubbioRt::annulloDelRecupero;
        r.numeroIncompleto = scontrino.numero;
        return r;
    }
    QString perche = annullo.messaggio;
    if (!perche.isEmpty()) perche[0] = perche.at(0).toLower();
    return nonEmesso(EsitoRt::errore,
                     quale + QStringLiteral(" e non sono riuscito ad annullarlo: ") + perche +
                         QLatin1Char(' ') + kAnnullaDallaStampante +
                         (documentoId ? QStringLiteral(": il documento non è stato emesso.")
                                      : QStringLiteral(": la chiusura non è stata eseguita.")));
}

QFuture<void> StampaFiscale::registraIncompleto(ContoRepo& conto, std::optional<qint64> documentoId,
                                                const RisultatoRt& risultato, bool suo,
                                                const QString& messaggio) {
    const QString comando =
        registro::kRispostaIncompleto + QLatin1Char(' ') + risultato.chiaveIncompleto;
    return conto.db().run([&conto, documentoId, comando, suo, messaggio](Conn& c) {
        c.transaction([&] {
            conto.logRt(c, comando, QStringLiteral("OK"),
                        suo ? registro::kSi : QStringLiteral("NO"), documentoId);
            if (documentoId) conto.segnaErrore(c, *documentoId, messaggio);
            // An earlier receipt said standing is no print of this document:
            // left unprinted, it gives way to the next document of its order.
            segnaChiusura(conto, c, documentoId);
        });
    });
}

QFuture<void> StampaFiscale::registraAnnulloAMano(ContoRepo& conto,
                                                  std::optional<qint64> documentoId,
                                                  const RisultatoRt& risultato) {
    return conto
        .logRt(registro::kAnnullatoAMano + QLatin1Char(' ') + risultato.chiaveIncompleto,
               QStringLiteral("OK"), QStringLiteral("OK"), documentoId)
        .then([](qint64) {});
}

RisultatoRt StampaFiscale::_chiediPrecedente(const registro::Voce& voce, std::optional<qint64> id) {
    const std::optional<qint64> numero =
        voce.prima ? std::optional<qint64>(*voce.prima + 1) : std::nullopt;
    // This bill's own earlier receipt, or one whose document was made again
    // otherwise since (its row gone), met by any attempt or the day close.
    const bool suo = id && voce.documentoId == id;
    const QString testo =
        (suo ? QStringLiteral("Un tentativo precedente di questo conto ha chiuso sulla stampante "
                              "fiscale uno scontrino diverso da questo documento, e i contatori "
                              "della stampante non possono più dire se è uscito. ")
             : QStringLiteral("Un tentativo precedente ha chiuso sulla stampante fiscale uno "
                              "scontrino di un conto rifatto poi in altro modo, e i contatori "
                              "della stampante non possono più dire se è uscito. ")) +
        (numero ? QStringLiteral("Se è uscito è lo scontrino n. %1%2: guardalo sul giornale della "
                                 "stampante. ")
                      .arg(*numero)
                      .arg(voce.z ? QStringLiteral(" della chiusura %1").arg(*voce.z) : QString())
                : QStringLiteral("Guardalo sul giornale della stampante. ")) +
        (id ? QStringLiteral("Questo documento non è stato stampato.")
            : QStringLiteral("La chiusura non è stata eseguita."));
    if (id) _segnaErrore(*id, testo);
    // The day close asks it as it asks of a receipt a recovery closed.
    RisultatoRt r{EsitoRt::incerto,
                  testo,
                  {},
                  {},
                  id ? DubbioRt::scontrinoPrecedente : DubbioRt::scontrinoIncompleto,
                  numero};
    r.zIncompleto = voce.z;
    r.chiaveIncompleto = registro::chiaveVoce(voce);
    r.quandoIncompleto = voce.quando;
    return r;
}

}  // namespace tavolex
