#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/comandi_custom.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "util/numero_cifre.h"

namespace tavolex {

using namespace testi_rt;

namespace {

using namespace comandi_custom;

// The first 4 characters of a counters reply as the closure they tell, plus 1.
std::optional<qint64> zDa1104(const QString& risposta) {
    if (risposta.size() < 4 || rispostaDiErrore(risposta)) return std::nullopt;
    const std::optional<qint64> z = numeroDaCifre(risposta.left(4));
    if (!z) return std::nullopt;
    return *z + 1;
}

// The link failed: no time, no connection, or a broken send or receive (a
// rejected frame is the printer's refusal).
bool linkCaduto(const QString& r) {
    const std::optional<GuastoLink> g = CustomRtSessione::guasto(r);
    return g && *g != GuastoLink::frameRifiutato;
}

// Nothing reached the printer: no time, or no connection.
bool nonRaggiunta(const QString& r) {
    const std::optional<GuastoLink> g = CustomRtSessione::guasto(r);
    return g == GuastoLink::tempo || g == GuastoLink::connessione;
}

// A reply the printer gave to a command it carried out.
bool riuscito(const QString& r) {
    return !r.isEmpty() && !rispostaDiErrore(r);
}

// The receipt number of a "1003" reply.
std::optional<qint64> numeroDa1003(const QString& r) {
    if (r.size() < 60 || rispostaDiErrore(r)) return std::nullopt;
    return numeroDaCifre(r.mid(56, 4));
}

// The day's invoices, the second block of a "1004" reply; none without it.
std::optional<qint64> fattureDa1004(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (r.size() < 26 || rispostaDiErrore(r)) return std::nullopt;
    return numeroDaCifre(r.mid(13, 4));
}

// The counter a document of the kind moves, and its reading.
const QString& contatoreDi(bool fattura) {
    return fattura ? kTotali : kNumeroScontrino;
}
std::optional<qint64> leggiContatore(bool fattura, const QString& risposta) {
    return fattura ? fattureDa1004(risposta) : numeroDa1003(risposta);
}

// What the journal tells of this document's last attempt on the printer.
struct Precedente {
    // The attempt sent its document and nobody used the printer since: a
    // document the printer holds open, or closed last, is this one.
    bool nostro = false;
    // Every line, payment and customer field of it was acknowledged: what it
    // left holds the whole bill.
    bool completo = false;
    // Complete, and its closing went out after it ("3013" for a receipt,
    // "71043R" for an invoice), its own or a later recovery's.
    bool chiusuraInviata = false;
    std::optional<qint64> numeroZ;
    // The counter this document's closing moves (the receipts' number, the
    // day's invoices), read just before the attempt's list.
    std::optional<qint64> contatorePrima;
    // The invoice number, when a closing reply carried it without an error.
    std::optional<qint64> numeroFattura;
    // The journal row of the closing its own list sent, when no later
    // recovery sent another: what was read after it tells.
    std::optional<qint64> rigaChiusura;
};

// A list's first row: the counters, then the invoice opening or a line.
bool inizioLista(const QList<RtLog>& righe, qsizetype i) {
    if (i + 1 >= righe.size() || righe.at(i).comando != kContatori) return false;
    const QString& dopo = righe.at(i + 1).comando;
    return dopo == kApriFattura || dopo.startsWith(kRiga);
}

Precedente precedente(const ContoRepo::GiornaleDocumento& giornale, bool fattura) {
    const QList<RtLog>& righe = giornale.righe;
    qsizetype inizio = -1;
    for (qsizetype i = righe.size() - 2; i >= 0 && inizio < 0; --i)
        if (inizioLista(righe, i)) inizio = i;
    Precedente p;
    if (inizio < 0) return p;
    p.nostro = !giornale.altriDopoLaRiga(inizio);
    p.numeroZ = zDa1104(righe.at(inizio).risposta.value_or(QString()));
    if (inizio > 0 && righe.at(inizio - 1).comando == contatoreDi(fattura))
        p.contatorePrima =
            leggiContatore(fattura, righe.at(inizio - 1).risposta.value_or(QString()));
    const QString& chiusura = fattura ? kChiudiFattura : kChiudi;
    // The list's rows run until the next session's state reading.
    qsizetype fine = inizio + 1;
    while (fine < righe.size() && righe.at(fine).comando != kStato) ++fine;
    p.completo = true;
    bool tuttiPrima = true;  // every row so far acknowledged: the next one was sent
    for (qsizetype i = inizio; i < fine; ++i) {
        const QString& c = righe.at(i).comando;
        const QString r = righe.at(i).risposta.value_or(QString());
        if ((c.startsWith(kRiga) || c == kPrimaDelloSconto || c.startsWith(kPagamento) ||
             c.startsWith(kCampoCliente) || c == kApriFattura) &&
            !riuscito(r))
            p.completo = false;
        if (c == chiusura && tuttiPrima) {
            p.chiusuraInviata = true;
            p.rigaChiusura = righe.at(i).id;
        }
        tuttiPrima = tuttiPrima && riuscito(r);
    }
    // Later sessions' recoveries that closed it; an invoice's number comes
    // from whichever closing reply carried it.
    for (qsizetype i = inizio; i < righe.size(); ++i) {
        const QString& c = righe.at(i).comando;
        if (i >= fine && c == chiusura) {
            p.chiusuraInviata = true;
            p.rigaChiusura.reset();
        }
        const QString r = righe.at(i).risposta.value_or(QString());
        if (c == kChiudiFattura && riuscito(r))
            if (const auto n = FatturaRt::numeroDaRisposta(r)) p.numeroFattura = *n;
    }
    p.chiusuraInviata = p.chiusuraInviata && p.completo;
    return p;
}

// A receipt a recovery closed and set out to void: its numbers and day, as
// its void commands carry them.
// The void a recovery began that no reply proved done (its last step
// answered "1", or its check "2", voided already, or "0", no such receipt);
// none when there is none.
std::optional<ScontrinoDaAnnullare> annulloSospeso(const QList<RtLog>& righe) {
    QString sospeso;
    QStringList fatti;
    for (const RtLog& riga : righe) {
        const QString& c = riga.comando;
        if (!c.startsWith(kPassoAnnullo) || c.size() < 20) continue;
        const QString chiave = c.mid(5, 14);
        const QChar flag = c.at(19);
        const QString r = riga.risposta.value_or(QString()).trimmed();
        if ((flag == QChar('1') && r == QStringLiteral("1")) ||
            (flag == QChar('9') && (r == QStringLiteral("2") || r == QStringLiteral("0"))))
            fatti << chiave;
        else if (!fatti.contains(chiave))
            sospeso = chiave;
    }
    if (sospeso.isEmpty() || fatti.contains(sospeso)) return std::nullopt;
    const auto n = [&](int da, int quanti) {
        return int(numeroDaCifre(sospeso.mid(da, quanti)).value_or(0));
    };
    const QDate giorno(2000 + n(12, 2), n(10, 2), n(8, 2));
    return ScontrinoDaAnnullare{n(0, 4), n(4, 4), QDateTime(giorno, QTime(0, 0))};
}

// The journal row of the user's answer about an incomplete receipt an
// earlier recovery closed without its number: no printer command.
const QString kRispostaIncompleto = QStringLiteral("SCONTRINO INCOMPLETO");
const QString kSuo = QStringLiteral("SI");

// A body an earlier recovery closed when the counter reading after it was
// lost, so the number it took, if any, is unknown.
struct ChiusoSenzaNumero {
    // The receipt counter read just before the closing: if it closed
    // numbered, it took the next one.
    qint64 prima = 0;
    // The journal row of the lost reading: what was read after it tells.
    qint64 rigaPersa = 0;
    // The day's closure read right after it, and when it was closed.
    std::optional<qint64> z;
    QDateTime quando;
    // The user's answer, once asked: it is on the printer with that number.
    std::optional<bool> suo;
};

// The last body a recovery closed without reading its number; none when
// every body a recovery closed was proven, or dealt with since (a list
// printed, a void sent).
std::optional<ChiusoSenzaNumero> chiusoSenzaNumero(const QList<RtLog>& righe) {
    std::optional<bool> suo;
    for (qsizetype i = righe.size() - 1; i >= 1; --i) {
        const QString& c = righe.at(i).comando;
        if (inizioLista(righe, i) || c.startsWith(kPassoAnnullo)) return std::nullopt;
        if (c == kRispostaIncompleto && !suo.has_value())
            suo = righe.at(i).risposta.value_or(QString()) == kSuo;
        if (c != kChiudi) continue;
        qsizetype j = i - 1;
        if (righe.at(j).comando == kFinePagamenti && j >= 1) --j;
        // A recovery's closing: the counter read just before it and the two after.
        if (righe.at(j).comando != kNumeroScontrino || i + 2 >= righe.size() ||
            righe.at(i + 1).comando != kContatori || righe.at(i + 2).comando != kNumeroScontrino)
            continue;
        const auto prima = numeroDa1003(righe.at(j).risposta.value_or(QString()));
        const auto dopo = numeroDa1003(righe.at(i + 2).risposta.value_or(QString()));
        if (!prima || dopo) return std::nullopt;
        return ChiusoSenzaNumero{
            *prima, righe.at(i + 2).id, zDa1104(righe.at(i + 1).risposta.value_or(QString())),
            QDateTime::fromString(righe.at(i).eseguitoIl, Qt::ISODateWithMs), suo};
    }
    return std::nullopt;
}

// How many journal rows after a lost reading are searched for the next one.
constexpr int kRigheDopo = 64;

// The counter a document of the kind moves (the receipts' number, the
// day's invoices) as the printer next read it after a row, from the journal
// rows written after it by any document or by none. Only readings may come
// before it, and for a receipt an invoice's abort, which numbers none.
struct LetturaSeguente {
    // The first reading with nothing that numbers before it.
    std::optional<qint64> numero;
    std::optional<qint64> z;
    // Nothing that numbers since, so the printer read now tells.
    bool soloLetture = true;
};

LetturaSeguente letturaSeguente(const QList<RtLog>& righe, bool fattura, std::optional<qint64> z) {
    LetturaSeguente l{std::nullopt, z};
    for (const RtLog& riga : righe) {
        const QString& c = riga.comando;
        const QString r = riga.risposta.value_or(QString());
        if (c == contatoreDi(fattura)) {
            l.numero = leggiContatore(fattura, r);
            if (l.numero) return l;
        } else if (c == kContatori) {
            if (const auto letta = zDa1104(r)) l.z = letta;
        } else if (c != kStato && c != kStatoFattura && c != kTotali && c != kNumeroScontrino &&
                   (fattura || c != kAbbandonaFattura)) {
            l.soloLetture = false;
            return l;
        }
    }
    // Rows beyond those searched may hold anything.
    l.soloLetture = righe.size() < kRigheDopo;
    return l;
}

// The document whose list closed the first receipt after a lost reading,
// when nothing before that closing could number one: none when a void, a
// day close or anything else the printer may number came first.
std::optional<qint64> primaChiusuraDopo(const QList<RtLog>& righe) {
    for (const RtLog& riga : righe) {
        const QString& c = riga.comando;
        if (c == kChiudi) return riga.documentoId;
        const bool nonNumera = c == kStato || c == kStatoFattura || c == kContatori ||
                               c == kTotali || c == kNumeroScontrino || c == kAbbandonaFattura ||
                               c.startsWith(kRiga) || c == kPrimaDelloSconto ||
                               c.startsWith(kPagamento) || c == kFinePagamenti ||
                               c.startsWith(kPiede);
        if (!nonNumera) return std::nullopt;
    }
    return std::nullopt;
}

// A closing the printer refused: its own "ERR…" reply, not a link failure.
bool chiusuraRifiutata(const QString& r) {
    return rispostaDiErrore(r) && !linkCaduto(r);
}

}  // namespace

QString StampaFiscale::_unoCustom(const IndirizzoRt& ind, const QString& comando) {
    return _custom.run(ind.ip, ind.porta, {comando}).value(0);
}

// ---- emetti ----

RisultatoRt StampaFiscale::_emettiCustom(const IndirizzoRt& ind, const DocumentoVista& vista,
                                         const PrimaDelPrimoByte& primaDelPrimoByte) {
    // Built before the session: a document the builder refuses never reaches
    // the printer, so its refusal is never a question about the paper.
    QStringList scontrino;
    if (auto rifiuto = _scontrino(vista, &FiscalReceiptBuilder::buildScontrino, scontrino))
        return *rifiuto;
    // Read before the session journals anything of its own.
    const ContoRepo::GiornaleDocumento giornale =
        _conto.giornaleDocumento(vista.documento.id).result();
    // What was read after a recovery's closing whose number was lost, and
    // after this document's closing when others printed since.
    Seguiti seguiti;
    if (const auto chiuso = chiusoSenzaNumero(giornale.righe)) {
        seguiti.dopoLaPersa = _conto.giornaleDopo(chiuso->rigaPersa, kRigheDopo).result();
        // The receipt that closed first after it holds the number after it.
        if (const auto altro = primaChiusuraDopo(seguiti.dopoLaPersa)) {
            const Documento a = _conto.caricaDocumento(*altro).result().documento;
            if (a.tipo != kFattura && a.statoFiscale == kStampato && a.rtNumeroDoc && a.rtNumeroZ)
                seguiti.primoNumerato = {*a.rtNumeroZ, *a.rtNumeroDoc};
        }
    }
    const Precedente p = precedente(giornale, vista.documento.tipo == kFattura);
    if (!p.nostro && p.chiusuraInviata && p.rigaChiusura)
        seguiti.dopoLaChiusura = _conto.giornaleDopo(*p.rigaChiusura, kRigheDopo).result();
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) {
            return _emettiCustomSu(s, vista, scontrino, giornale, seguiti);
        },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_emettiCustomSu(CustomRtSessione& s, const DocumentoVista& vista,
                                           const QStringList& scontrino,
                                           const ContoRepo::GiornaleDocumento& giornale,
                                           const Seguiti& seguiti) {
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;

    if (auto esito = _recuperoCustom(s, vista, giornale, seguiti)) return *esito;
    // The counter this attempt's closing moves, read before it: a later
    // retry proves by it whether this attempt's document was numbered.
    const QStringList contatore{contatoreDi(fattura)};
    _logTutti(contatore, s.run(contatore, false), id);

    QStringList lista{kContatori};
    if (fattura)
        lista << kApriFattura << FatturaRt::datiCliente(_cliente(d.clienteJson)) << scontrino
              << kChiudiFattura;
    else
        lista << scontrino << kNumeroScontrino;

    // One command at a time, stopping at the first reply that reports a
    // failure or that never came: a command left unanswered must not be
    // followed by the rest of the document on a new connection.
    QStringList risposte;
    qsizetype e = -1;
    bool ultimaChiusa = false;
    for (const QString& comando : lista) {
        if (e >= 0) {
            risposte << QString();
            continue;
        }
        const QString r = s.run({comando}, true).value(0);
        ultimaChiusa = s.ultimaChiusa();
        risposte << r;
        if (r.isEmpty() || rispostaDiErrore(r)) e = risposte.size() - 1;
    }
    _logTutti(lista, risposte, id);
    if (e < 0) {
        std::optional<qint64> numeroDoc;
        if (fattura) {
            // The number is the digits the reply ends with: a reply cut by the
            // closing connection ends with some other digits, so it gives none.
            if (!ultimaChiusa)
                if (const auto n = FatturaRt::numeroDaRisposta(risposte.last())) numeroDoc = *n;
        } else {
            numeroDoc = numeroDa1003(risposte.last());
        }
        return _emesso(id, fattura, numeroDoc, zDa1104(risposte.first()));
    }

    const QString& comando = lista.at(e);
    const QString& r = risposte.at(e);
    const qsizetype prima3101 = [&] {
        for (qsizetype i = 0; i < lista.size(); ++i)
            if (lista.at(i).startsWith(kRiga)) return i;
        return lista.size();
    }();
    if (fattura && e < prima3101) {
        const QStringList annulla{kAbbandonaFattura};
        _logTutti(annulla, s.run(annulla, false), id);
    }
    _segnaErrore(id, comando + QStringLiteral(" → ") + r);
    // From the document's closing command on ("3013" closes a receipt,
    // "71043R" an invoice), it may be closed: whatever the reply, only the
    // paper can tell.
    const qsizetype chiusura = lista.indexOf(fattura ? kChiudiFattura : kChiudi);
    if (e == chiusura && chiusuraRifiutata(r))
        return {EsitoRt::incerto,
                QStringLiteral("La stampante fiscale ha rifiutato la chiusura del documento (") +
                    r +
                    QStringLiteral("). Guarda la stampante: se il documento è uscito segnalo "
                                   "come emesso, altrimenti riprova."),
                {},
                {}};
    if ((e > 1 && (linkCaduto(r) || r.isEmpty())) || e >= chiusura)
        return {EsitoRt::incerto, kInterrottaStampa, {}, {}};
    if (e == 0 && nonRaggiunta(r))
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale non risponde. Riprova tra poco."),
                {},
                {}};
    // A link that failed refused nothing: paper and cover are not the matter.
    if (linkCaduto(r) || r.isEmpty())
        return {EsitoRt::errore,
                QStringLiteral("La comunicazione con la stampante fiscale si è interrotta (") +
                    (r.isEmpty() ? QStringLiteral("nessuna risposta") : r) +
                    QStringLiteral(") prima della stampa: il documento non è stato emesso. "
                                   "Riprova tra poco."),
                {},
                {}};
    return {EsitoRt::errore,
            QStringLiteral("La stampante fiscale ha rifiutato il comando ") + comando.left(4) +
                QStringLiteral(" (") + r + QStringLiteral("): il documento non è stato emesso. ") +
                kCartaCoperchio,
            {},
            {}};
}

