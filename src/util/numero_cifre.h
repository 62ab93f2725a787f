#pragma once

#include <QString>
#include <optional>

namespace tavolex {

// The digits of a text read as a whole number; none when it holds anything
// else (a sign, a blank) or nothing, or more digits than fit.
std::optional<qint64> numeroDaCifre(const QString& testo);

}  // namespace tavolex
