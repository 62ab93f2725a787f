#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include "data/conto_repo.h"
#include "fiscale/registro_rt.h"

// What the fiscal printer still holds to void, as its journal tells it: the
// screens name it before an issue that will void it first.
namespace tavolex::esiti {

// The receipts standing on the printer that no printed row holds: the next
// attempt, whichever document makes it, voids them before it prints. Read
// from the journal of the make the company's settings name.
// `contesto`: the continuations' owner.
QFuture<QList<registro::Voce>> scontriniDaAnnullare(ContoRepo& conto, QObject* contesto);

// One paragraph naming them; empty for none.
QString testoDaAnnullare(const QList<registro::Voce>& voci);

// The closure the printer had open when its journal last read it (one
// further for each Z sent since): no receipt of the program lies past it.
// None when the journal never read it.
QFuture<std::optional<qint64>> chiusuraLetta(ContoRepo& conto, QObject* contesto);

}  // namespace tavolex::esiti
