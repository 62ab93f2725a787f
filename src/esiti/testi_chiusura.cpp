/*
 * Turns the data of a day close into the Italian sentences the user reads. The functions keep no
 * state: figures, numbers and causes come in as arguments, with amounts in cents that euro()
 * formats. testoFinale puts together the dialog of a normal close, one part per line, while
 * testoChiusuraPersa writes a single paragraph for a Z recorded late; both describe documents left
 * out of the records through the same senzaChiusura. A missing Z number is allowed throughout, and
 * each text then changes its wording instead of showing a gap.
 */
#include "esiti/testi_chiusura.h"

#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::esiti {

QString cifreChiusura(const StatoChiusura& stato) {
    return conteggio(stato.documenti, QStringLiteral("documento"), QStringLiteral("documenti")) +
           QStringLiteral(" · ") + euro(stato.totaleCent) + QStringLiteral(" €");
}

QString titoloFinale(std::optional<qint64> numeroZ, bool suRisposta) {
    // Without a number `suRisposta` has no effect here: the title is the same, and only
    // testoSuRisposta tells on whose word the close stands.
    if (!numeroZ) return QStringLiteral("Chiusura registrata");
    return QStringLiteral("Chiusura n. ") + QString::number(*numeroZ) +
           (suRisposta ? QStringLiteral(" registrata sulla tua risposta")
                       : QStringLiteral(" eseguita"));
}

QString testoSuRisposta(std::optional<qint64> numeroZ) {
    // With no number the sentence about reopening is left out too, since it speaks of what the
    // counter shows for that very Z.
    if (!numeroZ)
        return QStringLiteral(
            "La stampante non ha confermato la chiusura: l'ho registrata sulla tua risposta.");
    return QStringLiteral(
               "La stampante non ha confermato la chiusura n. %1: l'ho registrata sulla tua "
               "risposta. Se il suo contatore la mostra ancora aperta, la riapro e i suoi "
               "documenti passano alla chiusura che li chiude.")
        .arg(*numeroZ);
}

