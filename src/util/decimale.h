#pragma once

#include <QString>
#include <optional>

namespace tavolex {

// A typed decimal number (a quantity), strictly: trimmed, "," read as ".",
// an optional sign, digits and at most one decimal mark ("5," and ",5" read
// as 5 and 0.5), no rounding. None for anything else: "inf", "nan",
// exponents, hexadecimal, thousands marks, letters, an empty text.
std::optional<double> decimaleDa(const QString& testo);

}  // namespace tavolex
