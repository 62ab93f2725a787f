/*
 * Reads at most 18 digits: their largest value, 10^18 - 1, fits qint64, so the sum cannot
 * overflow.
 */
#include "util/numero_cifre.h"

namespace tavolex {

std::optional<qint64> numeroDaCifre(const QString& testo) {
    if (testo.isEmpty() || testo.size() > 18) return std::nullopt;
    qint64 n = 0;
    for (QChar c : testo) {
        if (c < QChar('0') || c > QChar('9')) return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

}  // namespace tavolex