namespace {

// "tra la chiusura n. 42 e la 43", "nella chiusura n. 42", "in una chiusura
// fino alla n. 43".
QString tra(const SenzaChiusura& s) {
    // A lower bound of zero or less means none is known. This test comes before the equality one,
    // otherwise 0 and 0 would read as "nella chiusura n. 0".
    if (s.da <= 0) return QStringLiteral("in una chiusura fino alla n. ") + QString::number(s.a);
    if (s.da == s.a) return QStringLiteral("nella chiusura n. ") + QString::number(s.da);
    return QStringLiteral("tra la chiusura n. %1 e la %2").arg(s.da).arg(s.a);
}

// The documents in no record, each as the cashier finds it on paper; one
// invoice in the words of an invoice.
QString senzaChiusura(const QList<SenzaChiusura>& senza) {
    // A single document gets a full sentence whose participles agree with it: "uscita" and
    // "annotata" for an invoice, "uscito" and "annotato" for a receipt. Two or more share one
    // sentence headed by their count.
    if (senza.size() == 1) {
        const SenzaChiusura& s = senza.first();
        QString testo = documentoSenzaChiusura(s);
        // There is always a first letter to raise, because documentoSenzaChiusura starts with "la
        // fattura" or "lo scontrino".
        testo[0] = testo[0].toUpper();
        return testo +
               QStringLiteral(
                   " non è in nessuna chiusura registrata: nessun contatore della stampante "
                   "prova in quale chiusura è ") +
               (s.fattura ? QStringLiteral("uscita, ") : QStringLiteral("uscito, ")) + tra(s) +
               (s.fattura ? QStringLiteral(" (annotata come SENZA CHIUSURA ACCERTATA).")
                          : QStringLiteral(" (annotato come SENZA CHIUSURA ACCERTATA)."));
    }
    QStringList voci;
    for (const SenzaChiusura& s : senza)
        voci << documentoSenzaChiusura(s) + QStringLiteral(", ") + tra(s);
    // An empty list falls through the loop and gives an empty string, which callers test in order
    // to leave this part out.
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
    // Only the two bounds are filled because tra() reads nothing else; the gender comes straight
    // from `fattura`.
    SenzaChiusura s;
    s.da = da;
    s.a = a;
    return QStringLiteral(
               "Non è in nessuna chiusura registrata: nessun contatore della stampante prova in "
               "quale chiusura è ") +
           (fattura ? QStringLiteral("uscita, ") : QStringLiteral("uscito, ")) + tra(s) +
           QLatin1Char('.');
}

// Starts in lower case so that it can stand inside a list. Each absent value has its own wording:
// a voided receipt of 2600 cents with neither number nor table reads "lo scontrino senza numero
// letto al banco (26,00 €, 17/12 21:40, poi annullato)", where `quando` is inserted as it is.
QString documentoSenzaChiusura(const SenzaChiusura& s) {
    QString testo = s.fattura ? QStringLiteral("la fattura") : QStringLiteral("lo scontrino");
    testo += s.numero ? QStringLiteral(" n. ") + QString::number(*s.numero)
                      : QStringLiteral(" senza numero letto");
    testo += s.tavolo ? QStringLiteral(" del tavolo ") + *s.tavolo : QStringLiteral(" al banco");
    return testo + QStringLiteral(" (") + euro(s.totaleCent) + QStringLiteral(" €, ") + s.quando +
           (s.annullato ? QStringLiteral(", poi annullato)") : QStringLiteral(")"));
}

namespace {

// "del 18/12/2026 alle 07:39": when the record was written.
QString quando(const tavolex::Chiusura& record) {
    // The first 19 characters are the date and time to the second, as in "2026-12-18T07:39:05".
    // Cutting there drops any fraction or offset, so the day shown is the one written, with no
    // shift between time zones.
    const QDateTime il = QDateTime::fromString(record.eseguitaIl.left(19), Qt::ISODate);
    return QStringLiteral("del ") + formatoData(il) + QStringLiteral(" alle ") +
           oraDa(record.eseguitaIl);
}

// Same wording as cifreChiusura, but from bare numbers, so that it serves both a stored record and
// the figures noted at a reopening.
QString figure(qint64 documenti, qint64 totaleCent) {
    return conteggio(documenti, QStringLiteral("documento"), QStringLiteral("documenti")) +
           QStringLiteral(" · ") + euro(totaleCent) + QStringLiteral(" €");
}

// A record a reading reopened: the Z it stood for, what it held before it
// let its documents go, and where they are.
QString testoRiaperta(const tavolex::Chiusura& prima, const tavolex::Chiusura& dopo,
                      const Riapertura& riapertura) {
    // The number noted at the reopening wins over the one in the earlier record. `dopo` is not
    // consulted for it, and with neither the closure is known by its date alone.
    const std::optional<qint64> numero = riapertura.numeroZ ? riapertura.numeroZ : prima.rtNumeroZ;
    QString testo =
        QStringLiteral("La chiusura ") +
        (numero ? QStringLiteral("n. ") + QString::number(*numero) + QLatin1Char(' ') : QString()) +
        quando(dopo) +
        QStringLiteral(
            ", registrata sulla tua risposta, è stata riaperta: il contatore della "
            "stampante la mostra ancora aperta, quindi non è stata fatta. Ora ha ") +
        figure(dopo.numDocumenti, dopo.totaleAppCent);
    // What it held: as its reopening noted, else as the close found it.
    if (riapertura.documenti && riapertura.totaleCent)
        testo += QStringLiteral(" (prima ") +
                 figure(*riapertura.documenti, *riapertura.totaleCent) + QLatin1Char(')');
    else if (!AnalisiRepo::riaperta(prima))
        testo += QStringLiteral(" (prima ") + figure(prima.numDocumenti, prima.totaleAppCent) +
                 QLatin1Char(')');
    // The ending depends on whether the documents already sit in this record or still wait for the
    // next close. When `prima` was itself reopened and no figures were noted, the text reaches
    // this point with no "prima" figures at all.
    return testo + (AnalisiRepo::passata(dopo)
                        ? QStringLiteral(": i suoi documenti sono in questa chiusura.")
                        : QStringLiteral(": i suoi documenti passano alla prossima chiusura."));
}

}  // namespace

QString testoChiusuraCambiata(const tavolex::Chiusura& prima, const tavolex::Chiusura& dopo) {
    // A reopening is looked for first because it needs a different story: the text below would
    // give the new figures without saying that the close was never made.
    if (const std::optional<Riapertura> r = AnalisiRepo::riapertura(dopo))
        return testoRiaperta(prima, dopo, *r);
    const QString quale = dopo.rtNumeroZ
                              ? QStringLiteral("La chiusura n. ") + QString::number(*dopo.rtNumeroZ)
                              : QStringLiteral("La chiusura ") + quando(dopo);
    // Only the part before the first colon is searched for, so notes match whatever follows the
    // colon in them.
    const QString aggiunto = kAggiuntoDopo.section(QLatin1Char(':'), 0, 0);
    // The added documents are found by counting the marker in both versions of the stored reply:
    // one in `prima` and three in `dopo` give 2, hence "2 documenti usciti in essa sono stati
    // registrati ora". A record without a reply counts as zero.
    const qint64 aggiunti = dopo.rtRisposta.value_or(QString()).count(aggiunto) -
                            prima.rtRisposta.value_or(QString()).count(aggiunto);
    QString testo =
        quale + QStringLiteral(" ora ha ") + figure(dopo.numDocumenti, dopo.totaleAppCent);
    // With no new marker the reason is left out and only the figures, new and earlier, are given.
    if (aggiunti > 0)
        testo += QStringLiteral(": ") +
                 (aggiunti == 1
                      ? QStringLiteral("un documento uscito in essa è stato registrato ora")
                      : QString::number(aggiunti) +
                            QStringLiteral(" documenti usciti in essa sono stati registrati ora"));
    return testo + QStringLiteral(" (prima ") + figure(prima.numDocumenti, prima.totaleAppCent) +
           QStringLiteral(").");
}

QString testoFinale(const StatoChiusura& stato, const QString& messaggio,
                    const QStringList& cambiate, const QString& suRisposta) {
    // The order is fixed: figures, what the close stands on, documents in no record, earlier
    // records changed, and last the copies' message. Empty optional parts add no line, so a close
    // with one changed record and nothing else gives three lines.
    QStringList righe{cifreChiusura(stato) + QLatin1Char('.')};
    if (!suRisposta.isEmpty()) righe << suRisposta;
    if (const QString senza = senzaChiusura(stato.senza); !senza.isEmpty()) righe << senza;
    righe << cambiate;
    righe << messaggio;
    return righe.join(QLatin1Char('\n'));
}

// `causa` closes the sentence as it is, so its punctuation is up to the caller.
QString testoNonRegistrata(std::optional<qint64> numeroZ, const QString& causa) {
    QString testo = QStringLiteral("La stampante ha chiuso la giornata");
    if (numeroZ)
        testo += QStringLiteral(" (chiusura n. ") + QString::number(*numeroZ) + QLatin1Char(')');
    return testo + QStringLiteral(" ma la chiusura non è stata registrata: ") + causa;
}

QString titoloChiusuraPersa(std::optional<qint64> numeroZ, bool suRisposta) {
    const QString registrata =
        suRisposta ? QStringLiteral("registrata sulla tua risposta") : QStringLiteral("registrata");
    if (!numeroZ) return QStringLiteral("Chiusura ") + registrata;
    return QStringLiteral("Chiusura n. ") + QString::number(*numeroZ) + QLatin1Char(' ') +
           registrata;
}

QString testoChiusuraPersa(const tavolex::Chiusura& chiusura, const QList<SenzaChiusura>& senza,
                           bool aiTasti, bool suRisposta) {
    // The leading space belongs to the number, so the sentences below read well both ways: "la
    // chiusura n. 42, ma" and "la chiusura, ma".
    const QString numero = chiusura.rtNumeroZ
                               ? QStringLiteral(" n. ") + QString::number(*chiusura.rtNumeroZ)
                               : QString();
    QString testo;
    // On the cashier's word the Z is what was answered, not what the printer said.
    if (suRisposta)
        testo = QStringLiteral("Hai risposto che la stampante ha fatto la chiusura") + numero +
                QStringLiteral(
                    ", ma nessun contatore della stampante lo conferma: l'ho registrata sulla "
                    "tua risposta con i documenti emessi prima di essa: ");
    else
        testo = QStringLiteral("La stampante ha fatto la chiusura") + numero +
                (aiTasti ? QStringLiteral(" dai suoi tasti, senza il programma")
                         : QStringLiteral(
                               " ma il programma non l'aveva registrata (si è chiuso durante "
                               "la chiusura, o la risposta della stampante è andata persa)")) +
                QStringLiteral(". L'ho registrata ora con i documenti emessi prima di essa: ");
    testo += figure(chiusura.numDocumenti, chiusura.totaleAppCent) + QLatin1Char('.');
    // This asks whether a printer total is present, not whether it is above zero: a total of 0
    // cents is still shown as the printer's.
    if (chiusura.totaleRtCent)
        testo += QStringLiteral(" Totale della stampante: ") + euro(*chiusura.totaleRtCent) +
                 QStringLiteral(" €.");
    else
        testo += QStringLiteral(
            " Il totale della stampante di quella chiusura non si può leggere: le cifre "
            "registrate sono quelle del programma.");
    // Reopening is announced only for a numbered Z recorded on the cashier's word; one the printer
    // showed needs no such warning.
    if (suRisposta && chiusura.rtNumeroZ)
        testo += QStringLiteral(
            " Se il contatore della stampante la mostra ancora aperta, la riapro e i suoi "
            "documenti passano alla chiusura che li chiude.");
    // The documents its record names as in no record, in the close's words.
    const QString fuori = senzaChiusura(senza);
    // Joined with a space rather than a line break, to keep the whole text one paragraph.
    return fuori.isEmpty() ? testo : testo + QLatin1Char(' ') + fuori;
}

ui::TestiDomanda domandaChiusuraPersa(std::optional<qint64> numeroZ) {
    // Only the title changes with the number; the explanation refers to the close without naming
    // it, so it fits both cases.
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

// The message lands in mid-sentence, followed by the note on the retry and the full stop.
QString testoCloudFallito(const QString& messaggio) {
    return QStringLiteral("Backup in cloud non riuscito: ") + messaggio +
           QStringLiteral(" (riprova da solo più tardi).");
}

// Unlike the cloud text this promises no retry, and it ends with the description just as received.
QString testoCopiaFallita(const QString& descrizione) {
    return QStringLiteral("Backup non riuscito: ") + descrizione;
}

}  // namespace tavolex::esiti
