#pragma once

#include <QFuture>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"

// The dialogs and the sheet of the order page's row actions. Each answers
// none when cancelled, dismissed or closed from outside.
namespace tavolex::ui {

class Navigatore;

// A list price less `percento` per cent, rounded half away from zero, in
// integers (a double would make 1,005 × 100 into 100,4999…).
qint64 prezzoScontato(qint64 listinoCent, int percento);

// Bottle or glass of a wine with a glass price: true for the glass.
QFuture<std::optional<bool>> chiediBottigliaOCalice(Navigatore& navigatore,
                                                   const ProdottoListino& prodotto);

// Writes a free item: answers the new row's id, or fails with the refusal.
using ScriviVoceLibera = std::function<QFuture<qint64>(const QString& descrizione, qint64 cent)>;
// "Voce libera": a description and a price. "Aggiungi" with a blank
// description or a price that does not read closes it with nothing written;
// otherwise it writes through `scrivi` and answers the new row's id. A
// refusal (a negative price) stays on the card under the price, nothing
// typed lost.
QFuture<std::optional<qint64>> chiediVoceLibera(Navigatore& navigatore, ScriviVoceLibera scrivi);

// The unit price of a row: answers the cents typed, read as a typed amount;
// an amount that does not read, or a negative one, keeps it open.
QFuture<std::optional<qint64>> chiediPrezzoRiga(Navigatore& navigatore, const RigaComanda& riga);

// How many pieces of the row to gift, from 1 to the row's quantity.
QFuture<std::optional<double>> chiediQuantiOmaggio(Navigatore& navigatore,
                                                   const RigaComanda& riga);

// The row's note as typed.
QFuture<std::optional<QString>> chiediNota(Navigatore& navigatore, const RigaComanda& riga);

// The order's cover price: 0 for "Senza coperto"; a text that does not read
// as a plain amount, or a negative one, closes it with none.
QFuture<std::optional<qint64>> chiediPrezzoCoperto(Navigatore& navigatore,
                                                   const ComandaVista& comanda);

}  // namespace tavolex::ui
