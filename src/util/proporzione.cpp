/*
 * Splits an amount by weights so that the shares add up to it exactly. quoteInProporzione rounds
 * the running total at each positive weight through moltiplicaDividi, and a share is the step from
 * the previous total.
 */
#include "util/proporzione.h"

namespace tavolex {

// Needs a and b not negative, c above 0 and a quotient that fits qint64. The product is built as
// 128 bits in alto and basso, then divided bit by bit.
QuozienteResto moltiplicaDividi(qint64 a, qint64 b, qint64 c) {
    const quint64 ua = static_cast<quint64>(a);
    const quint64 ub = static_cast<quint64>(b);
    const quint64 uc = static_cast<quint64>(c);
    const quint64 mask = 0xffffffffULL;
    const quint64 ll = (ua & mask) * (ub & mask);
    const quint64 lh = (ua & mask) * (ub >> 32);
    const quint64 hl = (ua >> 32) * (ub & mask);
    const quint64 hh = (ua >> 32) * (ub >> 32);
    // Three values below 2^32 cannot overflow; the upper half is the carry into alto.
    const quint64 medio = (ll >> 32) + (lh & mask) + (hl & mask);
    const quint64 basso = (ll & mask) | (medio << 32);
    const quint64 alto = hh + (lh >> 32) + (hl >> 32) + (medio >> 32);

    // c < 2^63, so the running remainder doubled still fits in 64 bits.
    quint64 quoziente = 0;
    quint64 resto = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const quint64 cifra = bit >= 64 ? (alto >> (bit - 64)) & 1U : (basso >> bit) & 1U;
        resto = (resto << 1) | cifra;
        quoziente <<= 1;
        if (resto >= uc) {
            resto -= uc;
            quoziente |= 1U;
        }
    }
    return {static_cast<qint64>(quoziente), static_cast<qint64>(resto)};
}

QList<qint64> quoteInProporzione(const QList<qint64>& pesi, qint64 importo) {
    QList<qint64> quote(pesi.size(), 0);
    qint64 totale = 0;
    qsizetype ultimo = -1;
    for (qsizetype i = 0; i < pesi.size(); ++i) {
        if (pesi[i] <= 0) continue;
        totale += pesi[i];
        ultimo = i;
    }
    // Without a positive weight nothing is handed out.
    if (ultimo < 0) return quote;

    qint64 cumulato = 0;
    qint64 dato = 0;
    for (qsizetype i = 0; i < pesi.size(); ++i) {
        if (pesi[i] <= 0) continue;
        cumulato += pesi[i];
        qint64 fin = importo;
        if (i != ultimo) {
            // The share up to here rounded once (halves up): the rounding
            // errors never pile up, and no share goes below 0.
            const QuozienteResto qr = moltiplicaDividi(importo, cumulato, totale);
            // Tests twice the remainder against totale without doubling it. Weights 1, 1, 1 and
            // 100 give totals 33, 67, 100, so shares 33, 34, 33.
            fin = qr.quoziente + (qr.resto >= totale - qr.resto ? 1 : 0);
        }
        quote[i] = fin - dato;
        dato = fin;
    }
    return quote;
}

}  // namespace tavolex
