/*
 * Sends single maintenance commands to the fiscal printer and turns its text replies into totals,
 * a clock reading or an operator message in Italian. The public operations share one path: take
 * the configured address, turn away Epson models where the command is for CUSTOM ones, check that
 * the printer answers, send, log the raw reply with its outcome, then interpret it. Logging before
 * interpreting keeps a reply that no parser can read. The parsers and the command composer use
 * only their arguments, so they can be exercised without a printer. Failures caught here come back
 * as text or an empty result.
 */
#include <QRegularExpression>

#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/stampa_fiscale.h"
#include "util/numero_cifre.h"

namespace tavolex {

namespace {

const QString kSenzaIndirizzo = QStringLiteral("Indirizzo della stampante fiscale non impostato.");
const QString kSoloCustom = QStringLiteral("Data e ora da qui ci sono solo per le RT CUSTOM.");

QString nessunaRisposta(const IndirizzoRt& ind) {
    return QStringLiteral("Nessuna risposta da ") + ind.ip + QChar(':') +
           QString::number(ind.porta) + QStringLiteral(". Controlla che sia accesa e in rete.");
}

// Matches in either case and anywhere in the reply, so an error that follows an echoed command
// code is found too.
bool conErr(const QString& risposta) {
    return risposta.toUpper().contains(QStringLiteral("ERR"));
}

QString esito(bool errore) {
    return errore ? QStringLiteral("ERRORE") : QStringLiteral("OK");
}

// A DbError carries its own message; any other exception falls back to what(), read as UTF-8. Both
// get the database prefix, whatever the exception was.
QString erroreDatabase(const std::exception& e) {
    if (const auto* d = dynamic_cast<const DbError*>(&e))
        return QStringLiteral("Errore del database: ") + d->message();
    return QStringLiteral("Errore del database: ") + QString::fromStdString(e.what());
}

}  // namespace

// The reply is fixed width: a 4-digit count and a 9-digit amount, optionally followed by a second
// pair of the same shape, and the pairs are added together. "0012000004550" gives 12 and 4550;
// with "0003000001000" appended it gives 15 and 5550. An unreadable first pair rejects the reply.
std::optional<TotaliRt> StampaFiscale::totaliDa1004(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (r.size() < 13 || r.contains(QStringLiteral("ERR"))) return std::nullopt;
    const auto a = numeroDaCifre(r.mid(0, 4));
    const auto b = numeroDaCifre(r.mid(4, 9));
    if (!a || !b) return std::nullopt;
    qint64 c = 0;
    qint64 d = 0;
    // 26 characters are two full blocks of 13. A shorter tail is ignored, and an unreadable field
    // of the second block counts as zero, so the first block still stands.
    if (r.size() >= 26) {
        c = numeroDaCifre(r.mid(13, 4)).value_or(0);
        d = numeroDaCifre(r.mid(17, 9)).value_or(0);
    }
    return TotaliRt{*a + c, *b + d};
}

// Keeps only the digits, so separators do not matter, and reads them in pairs as day, month, year,
// hour and minute; digits after the tenth are ignored. "10012503241430" loses its echoed code and
// becomes 25 March 2024, 14:30.
std::optional<QDateTime> StampaFiscale::da1001(const QString& risposta) {
    QString cifre;
    for (const QChar c : risposta.trimmed())
        if (c >= QChar('0') && c <= QChar('9')) cifre.append(c);
    // The code is stripped only from 14 digits up, because a bare date may begin the same way:
    // "1001241430" is 10 January 2024, 14:30, and must stay whole.
    if (cifre.size() > 13 && cifre.startsWith(QStringLiteral("1001"))) cifre.remove(0, 4);
    if (cifre.size() < 10) return std::nullopt;
    const auto coppia = [&cifre](int i) { return cifre.mid(i * 2, 2).toInt(); };
    // Two-digit years are taken as 2000 to 2099, matching the year modulo 100 that
    // impostaDataOraOra sends.
    const QDate giorno(2000 + coppia(2), coppia(1), coppia(0));
    const QTime ora(coppia(3), coppia(4));
    // A date the calendar does not have is no reading at all.
    if (!giorno.isValid() || !ora.isValid()) return std::nullopt;
    return QDateTime(giorno, ora, Qt::LocalTime);
}

QString StampaFiscale::erroreDataOra(const QString& risposta) {
    static const QRegularExpression err(QStringLiteral("ERR\\s*0*(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = err.match(risposta);
    // Leading zeros are skipped by the pattern, so "ERR 021" gives 21. Nine digits at most always
    // fit an int; a reply without a number gives -1 and falls to the default text, which quotes
    // it.
    const int numero = m.hasMatch() ? m.captured(1).left(9).toInt() : -1;
    switch (numero) {
        case 21:
            return QStringLiteral(
                "C'è un documento in corso sulla stampante fiscale: aspetta che finisca e "
                "riprova. (ERR21)");
        case 22:
            return QStringLiteral(
                "Data non accettata: non può essere prima dell'ultima chiusura o dell'ultimo "
                "scontrino. (ERR22)");
        case 54:
            return QStringLiteral(
                "La stampante fiscale cambia data e ora solo con la giornata chiusa: ci sono "
                "scontrini dopo l'ultima chiusura. Fai la chiusura giornaliera e poi reimposta "
                "l'ora. (ERR54)");
        case 57:
            return QStringLiteral("La stampante fiscale non ha data e ora impostate. (ERR57)");
        default:
            return QStringLiteral("La stampante fiscale ha rifiutato il comando (") + risposta +
                   QStringLiteral(").");
    }
}

QString StampaFiscale::comandoFuoriServizio(int tipo, const QString& codice,
                                            const QString& descrizione) {
    // Normalised before its length is taken, so the length field matches the bytes sent.
    const QString nota = asciiStampante(descrizione.trimmed()).trimmed().left(50);
    // Type 1, code 00601 and the note "Guasto" give "640210060106Guasto": the 06 is the note's
    // length. The cut at 50 characters keeps that length within its two digits.
    return QStringLiteral("6402") + QString::number(tipo) + codice.rightJustified(5, QChar('0')) +
           QStringLiteral("%1").arg(nota.size(), 2, 10, QChar('0')) + nota;
}

std::optional<TotaliRt> StampaFiscale::totaliGiornalieriOra() {
    try {
        const std::optional<IndirizzoRt> ind = _indirizzo();
        // The address and model are tested before the ping, so an Epson printer is not contacted
        // here.
        if (!ind || ind->epson || !_custom.ping(ind->ip, ind->porta)) return std::nullopt;
        const QString comando = QStringLiteral("1004");
        const QString r = _unoCustom(*ind, comando);
        _log(comando, r, esito(r.contains(QStringLiteral("ERR"))), std::nullopt);
        return totaliDa1004(r);
    } catch (const std::exception&) {
        // The day close then says nothing of the printer.
        return std::nullopt;
    }
}

// The result holds either an error text or the time read, not both.
DataOraRt StampaFiscale::leggiDataOraOra() {
    try {
        const std::optional<IndirizzoRt> ind = _indirizzo();
        if (!ind) return {kSenzaIndirizzo, std::nullopt};
        if (ind->epson) return {kSoloCustom, std::nullopt};
        if (!_custom.ping(ind->ip, ind->porta)) return {nessunaRisposta(*ind), std::nullopt};
        const QString comando = QStringLiteral("1001");
        const QString r = _unoCustom(*ind, comando);
        _log(comando, r, esito(r.startsWith(QStringLiteral("ERR"))), std::nullopt);
        if (conErr(r)) return {erroreDataOra(r), std::nullopt};
        const std::optional<QDateTime> ora = da1001(r);
        if (!ora)
            return {QStringLiteral("Risposta della stampante fiscale non riconosciuta (") + r +
                        QStringLiteral(")."),
                    std::nullopt};
        return {std::nullopt, ora};
    } catch (const std::exception& e) {
        return {erroreDatabase(e), std::nullopt};
    }
}

// An empty result means the printer confirmed the change; a text is the reason it did not. The
// command carries no seconds: 5 March 2024, 09:07 is sent as "20010503240907".
std::optional<QString> StampaFiscale::impostaDataOraOra(const QDateTime& ora) {
    try {
        const std::optional<IndirizzoRt> ind = _indirizzo();
        if (!ind) return kSenzaIndirizzo;
        if (ind->epson) return kSoloCustom;
        if (!_custom.ping(ind->ip, ind->porta)) return nessunaRisposta(*ind);
        const auto due = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar('0')); };
        const QDate g = ora.date();
        const QTime t = ora.time();
        const QString comando = QStringLiteral("2001") + due(g.day()) + due(g.month()) +
                                due(g.year() % 100) + due(t.hour()) + due(t.minute());
        // Only a reply that neither confirms nor reports an error, an empty one included, leads to
        // another try. An error returns at once, since its text already tells the operator what to
        // do.
        for (int prova = 0; prova < 3; ++prova) {
            // A new connection each time.
            const QString r = _unoCustom(*ind, comando).trimmed();
            _log(comando, r, esito(conErr(r)), std::nullopt);
            if (conErr(r)) return erroreDataOra(r);
            const bool lungo = r.startsWith(QStringLiteral("2001")) && r.size() >= 5;
            // The confirmation digit follows the echoed code when there is one, otherwise it is
            // the first character: "20010" and "0" both confirm, while an empty reply yields a
            // null character and does not.
            const QChar conferma = lungo ? r.at(4) : r.isEmpty() ? QChar() : r.at(0);
            if (conferma == QChar('0')) return std::nullopt;
        }
        return QStringLiteral("La stampante fiscale non ha confermato la nuova data e ora.");
    } catch (const std::exception& e) {
        return erroreDatabase(e);
    }
}

std::optional<QString> StampaFiscale::fuoriServizioOra(const QString& codice,
                                                       const QString& descrizione, int tipo) {
    // Arguments are checked before the address is read, so a bad one sends nothing. This range
    // also keeps the type to the single digit the command has room for.
    if (tipo < 1 || tipo > 3)
        return QStringLiteral("Tipo evento: fuori servizio, disattivazione o dismissione.");
    // The code must come with its zeros: "600" is refused here, although comandoFuoriServizio
    // would pad it.
    if (codice != QStringLiteral("00600") && codice != QStringLiteral("00601"))
        return QStringLiteral("Codice evento: 00600 memoria esaurita o 00601 altro.");
    try {
        const std::optional<IndirizzoRt> ind = _indirizzo();
        if (!ind) return kSenzaIndirizzo;
        if (ind->epson)
            return QStringLiteral(
                "La segnalazione di fuori servizio da qui c'è solo per le RT CUSTOM.");
        if (!_custom.ping(ind->ip, ind->porta)) return nessunaRisposta(*ind);
        const QString comando = comandoFuoriServizio(tipo, codice, descrizione);
        const QString r = _unoCustom(*ind, comando);
        _log(comando, r, esito(conErr(r)), std::nullopt);
        if (conErr(r))
            return QStringLiteral("La stampante fiscale ha rifiutato la segnalazione (") + r +
                   QStringLiteral(").");
        return std::nullopt;
    } catch (const std::exception& e) {
        return erroreDatabase(e);
    }
}

QString StampaFiscale::provaCollegamentoOra() {
    try {
        const std::optional<IndirizzoRt> ind = _indirizzo();
        if (!ind) return kSenzaIndirizzo;
        const QString modello = ind->epson ? QStringLiteral("EPSON") : QStringLiteral("CUSTOM");
        if (!_raggiungibile(*ind)) return nessunaRisposta(*ind);
        const QString comando = ind->epson ? QStringLiteral("321701") : QStringLiteral("1013");
        QString r;
        try {
            if (ind->epson) {
                const EpsonRtClient::Esito e =
                    _epson.run(ind->ip, ind->porta, {comando}, _tempi.provaEpson);
                // A run that brought no reply gets an ERR text of its own, so it is logged and
                // reported through the same error branch as a refusal.
                r = e.risposte.isEmpty() ? QStringLiteral("ERR_TIMEOUT") : e.risposte.first();
            } else {
                r = _unoCustom(*ind, comando);
            }
        } catch (const ErroreRt& e) {
            // The link failure becomes a reply text instead of leaving the function, so the failed
            // attempt is logged too and is not reported as a database error.
            r = QStringLiteral("ERR ") + e.testo();
        }
        const bool errore = r.startsWith(QStringLiteral("ERR"));
        _log(comando, r, esito(errore), std::nullopt);
        if (errore)
            return QStringLiteral("La stampante ha risposto con un errore: ") + r +
                   QStringLiteral(" (modello impostato: ") + modello + QChar(')');
        return QStringLiteral("Collegata (") + modello + QStringLiteral("): ") + r.trimmed();
    } catch (const std::exception& e) {
        return erroreDatabase(e);
    }
}

}  // namespace tavolex
