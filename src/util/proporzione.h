#pragma once

#include <QList>
#include <QtGlobal>

namespace tavolex {

struct QuozienteResto {
    qint64 quoziente = 0;
    qint64 resto = 0;
};

// ⌊a × b ÷ c⌋ and (a × b) mod c, exact, for a, b ≥ 0 and c > 0 when the
// quotient fits in 63 bits (b ≤ c is enough). The product may not fit in
// 64 bits, so it is formed in 128 bits from 32-bit halves and divided bit by
// bit; portable to compilers without a 128-bit integer type.
QuozienteResto moltiplicaDividi(qint64 a, qint64 b, qint64 c);

// An amount (≥ 0) shared in proportion to the weights, in whole cents: each
// weight above 0 takes the rounded share of the amount up to it less what the
// ones before it took, so no share is below 0, none exceeds its weight when
// the amount does not exceed their sum, and the last takes the remainder.
// A weight of 0 or less takes 0; without any weight above 0 every share is 0.
QList<qint64> quoteInProporzione(const QList<qint64>& pesi, qint64 importo);

}  // namespace tavolex