// Reads the printer, decides by the table of the recovery with what the
// journal says of this document's attempts, carries the step out, and reads
// again until the document is settled or nothing is left before printing.
// A document is voided, or taken as this one's print, only when a counter
// proves it was numbered after this document's attempt began.
std::optional<RisultatoRt> StampaFiscale::_recuperoCustom(
    CustomRtSessione& s, const DocumentoVista& vista, const ContoRepo::GiornaleDocumento& giornale,
    const Seguiti& seguiti) {
    using namespace recupero;
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;
    const auto invia = [&](const QStringList& comandi) {
        const QStringList risposte = s.run(comandi, false);
        _logTutti(comandi, risposte, id);
        return risposte;
    };
    const auto incerto = [&](const QString& archiviato) {
        _segnaErrore(id, archiviato);
        return RisultatoRt{EsitoRt::incerto, kInterrottaStampa, {}, {}};
    };
    const auto nonEmesso = [&](const QString& causa) {
        const QString testo =
            QStringLiteral("Sulla stampante fiscale era rimasto aperto uno scontrino incompleto ") +
            causa + QStringLiteral(": il documento non è stato emesso.");
        _segnaErrore(id, testo);
        return RisultatoRt{EsitoRt::errore, testo, {}, {}};
    };
    const Precedente p = precedente(giornale, fattura);
    const Giornale g{fattura, p.nostro && p.completo, p.chiusuraInviata};

    QStringList stato = invia({kStato, kStatoFattura});
    Lettura l{recupero::stato(stato.value(0), stato.value(1))};
    const Stato statoLetto = l.stato;
    // What the counters read around a closing told.
    std::optional<qint64> z;
    std::optional<qint64> dopo;
    // The day of the receipt a void would cancel: the day it closed.
    QDateTime quando = QDateTime::currentDateTime();
    QString chiusura;
    bool sospesoProvato = false;
    bool tentativoProvato = false;
    for (;;) {
        switch (decidi(l, g)) {
            case Passo::fermati:
                _segnaErrore(id, kNonRispondeNienteEmesso);
                return RisultatoRt{EsitoRt::errore, kNonRispondeNienteEmesso, {}, {}};
            case Passo::chiudiCorpo: {
                // Inside an invoice "3013" only ends the body: the receipt
                // counter moves only for a receipt.
                const auto prima = numeroDa1003(invia({kNumeroScontrino}).value(0));
                // Unread before, a closing could never be proven: nothing is
                // closed, and the body waits for an attempt that reads it.
                if (!prima) {
                    l = {Stato::illeggibile};
                    continue;
                }
                chiusura = invia(l.stato == Stato::daPagare ? QStringList{kFinePagamenti, kChiudi}
                                                            : QStringList{kChiudi})
                               .last();
                const QStringList letti = invia({kContatori, kNumeroScontrino});
                z = zDa1104(letti.value(0));
                dopo = numeroDa1003(letti.value(1));
                l = {l.stato, ChiusuraProvata::qui, prova(prima, dopo)};
                sospesoProvato = true;
                continue;
            }
            case Passo::sblocca:
                invia({kSblocca});
                l = {Stato::altro};
                continue;
            case Passo::rileggi:
                stato = invia({kStato, kStatoFattura});
                l = {recupero::stato(stato.value(0), stato.value(1)), ChiusuraProvata::nessuna,
                     Prova::ignoto, true};
                continue;
            case Passo::nonChiuso:
                return nonEmesso(QStringLiteral("e non si è chiuso (") + chiusura +
                                 QStringLiteral("). Riprova"));
            case Passo::prendi:
                if (l.chiusura == ChiusuraProvata::qui)
                    return _emesso(id, false, dopo, z ? z : p.numeroZ);
                return _emesso(id, fattura, fattura ? p.numeroFattura : dopo, p.numeroZ);
            case Passo::annulla:
                // One an earlier recovery closed may have been voided by hand
                // since, as its message asked.
                if (auto esito = _annullaAbbandonatoCustom(
                        s, id,
                        {int(qMin<qint64>(z.value_or(0), 9999)),
                         int(qMin<qint64>(dopo.value_or(0), 9999)), quando},
                        z && dopo, l.chiusura == ChiusuraProvata::delRecupero))
                    return esito;
                sospesoProvato = true;
                l = {Stato::altro};
                continue;
            case Passo::chiedi:
                // This document's whole one may have closed: the paper tells.
                if (l.chiusura == ChiusuraProvata::qui)
                    return incerto(kChiudi + QStringLiteral(" → ") + chiusura);
                return incerto(QStringLiteral("Numero del documento non verificabile"));
            case Passo::daProvare:
                if (l.chiusura == ChiusuraProvata::qui)
                    return nonEmesso(QStringLiteral(
                        "e, chiuso ora, non riesco a leggerne il numero. Riprova: se è stato "
                        "numerato, lo annullo prima di stampare il documento"));
                return nonEmesso(
                    QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                                   "Annullalo dalla stampante, poi riprova"));
            case Passo::chiediIncompleto: {
                // Other documents printed since and no counter was read
                // before them: the printer's journal shows whether the
                // number it would have taken is this incomplete receipt.
                const QString testo =
                    QStringLiteral(
                        "Un tentativo precedente ha chiuso sulla stampante fiscale uno scontrino "
                        "incompleto di questo conto (solo le righe stampate prima "
                        "dell'interruzione) senza poterne leggere il numero, e dopo sono stati "
                        "stampati altri documenti. Se è stato numerato è lo scontrino n. %1%2: "
                        "guardalo sul giornale della stampante. Questo documento non è stato "
                        "stampato.")
                        .arg(dopo.value_or(0))
                        .arg(z ? QStringLiteral(" della chiusura %1").arg(*z) : QString());
                _segnaErrore(id, testo);
                return RisultatoRt{
                    EsitoRt::incerto, testo, {}, {}, DubbioRt::scontrinoIncompleto, dopo};
            }
            case Passo::chiudiFattura: {
                // This document's whole invoice: closed by its own closing command.
                const QString r = invia({kChiudiFattura}).value(0);
                if (riuscito(r))
                    return _emesso(id, true, FatturaRt::numeroDaRisposta(r), p.numeroZ);
                stato = invia({kStato, kStatoFattura});
                if (recupero::stato(stato.value(0), stato.value(1)) != Stato::fatturaAperta) {
                    // Closed, its number lost with the reply: none rather than a wrong one.
                    if (recupero::stato(stato.value(0), stato.value(1)) == Stato::nessuno &&
                        !rispostaDiErrore(stato.value(1)))
                        return _emesso(id, true, std::nullopt, p.numeroZ);
                    return incerto(kChiudiFattura + QStringLiteral(" → ") + r);
                }
                invia({kAbbandonaFattura});
                l = {Stato::altro};
                continue;
            }
            case Passo::abbandonaFattura:
                invia({kAbbandonaFattura});
                l = {Stato::altro};
                continue;
            case Passo::verifica: {
                // Nothing open, and the last thing sent was this document's
                // closing: the counter it moves tells whether it closed.
                if (fattura && p.numeroFattura)
                    return _emesso(id, true, p.numeroFattura, p.numeroZ);
                const QStringList letti = invia({kContatori, contatoreDi(fattura)});
                dopo = leggiContatore(fattura, letti.value(1));
                l = {l.stato, ChiusuraProvata::delTentativo, prova(p.contatorePrima, dopo)};
                continue;
            }
            case Passo::stampa:
                break;
        }
        // A body an earlier recovery closed without reading its number: the
        // receipt counter next read after it tells, whoever read it; with
        // nothing but readings since, the printer read now; with other
        // documents printed before any reading, only the user can.
        if (!sospesoProvato) {
            sospesoProvato = true;
            if (const auto chiuso = chiusoSenzaNumero(giornale.righe)) {
                if (chiuso->quando.isValid()) quando = chiuso->quando;
                z = chiuso->z;
                if (chiuso->suo) {
                    dopo = chiuso->prima + 1;
                    l = {Stato::altro, ChiusuraProvata::delRecupero,
                         *chiuso->suo ? Prova::mosso : Prova::fermo};
                    continue;
                }
                const LetturaSeguente seguente = letturaSeguente(seguiti.dopoLaPersa, false, z);
                if (seguente.numero || !seguente.soloLetture) {
                    z = seguente.z;
                    // Unread before the next receipt closed: that receipt's
                    // own number, on the same day, is the counter's plus one.
                    std::optional<qint64> letto = seguente.numero;
                    if (!letto && z && seguiti.primoNumerato && seguiti.primoNumerato->first == *z)
                        letto = seguiti.primoNumerato->second - 1;
                    dopo = letto ? letto : chiuso->prima + 1;
                    l = {Stato::altro, ChiusuraProvata::delRecupero,
                         letto ? prova(chiuso->prima, dopo) : Prova::ignoto, false, !letto};
                    continue;
                }
                const QStringList letti = invia({kContatori, kNumeroScontrino});
                if (const auto letta = zDa1104(letti.value(0))) z = letta;
                dopo = numeroDa1003(letti.value(1));
                l = {Stato::altro, ChiusuraProvata::delRecupero, prova(chiuso->prima, dopo)};
                continue;
            }
        }
        // This document's whole one closed by its attempt, nothing open now,
        // and other documents printed since: the counter its closing moves,
        // as the printer next read it after that closing, tells.
        if (!tentativoProvato && statoLetto == Stato::nessuno && !p.nostro && p.chiusuraInviata &&
            p.contatorePrima) {
            tentativoProvato = true;
            const LetturaSeguente seguente =
                letturaSeguente(seguiti.dopoLaChiusura, fattura, p.numeroZ);
            if (seguente.numero) {
                dopo = seguente.numero;
                l = {Stato::nessuno, ChiusuraProvata::delTentativo, prova(p.contatorePrima, dopo)};
                continue;
            }
        }
        break;
    }
    // A void an earlier recovery began and no reply proved: made (or found
    // made) before anything prints.
    if (const auto a = annulloSospeso(giornale.righe))
        if (auto esito =
                _annullaAbbandonatoCustom(s, id, {a->numeroZ, a->numero, a->data}, true, true))
            return esito;
    return std::nullopt;
}

