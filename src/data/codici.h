#pragma once

#include <QString>

#include "db/sql_code.h"

namespace tavolex {

// Stored codes of orders and documents, as the schema's checks spell them.
// The constants may be written into SQL as literals (isInCodes, equalsCode);
// the k… texts are the same codes for comparisons and write records.
namespace Codici {
inline constexpr SqlCode aperta{"APERTA"};
inline constexpr SqlCode preconto{"PRECONTO"};
inline constexpr SqlCode chiusa{"CHIUSA"};
inline constexpr SqlCode annullata{"ANNULLATA"};

inline constexpr SqlCode daStampare{"DA_STAMPARE"};
inline constexpr SqlCode stampato{"STAMPATO"};
inline constexpr SqlCode errore{"ERRORE"};
inline constexpr SqlCode annullato{"ANNULLATO"};

inline constexpr SqlCode commerciale{"COMMERCIALE"};
inline constexpr SqlCode fattura{"FATTURA"};
inline constexpr SqlCode reso{"RESO"};
inline constexpr SqlCode annullo{"ANNULLO"};
}  // namespace Codici

inline const QString kAperta = Codici::aperta.toString();
inline const QString kPreconto = Codici::preconto.toString();
inline const QString kChiusa = Codici::chiusa.toString();
inline const QString kAnnullata = Codici::annullata.toString();

inline const QString kDaStampare = Codici::daStampare.toString();
inline const QString kStampato = Codici::stampato.toString();
inline const QString kErrore = Codici::errore.toString();
inline const QString kAnnullato = Codici::annullato.toString();

inline const QString kCommerciale = Codici::commerciale.toString();
inline const QString kFattura = Codici::fattura.toString();
inline const QString kReso = Codici::reso.toString();
inline const QString kAnnullo = Codici::annullo.toString();

// The label of a part of a free amount.
inline const QString kLibera = QStringLiteral("LIBERA");

}  // namespace tavolex
