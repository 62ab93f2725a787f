#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "data/conto_repo.h"

// The rules of the documents archive that need no widget: the document
// states it tests, the day's key and label, the heading's summary and the
// readers of the void dialog.
namespace tavolex::ui::documenti {

// Printed.
bool _emesso(const Documento& documento);
// Never reached the printer, or failed there: it may be issued again. A
// document kept while the printer's counters tell whether it printed never is.
bool _daRiemettere(const Documento& documento);
// The badge's state: the fiscal state, or kInVerifica for a document kept.
inline const QString kInVerifica = QStringLiteral("IN_VERIFICA");
QString _statoVisibile(const Documento& documento);
// Counts for the takings: printed and not a void.
bool _incasso(const Documento& documento);
// "HH:MM" of a stored time stamp; "" when it is shorter than 16 characters.
QString _ora(const QString& timestamp);
// The day key the repository files documents under: "2026-03-04", the year unpadded.
QString _chiave(const QDate& giorno);

// "lunedì" … "domenica", day 1 (Monday) to 7.
QString giornoSettimana(int giorno);
// "Oggi, sabato 14/03/2026" for the current business day, else "venerdì 13/03/2026".
QString etichettaGiorno(const QDate& giorno, const QDate& oggi);

// The heading's summary of a day's list.
struct Riepilogo {
    // Entries that count for the takings, and their sum with returns subtracted.
    int emessi = 0;
    qint64 sommaCent = 0;
    // Entries still to issue.
    int nonEmessi = 0;

    // "2 documenti emessi · 7,50 €", then " · 1 non emesso" when some are not issued.
    QString testo() const;
    // The grey part alone, and the red part (empty when every document was issued).
    QString parteGrigia() const;
    QString parteRossa() const;
    bool operator==(const Riepilogo&) const = default;
};
Riepilogo riepilogo(const QList<DocumentoElenco>& elenco);

// A number typed in the void dialog: the trimmed text made only of digits
// as an integer; anything else (empty, a sign, letters, too many digits) 0.
qint64 numeroDa(const QString& testo);

// The date of the paper receipt: the printer's own time when stored, else
// the issue time; an unreadable stamp gives an invalid date.
QDate dataScontrino(const Documento& documento);

// What stands for a sale once its document `sparito` is gone, among every
// document of its order now: one printed, kept or still to issue, of the same
// share first, the newest; none when nothing does.
std::optional<Documento> erede(const Documento& sparito, const QList<Documento>& delConto);
// Whether the heir was recorded as printed by what took the document away,
// not printed long before. `prima`: the order's documents as last seen.
bool registratoNellErede(const std::optional<Documento>& erede, const QList<Documento>& prima);
// What happened, for the cashier: the heir recorded as printed, or the
// document given way. `prima`: the order's documents as last seen.
QString testoSparito(const Documento& sparito, const std::optional<Documento>& erede,
                     const QList<Documento>& prima);

}  // namespace tavolex::ui::documenti
