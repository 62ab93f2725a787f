#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"

namespace tavolex {

using namespace testi_rt;

namespace {

// A reply's leading number, 0 when it is none.
qint64 numeroO0(const QString& testo) {
    return epson::numero(testo.trimmed()).value_or(0);
}

// The first 4 characters of a counters reply as the closure they tell, plus 1.
std::optional<qint64> zDa1104(const QString& risposta) {
    if (risposta.size() < 4) return std::nullopt;
    const std::optional<qint64> z = epson::numero(risposta.left(4));
    if (!z) return std::nullopt;
    return *z + 1;
}

bool linkCaduto(const QString& r) {
    return r.contains(QStringLiteral("TIMEOUT")) || r.contains(QStringLiteral("BRIDGE")) ||
           r.contains(QStringLiteral("_IO"));
}

// A reply the printer gave to a command it carried out.
bool riuscito(const QString& r) {
    return !r.isEmpty() && !r.contains(QStringLiteral("ERR"));
}

// The receipt number of a "1003" reply.
std::optional<qint64> numeroDa1003(const QString& r) {
    if (r.size() < 60) return std::nullopt;
    return epson::numero(r.mid(56, 4));
}

// What the journal tells of this document's last attempt on the printer.
struct Precedente {
    // The attempt sent its document and nobody used the printer since: a
    // document the printer holds open, or closed last, is this one.
    bool nostro = false;
    // Every line and payment of it was acknowledged: the receipt it left
    // holds the whole bill.
    bool completo = false;
    // Complete, and a "3013" went out after it (its own or a recovery's).
    bool chiusuraInviata = false;
    std::optional<qint64> numeroZ;
    // The invoice number, when its closing reply gave one.
    std::optional<qint64> numeroFattura;
};

Precedente precedente(const ContoRepo::GiornaleDocumento& giornale) {
    const QList<RtLog>& righe = giornale.righe;
    // The last document list: "1104" followed by the invoice opening or a line.
    qsizetype inizio = -1;
    for (qsizetype i = righe.size() - 2; i >= 0 && inizio < 0; --i) {
        const QString& dopo = righe.at(i + 1).comando;
        if (righe.at(i).comando == QStringLiteral("1104") &&
            (dopo == QStringLiteral("7102300000") || dopo.startsWith(QStringLiteral("3101"))))
            inizio = i;
    }
    Precedente p;
    if (inizio < 0) return p;
    p.nostro = !giornale.altriDopo;
    p.numeroZ = zDa1104(righe.at(inizio).risposta.value_or(QString()));
    // The list's rows run until the next session's state reading.
    qsizetype fine = inizio + 1;
    while (fine < righe.size() && righe.at(fine).comando != QStringLiteral("1012")) ++fine;
    p.completo = true;
    bool tuttiPrima = true;  // every row so far acknowledged: the next one was sent
    for (qsizetype i = inizio; i < fine; ++i) {
        const QString& c = righe.at(i).comando;
        const QString r = righe.at(i).risposta.value_or(QString());
        if ((c.startsWith(QStringLiteral("3101")) || c == QStringLiteral("3003") ||
             c.startsWith(QStringLiteral("3007"))) &&
            !riuscito(r))
            p.completo = false;
        if (c == QStringLiteral("3013") && tuttiPrima) p.chiusuraInviata = true;
        if (c == QStringLiteral("71043R") && riuscito(r))
            if (const auto n = FatturaRt::numeroDaRisposta(r)) p.numeroFattura = *n;
        tuttiPrima = tuttiPrima && riuscito(r);
    }
    // A later session's recovery that closed it.
    for (qsizetype i = fine; i < righe.size(); ++i)
        if (righe.at(i).comando == QStringLiteral("3013")) p.chiusuraInviata = true;
    p.chiusuraInviata = p.chiusuraInviata && p.completo;
    return p;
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
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) { return _emettiCustomSu(s, vista, scontrino, giornale); },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_emettiCustomSu(CustomRtSessione& s, const DocumentoVista& vista,
                                           const QStringList& scontrino,
                                           const ContoRepo::GiornaleDocumento& giornale) {
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;
    const auto invia = [&](const QStringList& comandi) {
        const QStringList risposte = s.run(comandi, false);
        _logTutti(comandi, risposte, id);
        return risposte;
    };
    const auto emesso = [&](std::optional<qint64> numeroDoc, std::optional<qint64> numeroZ) {
        _segnaStampato(id, numeroDoc, numeroZ);
        return RisultatoRt{
            EsitoRt::ok,
            fattura ? QStringLiteral("Fattura emessa.") : QStringLiteral("Scontrino emesso."),
            numeroDoc, numeroZ};
    };
    // This document's receipt, closed by an earlier attempt or by the
    // recovery: its number is read as after any receipt.
    const auto preso = [&](const Precedente& p) {
        std::optional<qint64> numeroDoc;
        if (!fattura)
            numeroDoc = numeroDa1003(invia({QStringLiteral("1003")}).value(0));
        else if (p.numeroFattura)
            numeroDoc = p.numeroFattura;
        else
            numeroDoc = FatturaRt::numeroDaRisposta(invia({QStringLiteral("71043R")}).value(0));
        return emesso(numeroDoc, p.numeroZ);
    };

    // A document left open on the printer by an earlier attempt. One sale
    // makes one fiscal receipt: a receipt closed here is either this
    // document's whole one, taken as its print, or voided at once, so that
    // no receipt stays on the printer that no archive holds.
    const Precedente p = precedente(giornale);
    const QStringList stato = invia({QStringLiteral("1012"), QStringLiteral("1021")});
    if (stato.value(1).trimmed() == QStringLiteral("04") && numeroO0(stato.value(0)) == 0)
        invia({QStringLiteral("71020")});
    if (!stato.value(0).contains(QStringLiteral("ERR"))) {
        const qint64 n = numeroO0(stato.value(0));
        if (n >= 1 && n <= 6) {
            const QString chiusura =
                invia(n <= 4 ? QStringList{QStringLiteral("3011"), QStringLiteral("3013")}
                             : QStringList{QStringLiteral("3013")})
                    .last();
            if (p.nostro && p.completo) {
                if (riuscito(chiusura)) return preso(p);
                _segnaErrore(id, QStringLiteral("3013 → ") + chiusura);
                return {EsitoRt::incerto, kInterrottaStampa, {}, {}};
            }
            if (auto rifiuto = _annullaAbbandonatoCustom(s, id, chiusura)) return *rifiuto;
        } else if (n == 8) {
            invia({QStringLiteral("4004")});
        } else if (n == 0 && epson::numero(stato.value(0).trimmed()) && p.nostro &&
                   p.chiusuraInviata) {
            // Nothing open, and the last thing sent was this document's
            // closing: it closed, only its reply was lost.
            return preso(p);
        }
    }

    QStringList lista{QStringLiteral("1104")};
    if (fattura)
        lista << QStringLiteral("7102300000") << FatturaRt::datiCliente(_cliente(d.clienteJson))
              << scontrino << QStringLiteral("71043R");
    else
        lista << scontrino << QStringLiteral("1003");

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
        if (r.isEmpty() || r.contains(QStringLiteral("ERR"))) e = risposte.size() - 1;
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
        return emesso(numeroDoc, zDa1104(risposte.first()));
    }

