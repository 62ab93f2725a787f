#pragma once

#include <QList>
#include <optional>

#include "db/database_g.h"

namespace tavolex::registro {

// What the printer's counters read after a receipt's last closing show of
// it, when they prove the receipt never printed.
struct Smentita {
    // The journal row of that closing.
    qint64 riga = 0;
    // The closure open at both readings and the receipts counted in it.
    qint64 chiusura = 0;
    std::optional<qint64> contati;
    // The printer showed a document still open (Epson).
    bool aperto = false;
};

// Whether a reading made after the document's last closing (the one taken
// at the cashier's answer, or any later one of its own) disproves that it
// printed: the same closure as the one its list opened with and the same
// receipts count as read just before that list, or (Epson) the open-document
// flag within that closure with no count past it. Readings of another closure prove nothing: the
// count starts again at each Z. `righe`: the document's own rows, oldest
// first. Invoices are never disproved here: the receipt counter does not
// count them.
std::optional<Smentita> smentita(const QList<RtLog>& righe);

}  // namespace tavolex::registro
