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

// The documents a Z's record names as in no record (its kSenzaChiusura
// lines), each as the record names it; empty for none.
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
    const QString prefisso = kSenzaChiusura + QLatin1Char(':');
    for (const QString& riga : righe)
        testo += QStringLiteral("\n• ") + riga.mid(prefisso.size()).trimmed();
    return testo;
}

// "tra la chiusura n. 42 e la 43", "nella chiusura n. 42", "in una chiusura
// fino alla n. 43".
QString tra(const SenzaChiusura& s) {
    if (s.da <= 0) return QStringLiteral("in una chiusura fino alla n. ") + QString::number(s.a);
    if (s.da == s.a) return QStringLiteral("nella chiusura n. ") + QString::number(s.da);
    return QStringLiteral("tra la chiusura n. %1 e la %2").arg(s.da).arg(s.a);
}

// The documents in no record, each as the cashier finds it on paper.
QString senzaChiusura(const QList<SenzaChiusura>& senza) {
    if (senza.size() == 1) {
        QString testo = documentoSenzaChiusura(senza.first());
        testo[0] = testo[0].toUpper();
        return testo +
               QStringLiteral(
                   " non è in nessuna chiusura registrata: nessun contatore della stampante "
                   "prova in quale chiusura è uscito, ") +
               tra(senza.first()) + QStringLiteral(" (annotato come SENZA CHIUSURA ACCERTATA).");
    }
    QStringList voci;
    for (const SenzaChiusura& s : senza)
        voci << documentoSenzaChiusura(s) + QStringLiteral(", ") + tra(s);
    if (voci.isEmpty()) return {};
    return QString::number(senza.size()) +
           QStringLiteral(
               " documenti stampati non sono in nessuna chiusura registrata, perché nessun "
               "contatore della stampante prova in quale chiusura sono usciti (annotati come "
               "SENZA CHIUSURA ACCERTATA): ") +
           voci.join(QStringLiteral("; ")) + QLatin1Char('.');
}

}  // namespace

QString dettaglioSenzaChiusura(bool fattura, qint64 da, qint64 a) {
    SenzaChiusura s;
    s.da = da;
    s.a = a;
    return QStringLiteral(
               "Non è in nessuna chiusura registrata: nessun contatore della stampante prova in "
               "quale chiusura è ") +
           (fattura ? QStringLiteral("uscita, ") : QStringLiteral("uscito, ")) + tra(s) +
           QLatin1Char('.');
}

QString documentoSenzaChiusura(const SenzaChiusura& s) {
    QString testo = s.fattura ? QStringLiteral("la fattura") : QStringLiteral("lo scontrino");
    testo += s.numero ? QStringLiteral(" n. ") + QString::number(*s.numero)
                      : QStringLiteral(" senza numero letto");
    testo += s.tavolo ? QStringLiteral(" del tavolo ") + *s.tavolo : QStringLiteral(" al banco");
    return testo + QStringLiteral(" (") + euro(s.totaleCent) + QStringLiteral(" €, ") + s.quando +
           (s.annullato ? QStringLiteral(", poi annullato)") : QStringLiteral(")"));
}

QString testoChiusuraCambiata(const tavolex::Chiusura& prima, const tavolex::Chiusura& dopo) {
    const QString quale = dopo.rtNumeroZ
                              ? QStringLiteral("La chiusura n. ") + QString::number(*dopo.rtNumeroZ)
                              : QStringLiteral("La chiusura del ") + dopo.dataContabile;
    const qint64 aggiunti =
        dopo.rtRisposta.value_or(QString()).count(kAggiuntoDopo.section(QLatin1Char(':'), 0, 0)) -
        prima.rtRisposta.value_or(QString()).count(kAggiuntoDopo.section(QLatin1Char(':'), 0, 0));
    QString testo =
        quale + QStringLiteral(" ora ha ") +
        conteggio(dopo.numDocumenti, QStringLiteral("documento"), QStringLiteral("documenti")) +
        QStringLiteral(" · ") + euro(dopo.totaleAppCent) + QStringLiteral(" €");
    if (aggiunti > 0)
        testo += QStringLiteral(": ") +
                 (aggiunti == 1
                      ? QStringLiteral("un documento uscito in essa è stato registrato ora")
                      : QString::number(aggiunti) +
                            QStringLiteral(" documenti usciti in essa sono stati registrati ora"));
    return testo + QStringLiteral(" (prima ") +
           conteggio(prima.numDocumenti, QStringLiteral("documento"), QStringLiteral("documenti")) +
           QStringLiteral(" · ") + euro(prima.totaleAppCent) + QStringLiteral(" €).");
}

QString testoFinale(const StatoChiusura& stato, const QString& messaggio,
                    const QStringList& cambiate) {
    QStringList righe{cifreChiusura(stato) + QLatin1Char('.')};
    if (const QString senza = senzaChiusura(stato.senza); !senza.isEmpty()) righe << senza;
    righe << cambiate;
    righe << messaggio;
    return righe.join(QLatin1Char('\n'));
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
        if (riga.startsWith(kSenzaChiusura)) righe << riga;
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