    const QString& comando = lista.at(e);
    const QString& r = risposte.at(e);
    const qsizetype prima3101 = [&] {
        for (qsizetype i = 0; i < lista.size(); ++i)
            if (lista.at(i).startsWith(QStringLiteral("3101"))) return i;
        return lista.size();
    }();
    if (fattura && e < prima3101) {
        const QString annulla = QStringLiteral("71020");
        _logTutti({annulla}, s.run({annulla}, false), id);
    }
    _segnaErrore(id, comando + QStringLiteral(" → ") + r);
    // From the receipt's closing command on, the document may be closed:
    // whatever the reply, only the paper can tell.
    const qsizetype chiusura = lista.indexOf(QStringLiteral("3013"));
    if ((e > 1 && (linkCaduto(r) || r.isEmpty())) || e >= chiusura)
        return {EsitoRt::incerto, kInterrottaStampa, {}, {}};
    if (e == 0 && (r.contains(QStringLiteral("TIMEOUT")) || r.contains(QStringLiteral("BRIDGE"))))
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale non risponde. Riprova tra poco."),
                {},
                {}};
    return {EsitoRt::errore,
            QStringLiteral("La stampante fiscale ha rifiutato il comando ") + comando.left(4) +
                QStringLiteral(" (") + r + QStringLiteral("): il documento non è stato emesso. ") +
                kCartaCoperchio,
            {},
            {}};
}

