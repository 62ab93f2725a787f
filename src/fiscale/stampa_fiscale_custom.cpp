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
    // Every line, payment and customer field of it was acknowledged: what it
    // left holds the whole bill.
    bool completo = false;
    // Complete, and its closing went out after it ("3013" for a receipt,
    // "71043R" for an invoice), its own or a later recovery's.
    bool chiusuraInviata = false;
    std::optional<qint64> numeroZ;
    // The printer's document counter read just before the attempt's list.
    std::optional<qint64> contatorePrima;
    // The invoice number, when a closing reply carried it without an error.
    std::optional<qint64> numeroFattura;
};

Precedente precedente(const ContoRepo::GiornaleDocumento& giornale, bool fattura) {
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
    if (inizio > 0 && righe.at(inizio - 1).comando == QStringLiteral("1003"))
        p.contatorePrima = numeroDa1003(righe.at(inizio - 1).risposta.value_or(QString()));
    const QString chiusura = fattura ? QStringLiteral("71043R") : QStringLiteral("3013");
    // The list's rows run until the next session's state reading.
    qsizetype fine = inizio + 1;
    while (fine < righe.size() && righe.at(fine).comando != QStringLiteral("1012")) ++fine;
    p.completo = true;
    bool tuttiPrima = true;  // every row so far acknowledged: the next one was sent
    for (qsizetype i = inizio; i < fine; ++i) {
        const QString& c = righe.at(i).comando;
        const QString r = righe.at(i).risposta.value_or(QString());
        if ((c.startsWith(QStringLiteral("3101")) || c == QStringLiteral("3003") ||
             c.startsWith(QStringLiteral("3007")) || c.startsWith(QStringLiteral("7100")) ||
             c == QStringLiteral("7102300000")) &&
            !riuscito(r))
            p.completo = false;
        if (c == chiusura && tuttiPrima) p.chiusuraInviata = true;
        tuttiPrima = tuttiPrima && riuscito(r);
    }
    // Later sessions' recoveries that closed it; an invoice's number comes
    // from whichever closing reply carried it.
    for (qsizetype i = inizio; i < righe.size(); ++i) {
        const QString& c = righe.at(i).comando;
        if (i >= fine && c == chiusura) p.chiusuraInviata = true;
        const QString r = righe.at(i).risposta.value_or(QString());
        if (c == QStringLiteral("71043R") && riuscito(r))
            if (const auto n = FatturaRt::numeroDaRisposta(r)) p.numeroFattura = *n;
    }
    p.chiusuraInviata = p.chiusuraInviata && p.completo;
    return p;
}

// A "1012" reply that is a state number: the document in progress, 0 none.
std::optional<qint64> statoDa1012(const QString& risposta) {
    if (risposta.contains(QStringLiteral("ERR"))) return std::nullopt;
    return epson::numero(risposta.trimmed());
}

// The reading says an invoice is open with no line in progress.
bool fatturaAperta(const QStringList& stato) {
    return stato.value(1).trimmed() == QStringLiteral("04") && numeroO0(stato.value(0)) == 0;
}

