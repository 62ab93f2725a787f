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
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) { return _emettiCustomSu(s, vista, scontrino); },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_emettiCustomSu(CustomRtSessione& s, const DocumentoVista& vista,
                                           const QStringList& scontrino) {
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;
    const auto invia = [&](const QStringList& comandi) {
        const QStringList risposte = s.run(comandi, false);
        _logTutti(comandi, risposte, id);
        return risposte;
    };

    // A document left open on the printer by an earlier attempt.
    const QStringList stato = invia({QStringLiteral("1012"), QStringLiteral("1021")});
    if (stato.value(1).trimmed() == QStringLiteral("04") && numeroO0(stato.value(0)) == 0)
        invia({QStringLiteral("71020")});
    if (!stato.value(0).contains(QStringLiteral("ERR"))) {
        const qint64 n = numeroO0(stato.value(0));
        if (n >= 1 && n <= 4)
            invia({QStringLiteral("3011"), QStringLiteral("3013")});
        else if (n == 5 || n == 6)
            invia({QStringLiteral("3013")});
        else if (n == 8)
            invia({QStringLiteral("4004")});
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
            const QString r = risposte.last();
            if (r.size() >= 60)
                if (const auto n = epson::numero(r.mid(56, 4))) numeroDoc = *n;
        }
        const std::optional<qint64> numeroZ = zDa1104(risposte.first());
        _segnaStampato(id, numeroDoc, numeroZ);
        return {EsitoRt::ok,
                fattura ? QStringLiteral("Fattura emessa.") : QStringLiteral("Scontrino emesso."),
                numeroDoc, numeroZ};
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
