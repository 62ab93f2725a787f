/*
 * Geometry of the table plan: sizes tables and the plan, snaps dragged tables to the grid and
 * finds a free place for a new one. The functions keep no state; callers pass in the rectangles.
 * postoLibero takes its search area from misuraPiantina and tests each candidate with
 * siSovrappongono.
 */
#include "data/piantina.h"

#include <algorithm>
#include <cmath>

namespace tavolex {

QSizeF misuraTavolo(qint64 forma, std::optional<qint64> coperti) {
    // An unknown number of covers counts as 0, so the table gets the smaller size.
    const bool grande = coperti.value_or(0) >= 6;
    switch (forma) {
        case 1:
            return grande ? QSizeF(236, 120) : QSizeF(176, 108);
        // Shape 1 turned by a quarter: the same sides, swapped.
        case 2:
            return grande ? QSizeF(120, 236) : QSizeF(108, 176);
        case 3:
            return QSizeF(128, 128);
        default:
            return QSizeF(108, 108);
    }
}

// Never smaller than 780 by 620, even with no tables; it grows only to leave the margin past the
// furthest right and bottom edges.
QSizeF misuraPiantina(const QList<QRectF>& rettangoli) {
    double larghezza = 780;
    double altezza = 620;
    for (const QRectF& r : rettangoli) {
        larghezza = std::max(larghezza, r.right() + kMarginePiantina);
        altezza = std::max(altezza, r.bottom() + kMarginePiantina);
    }
    return {larghezza, altezza};
}

double allinea(double v) {
    // std::round takes halves away from zero, unlike the default rounding mode.
    return std::round(v / kPassoPiantina) * kPassoPiantina;
}

QPointF posizioneTrascinata(const QPointF& grezza, const QSizeF& misura, const QSizeF& tela) {
    const auto asse = [](double v, double lato, double spazio) {
        // Rounded down to the grid, so the far limit is itself a grid position. On a canvas too
        // small for the table it falls back to the margin.
        const double massimo = std::max(
            kMarginePiantina,
            std::floor((spazio - kMarginePiantina - lato) / kPassoPiantina) * kPassoPiantina);
        // Raised to the margin first, then lowered to the far limit.
        return std::min(std::max(allinea(v), kMarginePiantina), massimo);
    };
    return {asse(grezza.x(), misura.width(), tela.width()),
            asse(grezza.y(), misura.height(), tela.height())};
}

// Strict comparisons: rectangles that only share an edge do not overlap.
bool siSovrappongono(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

QPointF postoLibero(const QList<QRectF>& occupati, const QSizeF& misura,
                    std::optional<QPointF> vicino) {
    const QSizeF piantina = misuraPiantina(occupati);
    const double m = kMarginePiantina;
    QList<QRectF> cresciuti;
    cresciuti.reserve(occupati.size());
    // Grown by the margin on each side, so a candidate that just touches one lies exactly a margin
    // away from the table and is accepted.
    for (const QRectF& r : occupati) cresciuti.append(r.adjusted(-m, -m, m, m));

    const auto libero = [&](const QRectF& candidato) {
        return std::none_of(cresciuti.cbegin(), cresciuti.cend(),
                            [&](const QRectF& r) { return siSovrappongono(candidato, r); });
    };

    std::optional<QPointF> migliore;
    double distanzaMigliore = 0;
    for (double y = m; y + misura.height() <= piantina.height() - m; y += kPassoPiantina) {
        for (double x = m; x + misura.width() <= piantina.width() - m; x += kPassoPiantina) {
            if (!libero(QRectF(QPointF(x, y), misura))) continue;
            // Without a wished position the first free place wins, scanning rows from the top and
            // each from the left.
            if (!vicino) return QPointF(x, y);
            const double dx = x - vicino->x();
            const double dy = y - vicino->y();
            // The squared distance orders places just as the true one does, without a root.
            const double distanza = dx * dx + dy * dy;
            // Only a strictly nearer place wins, so ties keep the scan order.
            if (!migliore || distanza < distanzaMigliore) {
                migliore = QPointF(x, y);
                distanzaMigliore = distanza;
            }
        }
    }
    if (migliore) return *migliore;

    // Nothing free: below every table; the plan grows to hold it.
    double fondo = 0;
    if (!occupati.isEmpty()) {
        fondo = occupati.first().bottom();
        for (const QRectF& r : occupati) fondo = std::max(fondo, r.bottom());
    }
    // Rounded up, so snapping to the grid never eats into the margin below the lowest table.
    return {m, std::ceil((fondo + m) / kPassoPiantina) * kPassoPiantina};
}

}  // namespace tavolex