// A closing the printer refused: its own "ERR…" reply, not a link failure.
bool chiusuraRifiutata(const QString& r) {
    return r.contains(QStringLiteral("ERR")) && !linkCaduto(r);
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

    if (auto esito = _recuperoCustom(s, vista, giornale)) return *esito;
    // The counter this attempt starts from: a later retry proves by it
    // whether this attempt's document was numbered.
    const QStringList contatore{QStringLiteral("1003")};
    _logTutti(contatore, s.run(contatore, false), id);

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
        return _emesso(id, fattura, numeroDoc, zDa1104(risposte.first()));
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
    // From the document's closing command on ("3013" closes a receipt,
    // "71043R" an invoice), it may be closed: whatever the reply, only the
    // paper can tell.
    const qsizetype chiusura =
        lista.indexOf(fattura ? QStringLiteral("71043R") : QStringLiteral("3013"));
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

// A retry acts only on what the printer numbered after this document's
// attempt began: a document is voided, or taken as this one's print, only
// when the document counter moved by one across the close made here (or,
// for a close an earlier attempt made, since that attempt's own reading).
std::optional<RisultatoRt> StampaFiscale::_recuperoCustom(
    CustomRtSessione& s, const DocumentoVista& vista,
    const ContoRepo::GiornaleDocumento& giornale) {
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
    // What it left is this document's whole one: taken, never printed again.
    const bool suo = p.nostro && p.completo;

    QStringList stato = invia({QStringLiteral("1012"), QStringLiteral("1021")});
    const std::optional<qint64> n = statoDa1012(stato.value(0));
    bool aperta = fatturaAperta(stato);
    if (n && *n >= 1 && *n <= 6) {
        // A document open in its body: closed, and the counter tells whether
        // that numbered a receipt (inside an invoice "3013" only ends the body).
        const std::optional<qint64> prima = numeroDa1003(invia({QStringLiteral("1003")}).value(0));
        const QString chiusura =
            invia(*n <= 4 ? QStringList{QStringLiteral("3011"), QStringLiteral("3013")}
                          : QStringList{QStringLiteral("3013")})
                .last();
        const QStringList letti = invia({QStringLiteral("1104"), QStringLiteral("1003")});
        const std::optional<qint64> z = zDa1104(letti.value(0));
        const std::optional<qint64> dopo = numeroDa1003(letti.value(1));
        if (prima && dopo && *dopo == *prima + 1) {
            if (!fattura && suo) return _emesso(id, false, dopo, z ? z : p.numeroZ);
            if (auto esito = _annullaAbbandonatoCustom(s, id, z, dopo)) return esito;
        } else if (prima && dopo && *dopo == *prima) {
            stato = invia({QStringLiteral("1012"), QStringLiteral("1021")});
            aperta = fatturaAperta(stato);
            if (!aperta)
                return nonEmesso(QStringLiteral("e non si è chiuso (") + chiusura +
                                 QStringLiteral("). Riprova"));
        } else if (!fattura && suo) {
            // This document's whole receipt may have closed: the paper tells.
            return incerto(QStringLiteral("3013 → ") + chiusura);
        } else {
            return nonEmesso(
                QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                               "Annullalo dalla stampante, poi riprova"));
        }
    } else if (n && *n == 8) {
        invia({QStringLiteral("4004")});
    }

    if (aperta) {
        // An invoice left open is an invoice: this document's whole one is
        // closed by its own closing command; any other is aborted.
        if (fattura && suo) {
            const QString r = invia({QStringLiteral("71043R")}).value(0);
            if (riuscito(r)) return _emesso(id, true, FatturaRt::numeroDaRisposta(r), p.numeroZ);
            stato = invia({QStringLiteral("1012"), QStringLiteral("1021")});
            if (!fatturaAperta(stato)) {
                // Closed, its number lost with the reply: none rather than a wrong one.
                if (statoDa1012(stato.value(0)) == 0 &&
                    !stato.value(1).contains(QStringLiteral("ERR")))
                    return _emesso(id, true, std::nullopt, p.numeroZ);
                return incerto(QStringLiteral("71043R → ") + r);
            }
        }
        invia({QStringLiteral("71020")});
        return std::nullopt;
    }
    if (stato.value(0).contains(QStringLiteral("ERR"))) return std::nullopt;

    if (n == 0 && p.nostro && p.chiusuraInviata) {
        // Nothing open, and the last thing sent was this document's closing:
        // the counter tells whether it closed.
        const QStringList letti = invia({QStringLiteral("1104"), QStringLiteral("1003")});
        const std::optional<qint64> ora = numeroDa1003(letti.value(1));
        if (p.contatorePrima && ora && *ora == *p.contatorePrima + 1)
            return _emesso(id, fattura, fattura ? p.numeroFattura : ora, p.numeroZ);
        if (p.contatorePrima && ora && *ora == *p.contatorePrima) return std::nullopt;
        return incerto(QStringLiteral("Numero del documento non verificabile"));
    }
    return std::nullopt;
}

