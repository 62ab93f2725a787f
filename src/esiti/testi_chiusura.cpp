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

QString testoFinale(const StatoChiusura& stato, const QString& messaggio) {
    return cifreChiusura(stato) + QStringLiteral(".\n") + messaggio;
}

QString testoNonRegistrata(std::optional<qint64> numeroZ, const QString& causa) {
    QString testo = QStringLiteral("La stampante ha chiuso la giornata");
    if (numeroZ)
        testo += QStringLiteral(" (chiusura n. ") + QString::number(*numeroZ) + QLatin1Char(')');
    return testo + QStringLiteral(" ma la chiusura non è stata registrata: ") + causa;
}

QString testoCloudFallito(const QString& messaggio) {
    return QStringLiteral("Backup in cloud non riuscito: ") + messaggio +
           QStringLiteral(" (riprova da solo più tardi).");
}

QString testoCopiaFallita(const QString& descrizione) {
    return QStringLiteral("Backup non riuscito: ") + descrizione;
}

}  // namespace tavolex::esiti
