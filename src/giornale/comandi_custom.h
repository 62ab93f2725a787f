#pragma once

#include <QString>

// The Custom printer's command codes, named once for the builders, the
// documents' sessions and the recovery.
namespace tavolex::comandi_custom {

// Readings.
inline const QString kStato = QStringLiteral("1012");
inline const QString kStatoFattura = QStringLiteral("1021");
inline const QString kContatori = QStringLiteral("1104");
// The last receipt's number, at positions 56 to 59 of the reply.
inline const QString kNumeroScontrino = QStringLiteral("1003");
// The day's totals: receipts, then invoices, each a count and an amount.
inline const QString kTotali = QStringLiteral("1004");

// A receipt's body and its closing.
inline const QString kRiga = QStringLiteral("3101");
inline const QString kPrimaDelloSconto = QStringLiteral("3003");
inline const QString kPagamento = QStringLiteral("3007");
inline const QString kFinePagamenti = QStringLiteral("3011");
inline const QString kPiede = QStringLiteral("3012132");
inline const QString kChiudi = QStringLiteral("3013");
inline const QString kSblocca = QStringLiteral("4004");

// An invoice: opened, its customer's fields, closed and numbered, or aborted.
inline const QString kApriFattura = QStringLiteral("7102300000");
inline const QString kCampoCliente = QStringLiteral("7100");
inline const QString kChiudiFattura = QStringLiteral("71043R");
inline const QString kAbbandonaFattura = QStringLiteral("71020");

// A receipt's void, one step per flag, and its abort.
inline const QString kPassoAnnullo = QStringLiteral("7101A");
inline const QString kAbbandonaAnnullo = QStringLiteral("71010");

inline const QString kChiusuraGiornaliera = QStringLiteral("2002");

// The counter a document of the kind moves.
inline const QString& contatoreDi(bool fattura) {
    return fattura ? kTotali : kNumeroScontrino;
}

}  // namespace tavolex::comandi_custom
