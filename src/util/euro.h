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

// The largest amount the fiscal printers' amount fields carry (nine digits
// of cents): no entry takes more.
inline constexpr qint64 kImportoMassimoCent = 999'999'999;

// "Importo troppo alto: al massimo 9.999.999,99 €."
QString importoTroppoAlto();

// A typed amount to cents; every price typed on a screen is read by it. The
// text trimmed, every "€" and space character dropped, an optional sign,
// then: a "," is the decimal mark and every "." before it a thousands mark
// ("1.234,50"); without a ",", a "." is the decimal mark when it is the only
// one and one or two digits follow it at the end ("12.50", "8.5"), any other
// "." a thousands mark ("1.250"). Rounded half away from zero to cents in
// exact integer arithmetic. Empty when the text is not an amount (letters,
// exponents, "inf", a second ",") or is larger than kImportoMassimoCent
// either way.
std::optional<qint64> centDa(const QString& testo);

// The text reads as an amount above kImportoMassimoCent.
bool oltreIlMassimo(const QString& testo);

// Why a field refuses a text `centDa` did not take: importoTroppoAlto() for
// an amount above the limit, else the field's own `nonValido`.
QString rifiutoImporto(const QString& testo, const QString& nonValido);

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
