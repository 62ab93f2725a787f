#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/cantina_repo.h"

// The cellar's rules with no screen in them, shared by its screen, its table,
// the wine detail and the dialogs.
namespace tavolex::ui::cantina {

// The filter key of the wines below their minimum stock.
inline const QString kSottoScorta = QStringLiteral("__sotto_scorta__");

// Below stock: a minimum above 0 and a stock under it. The stock is a sum of
// reals, so a count brought exactly to the minimum (10,4 - 0,4) must not
// flag the wine: "under" means by more than kTolleranza.
bool sottoScorta(const VinoCantina& vino);

// The wine's subtitle: producer, vintage (above 0) and type, those present,
// joined by " · "; empty when none is.
QString sotto(const VinoCantina& vino);

// The producer and the type, those present, joined by " · " (the table's
// second line).
QString produttoreETipo(const VinoCantina& vino);

// The stock as shown: rounded to two decimals with `qta`.
QString giacenza(double bottiglie);

// The quantity field read strictly: trimmed, "," as ".", a finite decimal
// number; none for anything else ("inf", "nan", exponents, letters).
std::optional<double> valore(const QString& testo);

// One step of the quantity buttons: the field's number (0 when it reads
// none) plus `passo`, kept within 0 ... 99999, as `qta` writes it.
QString passo(const QString& testo, int quanto);

// The inventory's first number: the stock rounded to the nearest whole
// bottle (halves away from zero), 0 for a negative stock.
double inizialeInventario(double giacenza);

// Whether "Conferma" may answer this number.
bool accettabile(std::optional<double> numero, bool zero);

// The distinct non-empty types as stored (case kept), in plain character order.
QStringList tipologie(const QList<VinoCantina>& vini);

// How many wines are below stock.
int quantiSottoScorta(const QList<VinoCantina>& vini);

// The wines that pass the filter key: none all; kSottoScorta those below
// stock; a type those whose type, lower-cased, equals it lower-cased.
QList<VinoCantina> filtrati(const QList<VinoCantina>& vini, const std::optional<QString>& filtro);

// The wine the tablet shows: the selected one when the list holds it, else
// the first; none for an empty list.
std::optional<VinoCantina> mostrato(const QList<VinoCantina>& filtrati,
                                    std::optional<qint64> selezionato);

// The multi-load dialog's search: description or producer containing the
// trimmed text, lower-cased; an empty text keeps them all.
QList<VinoCantina> cercati(const QList<VinoCantina>& vini, const QString& testo);

// The day and month of a stored time stamp as DD/MM; the text itself when
// shorter than 10 characters.
QString giornoMese(const QString& data);

// "+" or "−" (U+2212), then `qta` of the quantity without sign.
QString conSegno(double quantita);

// The quantities of the multi-load, in the order they were first given.
using Quantita = QList<QPair<qint64, double>>;

// "Caricate N bottiglie su M vini."
QString testoCaricate(const Quantita& quantita, int vini);

// The category of a new wine among the Beverage ones, in key order: the
// first whose description, lower-cased, contains "vin", else the first; none
// when there is no Beverage category.
std::optional<Categoria> categoriaNuovoVino(QList<Categoria> categorie);

}  // namespace tavolex::ui::cantina