std::optional<RisultatoRt> StampaFiscale::_annullaAbbandonatoCustom(CustomRtSessione& s,
                                                                    qint64 documentoId,
                                                                    std::optional<qint64> z,
                                                                    std::optional<qint64> numero) {
    const auto nonEmesso = [&](EsitoRt esito, const QString& causa) {
        const QString testo =
            QStringLiteral("Sulla stampante fiscale era rimasto aperto uno scontrino incompleto ") +
            causa;
        _segnaErrore(documentoId, testo);
        return RisultatoRt{esito, testo, {}, {}};
    };
    if (!z || !numero)
        return nonEmesso(EsitoRt::errore,
                         QStringLiteral("e non riesco a leggerne il numero per annullarlo. "
                                        "Annullalo dalla stampante, poi riprova: il documento "
                                        "non è stato emesso."));
    const RisultatoRt annullo =
        _annullaCustomSu(s, documentoId, int(qMin<qint64>(*z, 9999)),
                         int(qMin<qint64>(*numero, 9999)), QDateTime::currentDateTime());
    if (annullo.esito == EsitoRt::ok) return std::nullopt;
    const QString quale = QStringLiteral("(chiusura %1, numero %2)").arg(*z).arg(*numero);
    // The void may have printed: the paper tells, through the one question.
    if (annullo.esito == EsitoRt::incerto)
        return nonEmesso(
            EsitoRt::incerto,
            quale + QStringLiteral(
                        ": la comunicazione si è interrotta mentre lo annullavo, e il documento "
                        "di annullo può essere uscito o no. Questo conto non è stato stampato. "
                        "Guarda la stampante: se l'annullo non è uscito, annulla lo scontrino "
                        "dalla stampante prima di emettere di nuovo il conto."));
    return nonEmesso(EsitoRt::errore,
                     quale + QStringLiteral(" e non sono riuscito ad annullarlo: ") +
                         annullo.messaggio +
                         QStringLiteral(" Annullalo dalla stampante, poi riprova: il documento "
                                        "non è stato emesso."));
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::_chiusuraCustom(const IndirizzoRt& ind,
                                           const PrimaDelPrimoByte& primaDelPrimoByte) {
    // The closure counter read before and after: a close is done only when
    // it moved by one, whatever the reply to "2002" said or did not say.
    const QStringList lista{QStringLiteral("1104"), QStringLiteral("2002"), QStringLiteral("1104")};
    const QStringList risposte = _custom.run(ind.ip, ind.porta, lista, false, primaDelPrimoByte);
    for (qsizetype i = 0; i < lista.size(); ++i)
        _log(lista.at(i), risposte.value(i), esitoChiusura(risposte.value(i)), std::nullopt);
    const auto contatore = [](const QString& risposta) -> std::optional<qint64> {
        if (risposta.contains(QStringLiteral("ERR"))) return std::nullopt;
        QString cifre;
        for (const QChar c : risposta)
            if (c >= QChar('0') && c <= QChar('9')) cifre.append(c);
        if (cifre.size() < 4) return std::nullopt;
        return epson::numero(cifre.left(4));
    };
    const std::optional<qint64> prima = contatore(risposte.value(0));
    const std::optional<qint64> dopo = contatore(risposte.value(2));
    const QString chiusura = risposte.value(1);
    const QString r = chiusura.toUpper();
    if (prima && dopo && *dopo == *prima + 1)
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, dopo};
    // Never sent, or refused: not done.
    if (r.contains(QStringLiteral("ERR_BRIDGE")))
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
    if (r.contains(QStringLiteral("ERR")) && !linkCaduto(r))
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
