#pragma once

#include <QString>

#include "fiscale/registro_rt.h"
#include "giornale/registro_letture.h"

// What the Epson fiscal printer still owes, read from its journal into the
// same items the Custom's ledger reads: a document's closing sent and not
// proven, with the counter read before it and what the rows after it prove.
// A body left open is no item of its own: every list begins by aborting
// what is open, and one whose closing may have gone out unjournalled is read
// as a closing.
namespace tavolex::registro::epson {

// A list's first row: the closure counter, then the abort and the closure
// check (a receipt) or the invoice counter and the abort (an invoice).
bool inizioLista(const QList<RtLog>& righe, qsizetype i);

// The open items, oldest first: documents' closings not proven that no
// printed row holds, and receipts proven standing that no printed row holds
// and no void settled. `righe`: the journal's last rows, oldest first.
// The closings of replaced invoices kept (`sostituite`) stay items while
// their document stands, also proven not printed, so their document is
// settled either way. `letti`: the items (by closing row) whose counters the
// running attempt read already: a reading that still proved nothing leaves
// the user's earlier answer standing.
QList<Voce> aperte(const QList<RtLog>& righe, const Stampati& stampati,
                   const QSet<qint64>& sostituite = {}, const QSet<qint64>& letti = {});

// The counter a document of the kind moves, as the journal (oldest first)
// stands now: the last reading of it that succeeded, with nothing since that
// may have numbered and the closure read with it equal to the one read now
// (`zOra`); none when no closing sent now could be proven.
std::optional<qint64> contatoreNoto(const QList<RtLog>& righe, bool fattura,
                                    std::optional<qint64> zOra);

// Whether a document's rows (oldest first) show its invoice's closing sent
// and not proven not carried out: an item of the ledger.
bool fatturaChiusaInviata(const QList<RtLog>& righe);

}  // namespace tavolex::registro::epson