std::optional<RisultatoRt> StampaFiscale::_annullaAbbandonatoCustom(
    CustomRtSessione& s, qint64 documentoId, const ScontrinoDaAnnullare& scontrino, bool numerato,
    bool forseGiaAnnullato) {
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
    const RisultatoRt annullo = _annullaCustomSu(
        s, documentoId, scontrino.numeroZ, scontrino.numero, scontrino.data, forseGiaAnnullato);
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
            conto.logRt(c, kRispostaIncompleto, QStringLiteral("OK"),
                        suo ? kSuo : QStringLiteral("NO"), documentoId);
            conto.segnaErrore(c, documentoId, messaggio);
        });
    });
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::_chiusuraCustom(const IndirizzoRt& ind,
                                           const PrimaDelPrimoByte& primaDelPrimoByte) {
    // The closure counter read before and after: a close is done only when
    // it moved by one, whatever the reply to "2002" said or did not say.
    const QStringList lista{kContatori, kChiusuraGiornaliera, kContatori};
    const QStringList risposte = _custom.run(ind.ip, ind.porta, lista, false, primaDelPrimoByte);
    for (qsizetype i = 0; i < lista.size(); ++i)
        _log(lista.at(i), risposte.value(i), esitoChiusura(risposte.value(i)), std::nullopt);
    const auto contatore = [](const QString& risposta) -> std::optional<qint64> {
        if (rispostaDiErrore(risposta)) return std::nullopt;
        QString cifre;
        for (const QChar c : risposta)
            if (c >= QChar('0') && c <= QChar('9')) cifre.append(c);
        if (cifre.size() < 4) return std::nullopt;
        return numeroDaCifre(cifre.left(4));
    };
    const std::optional<qint64> prima = contatore(risposte.value(0));
    const std::optional<qint64> dopo = contatore(risposte.value(2));
    const QString chiusura = risposte.value(1);
    if (prima && dopo && *dopo == *prima + 1)
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, dopo};
    // Never sent, or refused: not done.
    if (CustomRtSessione::guasto(chiusura) == GuastoLink::connessione)
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
    if (chiusuraRifiutata(chiusura))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato la chiusura (") + chiusura +
                    QStringLiteral(")."),
                {},
                {}};
    if (prima && dopo && *dopo == *prima)
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha eseguito la chiusura (") +
                    (chiusura.trimmed().isEmpty() ? QStringLiteral("nessuna risposta") : chiusura) +
                    QStringLiteral("): nessuna chiusura registrata. Riprova."),
                {},
                {}};
    // The reading before it refused, the closure carried out and the counter
    // read after it: that is the closure's number.
    if (!prima && dopo && riuscito(chiusura))
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, dopo};
    return {EsitoRt::incerto, kChiusuraInterrotta, {}, {}};
}

