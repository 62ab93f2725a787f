#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "data/listino_repo.h"

// The price list's rules with no screen in them, shared by its screen and
// its cards.
namespace tavolex::ui::listino {

// The two kinds the price-list screen lists.
inline const QString kFood = QStringLiteral("FOOD");
inline const QString kBeverage = QStringLiteral("BEVERAGE");

// The label of a category kind: "Food", "Beverage", "Servizi", and "Store"
// for any other value.
QString nomeTipo(const QString& tipo);

// "12 prodotti · stampa su Cucina · 2ª uscita", and " · non attiva" for an
// inactive category; the count takes inactive products too.
QString dettagliCategoria(const CategoriaListino& categoria);

// The parts of the grey line under a product's name, none when there is
// nothing to say: "tasto: " and the short name, then for a wine its
// producer, its vintage (above 0), its type and "calice " with the glass
// price.
QStringList partiProdotto(const ProdottoScheda& scheda);
// Those parts joined by " · ".
QString rigaProdotto(const ProdottoScheda& scheda);
// What joins them.
inline const QString kTraParti = QStringLiteral(" · ");

// The check of an amount field, read with `centDa`: "Importo non valido"
// for a text that does not read or reads negative, the limit's refusal for
// one above it, "Obbligatorio" for an empty one when required, else empty
// (no complaint).
QString controllaImporto(const QString& testo, bool obbligatorio = false);

// The check of a vintage: empty, or a whole number from 1900 to 2100; else
// "Anno non valido".
QString controllaAnnata(const QString& testo);
// The vintage a checked text gives: none when empty.
std::optional<qint64> annata(const QString& testo);

// The minimum stock typed: a plain decimal number, "," or "." as the decimal
// mark; 0 when it does not read as one.
double scortaMinima(const QString& testo);

}  // namespace tavolex::ui::listino
