#pragma once

#include <QString>

#include "fiscale/registro_rt.h"

// What the Epson fiscal printer still owes, read from its journal into the
// same items the Custom's ledger reads: a document's closing sent and not
// proven, with the counter read before it and what the rows after it prove.
// A body left open is no item of its own: every list begins by aborting
// what is open, and one whose closing may have gone out unjournalled is read
// as a closing.
namespace tavolex::registro::epson {

// The Epson's commands the ledger reads.
inline const QString kZ = QStringLiteral("20502700");
inline const QString kAbbandona = QStringLiteral("108801");
inline const QString kApri = QStringLiteral("108501");
inline const QString kVerifica = QStringLiteral("107001");
inline const QString kFatture = QStringLiteral("4225");
inline const QString kFine = QStringLiteral("108701");
inline const QString kChiusuraGiornaliera = QStringLiteral("300101");
inline const QString kAnnullo = QStringLiteral("10780110101VOID ");
inline const QString kVerificaAnnullo = QStringLiteral("92052");

// The counter a document of the kind moves: the closure check, whose reply
// tells the number the next receipt takes, or the invoice counter.
inline const QString& letturaDi(bool fattura) {
    return fattura ? kFatture : kVerifica;
}
// That counter as the ledger counts it: for a receipt the last number
// taken, for an invoice the number the next one takes.
std::optional<qint64> contatore(bool fattura, const QString& risposta);
// The closure a "20502700" reply tells, plus 1: the one still to make.
std::optional<qint64> z(const QString& risposta);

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
