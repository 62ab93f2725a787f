#pragma once

#include <QString>
#include <optional>

#include "data/analisi_repo.h"
#include "ui/domanda.h"

// The texts of a day close once the printer is asked: its figures, the final
// dialog and what the copies made after it say.
namespace tavolex::esiti {

// "12 documenti · 1.234,50 €": the confirmation's and the final dialog's figures.
QString cifreChiusura(const StatoChiusura& stato);

// The final dialog: "Chiusura n. 212 eseguita", "Chiusura n. 212 registrata
// sulla tua risposta" for a Z no counter confirmed, or "Chiusura registrata".
QString titoloFinale(std::optional<qint64> numeroZ, bool suRisposta = false);
// A Z recorded on the cashier's word: what it stands on, and what a counter
// that shows it not made will do.
QString testoSuRisposta(std::optional<qint64> numeroZ);
// Its figures, what it stands on (`suRisposta`, testoSuRisposta), each
// document in no record, the earlier records the close changed (`cambiate`,
// testoChiusuraCambiata) and the copies' message.
QString testoFinale(const StatoChiusura& stato, const QString& messaggio,
                    const QStringList& cambiate = {}, const QString& suRisposta = {});
// "lo scontrino n. 7 del tavolo 2 (26,00 €, 17/12 21:40)": a document in no
// record, as the cashier finds it on paper.
QString documentoSenzaChiusura(const SenzaChiusura& documento);
// The archive's detail of such a document: "Non è in nessuna chiusura
// registrata: … tra la chiusura n. 42 e la 43."
QString dettaglioSenzaChiusura(bool fattura, qint64 da, qint64 a);
// An earlier record the close changed, as it was and as it is; a reopened
// one says so, with what it held before it let its documents go.
QString testoChiusuraCambiata(const tavolex::Chiusura& prima, const tavolex::Chiusura& dopo);
// A printed Z report whose record failed.
QString testoNonRegistrata(std::optional<qint64> numeroZ, const QString& causa);

// A Z the printer made that no record held, recorded now under its own
// closure: "Chiusura n. 42 registrata", and what it took, each document its
// record names as in no record (`senza`) in the words of the close's dialog.
// `suRisposta`: recorded on the cashier's word, no counter having shown it.
QString titoloChiusuraPersa(std::optional<qint64> numeroZ, bool suRisposta = false);
QString testoChiusuraPersa(const tavolex::Chiusura& chiusura,
                           const QList<SenzaChiusura>& senza = {}, bool aiTasti = false,
                           bool suRisposta = false);
// The title of the start's dialog naming the records a reading reopened.
inline QString titoloRiaperte(qsizetype quante) {
    return quante == 1 ? QStringLiteral("Chiusura riaperta") : QStringLiteral("Chiusure riaperte");
}
// A Z sent that nothing can prove made: "La chiusura n. 42 è stata fatta
// sulla stampante?", "Sì" records it, "No" settles it.
ui::TestiDomanda domandaChiusuraPersa(std::optional<qint64> numeroZ);
// That question left unanswered: the close does not go on.
inline const QString kPersaSenzaRisposta = QStringLiteral(
    "Una chiusura precedente è stata inviata alla stampante e non è stata registrata: prima di "
    "una nuova chiusura dimmi se è stata fatta (la trovi sul giornale della stampante).");

// The messages of the copies made after a close.
inline const QString kCopiaLocale = QStringLiteral("Backup del database salvato sul dispositivo.");
inline const QString kCopiaCloud = QStringLiteral("Copia inviata anche al backup in cloud.");
QString testoCloudFallito(const QString& messaggio);
QString testoCopiaFallita(const QString& descrizione);

}  // namespace tavolex::esiti
