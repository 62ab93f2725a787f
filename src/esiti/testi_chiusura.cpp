#include "esiti/testi_chiusura.h"

#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::esiti {

QString cifreChiusura(const StatoChiusura& stato) {
    return conteggio(stato.documenti, QStringLiteral("documento"), QStringLiteral("documenti")) +
           QStringLiteral(" · ") + euro(stato.totaleCent) + QStringLiteral(" €");
}

QString titoloFinale(std::optional<qint64> numeroZ) {
    if (!numeroZ) return QStringLiteral("Chiusura registrata");
    return QStringLiteral("Chiusura n. ") + QString::number(*numeroZ) + QStringLiteral(" eseguita");
}

namespace {

// The documents a record names as in no record (kSenzaChiusura), each named
// as the record names it where known; empty for none.
QString senzaChiusura(qint64 n, const QStringList& righe) {
    QString testo;
    if (n == 1)
        testo = QStringLiteral(
            "Un documento stampato non è in nessuna chiusura registrata: nessun contatore della "
            "stampante prova in quale chiusura è uscito (annotato come SENZA CHIUSURA "
            "ACCERTATA).");
    if (n > 1)
        testo = QString::number(n) +
                QStringLiteral(
                    " documenti stampati non sono in nessuna chiusura registrata: nessun "
                    "contatore della stampante prova in quale chiusura sono usciti (annotati come "
                    "SENZA CHIUSURA ACCERTATA).");
    const QString prefisso = kSenzaChiusura.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
    for (const QString& riga : righe)
        testo += QStringLiteral("\n• ") + riga.mid(prefisso.size()).trimmed();
    return testo;
}

}  // namespace

QString testoFinale(const StatoChiusura& stato, const QString& messaggio) {
    const QString senza = senzaChiusura(stato.senzaChiusura, stato.senzaChiusuraNomi);
    return cifreChiusura(stato) + QStringLiteral(".\n") +
           (senza.isEmpty() ? senza : senza + QLatin1Char('\n')) + messaggio;
}

QString testoNonRegistrata(std::optional<qint64> numeroZ, const QString& causa) {
    QString testo = QStringLiteral("La stampante ha chiuso la giornata");
    if (numeroZ)
        testo += QStringLiteral(" (chiusura n. ") + QString::number(*numeroZ) + QLatin1Char(')');
    return testo + QStringLiteral(" ma la chiusura non è stata registrata: ") + causa;
}

QString titoloChiusuraPersa(std::optional<qint64> numeroZ) {
    if (!numeroZ) return QStringLiteral("Chiusura registrata");
    return QStringLiteral("Chiusura n. ") + QString::number(*numeroZ) +
           QStringLiteral(" registrata");
}

QString testoChiusuraPersa(const tavolex::Chiusura& chiusura, bool aiTasti) {
    QString testo = QStringLiteral("La stampante ha fatto la chiusura");
    if (chiusura.rtNumeroZ) testo += QStringLiteral(" n. ") + QString::number(*chiusura.rtNumeroZ);
    testo +=
        (aiTasti ? QStringLiteral(" dai suoi tasti, senza il programma")
                 : QStringLiteral(" ma il programma non l'aveva registrata (si è chiuso durante "
                                  "la chiusura, o la risposta della stampante è andata persa)")) +
        QStringLiteral(". L'ho registrata ora con i documenti emessi prima di essa: ") +
        conteggio(chiusura.numDocumenti, QStringLiteral("documento"), QStringLiteral("documenti")) +
        QStringLiteral(" · ") + euro(chiusura.totaleAppCent) + QStringLiteral(" €.");
    if (chiusura.totaleRtCent)
        testo += QStringLiteral(" Totale della stampante: ") + euro(*chiusura.totaleRtCent) +
                 QStringLiteral(" €.");
    else
        testo += QStringLiteral(
            " Il totale della stampante di quella chiusura non si può leggere: le cifre "
            "registrate sono quelle del programma.");
    // The documents its record names as in no record.
    QStringList righe;
    for (const QString& riga : chiusura.rtRisposta.value_or(QString()).split(QLatin1Char('\n')))
        if (riga.startsWith(kSenzaChiusura.section(QLatin1Char(':'), 0, 0))) righe << riga;
    const QString senza = senzaChiusura(righe.size(), righe);
    return senza.isEmpty() ? testo : testo + QLatin1Char(' ') + senza;
}

ui::TestiDomanda domandaChiusuraPersa(std::optional<qint64> numeroZ) {
    const QString quale = numeroZ ? QStringLiteral("La chiusura n. ") + QString::number(*numeroZ)
                                  : QStringLiteral("La chiusura");
    return {quale + QStringLiteral(" è stata fatta sulla stampante?"),
            QStringLiteral(
                "Una chiusura è stata inviata alla stampante ma il programma si è chiuso, o la "
                "risposta è andata persa, e la stampante ora non dice se è stata fatta. Guarda il "
                "giornale della stampante: se il rapporto di chiusura è uscito la registro con i "
                "documenti emessi prima di essa, poi faccio la nuova chiusura."),
            QStringLiteral("Sì, è stata fatta"), QStringLiteral("No"), true};
}

QString testoCloudFallito(const QString& messaggio) {
    return QStringLiteral("Backup in cloud non riuscito: ") + messaggio +
           QStringLiteral(" (riprova da solo più tardi).");
}

QString testoCopiaFallita(const QString& descrizione) {
    return QStringLiteral("Backup non riuscito: ") + descrizione;
}

}  // namespace tavolex::esiti