std::optional<RisultatoRt> StampaFiscale::_annullaAbbandonatoCustom(CustomRtSessione& s,
                                                                    qint64 documentoId,
                                                                    const QString& chiusura) {
    const auto nonEmesso = [&](const QString& causa) {
        const QString testo =
            QStringLiteral("Sulla stampante fiscale era rimasto aperto uno scontrino incompleto ") +
            causa + QStringLiteral(": il documento non è stato emesso.");
        _segnaErrore(documentoId, testo);
        return RisultatoRt{EsitoRt::errore, testo, {}, {}};
    };
    if (!riuscito(chiusura))
        return nonEmesso(QStringLiteral("e non si è chiuso (") + chiusura +
                         QStringLiteral("). Riprova"));
    const QStringList contatori{QStringLiteral("1104"), QStringLiteral("1003")};
    const QStringList letti = s.run(contatori, false);
    _logTutti(contatori, letti, documentoId);
    const std::optional<qint64> z = zDa1104(letti.value(0));
    const std::optional<qint64> numero = numeroDa1003(letti.value(1));
    if (!z || !numero)
        return nonEmesso(
            QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                           "Annullalo dalla stampante, poi riprova"));
    const RisultatoRt annullo =
        _annullaCustomSu(s, documentoId, int(qMin<qint64>(*z, 9999)),
                         int(qMin<qint64>(*numero, 9999)), QDateTime::currentDateTime());
    if (annullo.esito == EsitoRt::ok) return std::nullopt;
    return nonEmesso(QStringLiteral("(chiusura %1, numero %2) e non sono riuscito ad annullarlo: ")
                         .arg(*z)
                         .arg(*numero) +
                     annullo.messaggio + QStringLiteral(" Annullalo dalla stampante, poi riprova"));
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::_chiusuraCustom(const IndirizzoRt& ind,
                                           const PrimaDelPrimoByte& primaDelPrimoByte) {
    const QStringList lista{QStringLiteral("2002"), QStringLiteral("1104")};
    const QStringList risposte = _custom.run(ind.ip, ind.porta, lista, false, primaDelPrimoByte);
    for (qsizetype i = 0; i < lista.size(); ++i)
        _log(lista.at(i), risposte.value(i), esitoChiusura(risposte.value(i)), std::nullopt);
    const QString chiusura = risposte.value(0);
    const QString r = chiusura.toUpper();
    if (r.contains(QStringLiteral("ERR_BRIDGE")))
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
    if (r.contains(QStringLiteral("ERR_IO")) || r.contains(QStringLiteral("ERR_TIMEOUT")))
        return {EsitoRt::incerto, kChiusuraInterrotta, {}, {}};
    if (r.contains(QStringLiteral("ERR")))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato la chiusura (") + chiusura +
                    QStringLiteral(")."),
                {},
                {}};
    QString cifre;
    for (const QChar c : risposte.value(1))
        if (c >= QChar('0') && c <= QChar('9')) cifre.append(c);
    std::optional<qint64> numeroZ;
    if (cifre.size() >= 4) numeroZ = epson::numero(cifre.left(4));
    return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, numeroZ};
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
                                            int numeroDoc, const QDateTime& data) {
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
    if (verifica == QStringLiteral("0")) return {EsitoRt::errore, kNonTrova, {}, {}};
    if (verifica == QStringLiteral("2"))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non permette di annullare questo scontrino "
                               "(è già annullato o ha un reso?)."),
                {},
                {}};

    const QString prepara = passo(0);
    if (prepara != QStringLiteral("1")) {
        uno(QStringLiteral("71010"));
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
        uno(QStringLiteral("71010"));
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha stampato l'annullo (") + annullo +
                    QStringLiteral("): nessun annullo fatto."),
                {},
                {}};
    }
    return {EsitoRt::ok,
            QStringLiteral("Scontrino annullato."),
            {},
            zDa1104(uno(QStringLiteral("1104")))};
}

}  // namespace tavolex
