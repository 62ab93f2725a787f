#pragma once

#include <QString>

namespace tavolex {

// Stored codes of orders and documents, as the schema's checks spell them.
inline const QString kAperta = QStringLiteral("APERTA");
inline const QString kPreconto = QStringLiteral("PRECONTO");
inline const QString kChiusa = QStringLiteral("CHIUSA");
inline const QString kAnnullata = QStringLiteral("ANNULLATA");

inline const QString kDaStampare = QStringLiteral("DA_STAMPARE");
inline const QString kStampato = QStringLiteral("STAMPATO");
inline const QString kErrore = QStringLiteral("ERRORE");
inline const QString kAnnullato = QStringLiteral("ANNULLATO");

inline const QString kCommerciale = QStringLiteral("COMMERCIALE");
inline const QString kFattura = QStringLiteral("FATTURA");
inline const QString kReso = QStringLiteral("RESO");
inline const QString kAnnullo = QStringLiteral("ANNULLO");

// The label of a part of a free amount.
inline const QString kLibera = QStringLiteral("LIBERA");

}  // namespace tavolex
