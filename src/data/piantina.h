#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>
#include <optional>

// The geometry of a room's plan, in plan units. Shared by the rooms-and-tables
// repository and the floor-plan editor, so both place tables by the same rules.

namespace tavolex {

// Space kept around the plan's border and, by postoLibero, between tables.
inline constexpr double kMarginePiantina = 24.0;
// Positions snap to this step.
inline constexpr double kPassoPiantina = 8.0;

// A table's size by shape and covers: 6 covers or more give the big size,
// no covers count as 0 and an unknown shape counts as the square.
QSizeF misuraTavolo(qint64 forma, std::optional<qint64> coperti);

// At least 780 × 620; otherwise the farthest right and bottom edges plus the margin.
QSizeF misuraPiantina(const QList<QRectF>& rettangoli);

// v snapped to the grid; halves go away from zero (28 → 32, −4 → −8).
double allinea(double v);

// Where a dragged table of `misura` lands for the unsnapped position
// `grezza` on a plan of size `tela`: snapped, then kept per axis between the
// margin and the last grid step that leaves the margin free on the far side
// (never below the margin, even on a plan too small for the table).
QPointF posizioneTrascinata(const QPointF& grezza, const QSizeF& misura, const QSizeF& tela);

// Strict overlap: rectangles that only touch do not overlap.
bool siSovrappongono(const QRectF& a, const QRectF& b);

// The first free place (rows top to bottom, left to right) for a table of the
// given size among the occupied rectangles, keeping the margin from each;
// with `vicino`, the free place nearest to it. When none is free, below
// everything at the left margin.
QPointF postoLibero(const QList<QRectF>& occupati, const QSizeF& misura,
                    std::optional<QPointF> vicino = std::nullopt);

}  // namespace tavolex
