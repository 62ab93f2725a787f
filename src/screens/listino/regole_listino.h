#pragma once

#include <QString>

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

// The grey line under a product's name, empty when there is nothing to say:
// "tasto: " and the short name, then for a wine its producer, its vintage
// (above 0), its type and "calice " with the glass price, joined by " · ".
QString rigaProdotto(const ProdottoScheda& scheda);

}  // namespace tavolex::ui::listino
