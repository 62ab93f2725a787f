#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "db/database_g.h"

// The journal's commands and the readings of their replies that tell where
// a document lies, for both makes: pure, below the ledgers that read them.
namespace tavolex::registro {

// The journal row of the user's answer about a receipt a recovery closed
// whose number no counter can prove: no printer command. "SI": it is on the
// printer with the number asked about, to void; "NO": it is not. The command
// names the receipt it answers (`chiaveVoce`); rows written before carry the
// bare text and are read by position.
inline const QString kRispostaIncompleto = QStringLiteral("SCONTRINO INCOMPLETO");
inline const QString kSi = QStringLiteral("SI");
// The journal row of the cashier's void made at the printer's keys, asked
// for a receipt whose closure no reading gives: no printer command, keyed
// the same way.
inline const QString kAnnullatoAMano = QStringLiteral("SCONTRINO ANNULLATO A MANO");
// The journal row, under the document, of a "Sì" about a receipt that the
// printer was then found still holding open: the answer overruled, no
// printer command. Followed by the row of that receipt's closing ("R<row>").
inline const QString kUscitoSmentito = QStringLiteral("USCITO SMENTITO");
// The journal row, under a document, of a whole body another attempt closed
// and the counters proved, taken as that document's print: no printer
// command, keyed by the closing's row ("R<row>"). It names the body's
// document after the list that left it open is past the rows read.
inline const QString kCorpoPreso = QStringLiteral("CORPO PRESO");

// Readings of the Custom printer's replies; none for an error or a reply
// cut short.
// The first 4 characters of a counters reply ("1104") as the closure they
// tell, plus 1.
std::optional<qint64> zDa1104(const QString& risposta);
// The closure open at a closure-counter reading of either make ("1104", the
// Epson's "20502700"); none for any other command or a reading that gave
// nothing.
std::optional<qint64> chiusuraAperta(const QString& comando, const QString& risposta);
// The last receipt's number, in a "1003" reply.
std::optional<qint64> numeroDa1003(const QString& risposta);
// The state of the Custom's document in progress ("1012") first read after
// row `da` of `righe` (oldest first), with nothing between but readings and
// the program's own notes, which send nothing: none when another command
// comes first or no state was read. 0: no receipt open; 5 or 6: a body past
// its payments, which only a session leaves, never the printer's keys.
std::optional<qint64> statoDopo(const QList<RtLog>& righe, qsizetype da);

}  // namespace tavolex::registro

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

}  // namespace tavolex::registro::epson
