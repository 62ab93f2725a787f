#pragma once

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

}  // namespace tavolex