// ---- annulla ----

RisultatoRt StampaFiscale::_annullaCustom(qint64 documentoId, const IndirizzoRt& ind, int numeroZ,
                                          int numeroDoc, const QDateTime& data,
                                          const PrimaDelPrimoByte& primaDelPrimoByte) {
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) {
            return _annullaCustomSu(s, documentoId, numeroZ, numeroDoc, data);
        },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_annullaCustomSu(CustomRtSessione& s, qint64 documentoId, int numeroZ,
                                            int numeroDoc, const QDateTime& data,
                                            bool forseGiaAnnullato) {
    const auto uno = [&](const QString& comando) {
        const QString r = s.run({comando}, false).value(0);
        _log(comando, r, esitoDocumento(r), documentoId);
        return r.trimmed();
    };
    const auto passo = [&](int flag) {
        return uno(AnnulloRt::custom(numeroZ, data, numeroDoc, flag));
    };
    const QString verifica = passo(9);
    if (linkCaduto(verifica))
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale non risponde. Nessun annullo fatto."),
                {},
                {}};
    if (forseGiaAnnullato && (verifica == QStringLiteral("2") || verifica == QStringLiteral("0")))
        return {EsitoRt::ok, QStringLiteral("Scontrino annullato."), {}, {}};
    if (verifica == QStringLiteral("0")) return {EsitoRt::errore, kNonTrova, {}, {}};
    if (verifica == QStringLiteral("2"))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non permette di annullare questo scontrino "
                               "(è già annullato o ha un reso?)."),
                {},
                {}};

    const QString prepara = passo(0);
    if (prepara != QStringLiteral("1")) {
        uno(kAbbandonaAnnullo);
        if (prepara == QStringLiteral("0")) return {EsitoRt::errore, kNonTrova, {}, {}};
        if (prepara == QStringLiteral("2"))
            return {EsitoRt::errore,
                    QStringLiteral("La stampante fiscale non permette di annullare questo "
                                   "scontrino."),
                    {},
                    {}};
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato l'annullo (") + prepara +
                    QStringLiteral("): nessun annullo fatto."),
                {},
                {}};
    }

    const QString annullo = passo(1);
    if (linkCaduto(annullo) || annullo.isEmpty())
        return {EsitoRt::incerto,
                QStringLiteral("La comunicazione con la stampante fiscale si è interrotta durante "
                               "l'annullo. Guarda se è uscito il documento di annullo."),
                {},
                {}};
    if (annullo != QStringLiteral("1")) {
        uno(kAbbandonaAnnullo);
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha stampato l'annullo (") + annullo +
                    QStringLiteral("): nessun annullo fatto."),
                {},
                {}};
    }
    return {EsitoRt::ok, QStringLiteral("Scontrino annullato."), {}, zDa1104(uno(kContatori))};
}

}  // namespace tavolex
