#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tavolex {

class Clock;

// Cents as euro text: "1.234,50", "-0,01"; no currency sign, no spaces.
QString euro(qint64 cent);

// Quantities are real numbers: two closer than this count as equal.
inline constexpr double kTolleranza = 1e-9;

// A quantity at two decimals at most: "2", "1,5", "0,25", "-0,5"; no thousands mark.
// A quantity that is not finite gives the empty text.
QString qta(double quantita);

// Typed amount to cents: "12,50", "1.234,5", "12.5", "1e2"; euro signs and spaces are ignored.
// Empty when the text is not a finite amount that fits in cents.
std::optional<qint64> centDa(const QString& testo);

// A typed decimal amount to cents, strictly: the text trimmed, every "," read
// as ".", then an optional sign and digits with at most one decimal mark
// ("12", "12,5", "5,", ",50", "-3.20"); rounded half away from zero to cents in
// exact integer arithmetic. Anything else is no amount: empty text, "inf",
// "nan", exponents ("1e3"), thousands marks ("1.234,50"), letters, or more
// than 13 digits before the mark.
std::optional<qint64> centDecimale(const QString& testo);

// "HH:MM" of a stored time stamp "YYYY-MM-DDTHH:MM:SS", or "" when too short or null.
QString oraDa(const std::optional<QString>& timestamp);

// A local time stamp "YYYY-MM-DDTHH:MM:SS", truncated to the second.
QString adessoIso(const QDateTime& ora);
QString adessoIso(const Clock& clock);

// Quantity times unit price, rounded half away from zero to cents. A product
// that is not a finite number of cents within range counts as 0.
qint64 importoRiga(qint64 prezzoCent, double quantita);

// "DD/MM/YYYY", the year without padding ("31/12/999"); "" for an invalid date.
QString formatoData(const QDateTime& data);

}  // namespace tavolex
