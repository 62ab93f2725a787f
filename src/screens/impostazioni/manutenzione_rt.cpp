/*
 * Holds the wording and time arithmetic for the fiscal printer's maintenance cards, as functions
 * without state. Clock readings are turned into seconds by their calendar fields, subtracted to
 * whole minutes and then put into a sentence. The labels for event types and codes feed both the
 * controls and the confirmation text, so the user reads the same words in both places.
 */
#include "screens/impostazioni/manutenzione_rt.h"

#include "util/conteggio.h"

namespace tavolex::ui {

namespace {

// Pads with zeros to two digits, so 7 gives "07" and 12 stays "12".
QString due(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar('0'));
}

// Seconds on the calendar: the wall-clock fields, whatever the zone.
qint64 secondiDiCalendario(const QDateTime& quando) {
    const QTime t = quando.time();
    // toJulianDay returns a 64-bit number, so the product does not overflow as it would in 32
    // bits. Milliseconds are dropped.
    return quando.date().toJulianDay() * 86400 + t.hour() * 3600 + t.minute() * 60 + t.second();
}

}  // namespace

QString testoDataOra(const QDate& data, const QTime& ora) {
    return due(data.day()) + QStringLiteral("/") + due(data.month()) + QStringLiteral("/") +
           QString::number(data.year()) + QStringLiteral("  ") + due(ora.hour()) +
           QStringLiteral(":") + due(ora.minute());
}

QString testoDataOra(const QDateTime& quando) {
    return testoDataOra(quando.date(), quando.time());
}

// Counting days as well keeps the result right across midnight: 00:01:00 against 23:58:00 of the
// day before is 180 seconds, so 3. A lead of 59 seconds gives 0, and a lag of 90 gives -1.
qint64 scartoMinuti(const QDateTime& rt, const QDateTime& dispositivo) {
    // C++ division truncates toward zero.
    return (secondiDiCalendario(rt) - secondiDiCalendario(dispositivo)) / 60;
}

QString testoScarto(qint64 minuti) {
    if (minuti > 0) {
        return QStringLiteral("La RT è avanti di ") +
               conteggio(minuti, QStringLiteral("minuto"), QStringLiteral("minuti")) +
               QStringLiteral(" rispetto a questo dispositivo.");
    }
    if (minuti < 0) {
        // The sign is already told by "indietro", so the count is passed as a positive number.
        return QStringLiteral("La RT è indietro di ") +
               conteggio(-minuti, QStringLiteral("minuto"), QStringLiteral("minuti")) +
               QStringLiteral(" rispetto a questo dispositivo.");
    }
    return {};
}

QDateTime alMinuto(const QDateTime& quando) {
    const QTime t = quando.time();
    // The two-argument QTime sets seconds and milliseconds to zero. Only the time spec is carried
    // over, not an offset or a named zone, so the argument should be a local time.
    return QDateTime(quando.date(), QTime(t.hour(), t.minute()), quando.timeSpec());
}

QString testoConfermaDataOra(const QDate& data, const QTime& ora) {
    return QStringLiteral("La stampante fiscale passa a ") + testoDataOra(data, ora) +
           QStringLiteral(
               " e stampa uno scontrino di cambio data e ora. Lo accetta solo con la "
               "giornata fiscale chiusa.");
}

QString testoDataOraImpostata(const QDate& data, const QTime& ora) {
    return QStringLiteral("Data e ora della stampante fiscale impostate a ") +
           testoDataOra(data, ora) + QStringLiteral(".");
}

QString etichettaTipoEvento(int tipo) {
    switch (tipo) {
        case 1:
            return QStringLiteral("Fuori servizio");
        case 2:
            return QStringLiteral("Disattivazione");
        case 3:
            return QStringLiteral("Dismissione");
        default:
            return {};
    }
}

// Covers the codes offered in the card's drop-down. A code added there needs a label here too, or
// its entry and the confirmation would show an empty one.
QString etichettaCodiceEvento(const QString& codice) {
    if (codice == QStringLiteral("00601")) return QStringLiteral("Altro");
    if (codice == QStringLiteral("00600")) return QStringLiteral("Memoria esaurita");
    return {};
}

// Type 1, code "00601" and note "guasto" give "Fuori servizio della stampante fiscale, codice
// 00601 (Altro), «guasto»." The full stop opens the closing text, so the sentence ends properly
// with or without a note.
QString testoConfermaFuoriServizio(int tipo, const QString& codice, const QString& nota) {
    QString testo = etichettaTipoEvento(tipo) +
                    QStringLiteral(" della stampante fiscale, codice ") + codice +
                    QStringLiteral(" (") + etichettaCodiceEvento(codice) + QStringLiteral(")");
    if (!nota.isEmpty()) testo += QStringLiteral(", «") + nota + QStringLiteral("»");
    return testo + QStringLiteral(
                       ".\n\nÈ un'operazione fiscale: la RT la trasmette all'Agenzia "
                       "delle Entrate, stampa la ricevuta e non si annulla.");
}

QString testoFuoriServizioInviato(int tipo) {
    return QStringLiteral("Segnalazione «") + etichettaTipoEvento(tipo) +
           QStringLiteral("» inviata alla RT: controlla la ricevuta stampata.");
}

}  // namespace tavolex::ui
