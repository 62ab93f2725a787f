/*
 * Checks the geometry of the room plan: snapping to a grid of 8, table sizes, plan size, dragging,
 * overlap and the search for a free place. The numbers hang together: a square table is 108 wide,
 * the smallest plan is 780 by 620, and 24 is kept both from the plan's edges and between tables
 * placed by the search. A change to one of these values therefore moves the expected results of
 * several tests.
 */
#include "data/piantina.h"

#include <gtest/gtest.h>

namespace tavolex {
namespace {

QRectF quadrato(double x, double y) {
    return {x, y, 108, 108};
}

// With a step of 8, 28 is 3.5 steps and goes to 32, while -28 goes to -32; 27.9 is just under the
// half and falls to 24.
TEST(Piantina, AllineaRoundsHalvesAwayFromZero) {
    const QList<std::pair<double, double>> casi = {
        {0, 0},     {3.9, 0},   {4, 8},     {28, 32},   {27.9, 24}, {36, 40},
        {12, 16},   {-3.9, 0},  {-4, -8},   {-12, -16}, {-28, -32}, {-27.9, -24},
        {100, 104}, {99.9, 96}, {800, 800}, {-0.5, 0},  {1e6, 1e6},
    };
    for (const auto& [v, atteso] : casi) EXPECT_EQ(allinea(v), atteso) << v;
}

TEST(Piantina, TableSizesByShapeAndCovers) {
    struct Caso {
        qint64 forma;
        std::optional<qint64> coperti;
        QSizeF atteso;
    };
    // Shapes 1 and 2 grow from 6 covers up, and 2 is 1 with its sides swapped. Missing or negative
    // covers give the small size, and the unlisted shape -1 falls back to the plain square.
    const QList<Caso> casi = {
        {0, std::nullopt, {108, 108}},
        {0, 12, {108, 108}},
        {1, 5, {176, 108}},
        {1, 6, {236, 120}},
        {1, std::nullopt, {176, 108}},
        {2, 5, {108, 176}},
        {2, 6, {120, 236}},
        {3, 2, {128, 128}},
        {3, 10, {128, 128}},
        {4, 8, {108, 108}},
        {-1, 8, {108, 108}},
        {1, -3, {176, 108}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(misuraTavolo(c.forma, c.coperti), c.atteso)
            << c.forma << " " << c.coperti.value_or(-99);
}

TEST(Piantina, PlanSizeHoldsTheFarthestTableWithItsMargin) {
    EXPECT_EQ(misuraPiantina({}), QSizeF(780, 620));
    EXPECT_EQ(misuraPiantina({quadrato(24, 24)}), QSizeF(780, 620));
    // The right edge is 700 + 108 = 808 and the bottom 560 + 108 = 668; adding 24 to each gives
    // 832 by 692. Below the minimum, the minimum wins.
    EXPECT_EQ(misuraPiantina({quadrato(700, 560)}), QSizeF(832, 692));
    EXPECT_EQ(misuraPiantina({quadrato(700, 24), QRectF(24, 600, 236, 120)}), QSizeF(832, 744));
}

TEST(Piantina, DraggedPositionSnapsAndStaysInsideThePlan) {
    const QSizeF minima(780, 620);
    const QSizeF quadro(108, 108);
    const QSizeF grande(236, 120);
    struct Caso {
        QPointF grezza;
        QSizeF misura;
        QSizeF tela;
        QPointF attesa;
    };
    // The upper limit is plan minus margin minus table, brought down to the grid: for the big
    // rectangle 620 - 24 - 120 = 476 becomes 472, and on the 837 wide plan 705 becomes 704.
    // Rounding up there would eat into the margin.
    const QList<Caso> casi = {
        // The square's range on the smallest plan: 24 … 648 by 24 … 488.
        {{-500, -500}, quadro, minima, {24, 24}},
        {{5000, 5000}, quadro, minima, {648, 488}},
        {{647, 487}, quadro, minima, {648, 488}},
        {{300.2, 211}, quadro, minima, {304, 208}},
        // Off the grid: halves snap away from zero.
        {{32, 36}, quadro, minima, {32, 40}},
        {{31.9, 35.9}, quadro, minima, {32, 32}},
        // The big rectangle: up to 520 by 472.
        {{5000, 5000}, grande, minima, {520, 472}},
        // A larger plan, whose width is not a multiple of the grid step.
        {{5000, 5000}, quadro, QSizeF(837, 692), {704, 560}},
        // A plan too small for the table still leaves it at the margin.
        {{300, 300}, grande, QSizeF(200, 100), {24, 24}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(posizioneTrascinata(c.grezza, c.misura, c.tela), c.attesa)
            << c.grezza.x() << "," << c.grezza.y() << " su " << c.tela.width();
}

// The test takes no margin into account: a square at 24 ends at 132, so another starting at 131
// overlaps and one starting at 132 does not. The gap of 24 belongs to the free place search.
TEST(Piantina, OverlapIsStrict) {
    const QRectF a = quadrato(24, 24);
    EXPECT_TRUE(siSovrappongono(a, quadrato(131, 131)));
    EXPECT_FALSE(siSovrappongono(a, quadrato(132, 24)));  // touching edges
    EXPECT_FALSE(siSovrappongono(a, quadrato(24, 132)));
    EXPECT_TRUE(siSovrappongono(a, QRectF(50, 50, 10, 10)));  // inside
}

TEST(Piantina, FirstFreePlace) {
    // The first data's terrace: two rectangles and a square along the top.
    const QList<QRectF> dehors = {QRectF(32, 36, 176, 108), QRectF(256, 36, 176, 108),
                                  quadrato(480, 36)};
    // Squares 132 apart leave gaps of exactly 24. After the last one, x would be 684, snapped up
    // to 688, and 688 + 108 passes the right bound of 756, so no row has room.
    QList<QRectF> pieno;
    for (double y : {24, 156, 288, 420})
        for (double x : {24, 156, 288, 420, 552}) pieno << quadrato(x, y);

    struct Caso {
        const char* nome;
        QList<QRectF> occupati;
        QSizeF misura;
        QPointF atteso;
    };
    // Candidates snap upwards so that the gap never shrinks: a square ending at 132 asks for 156
    // and gets 160, and a bottom edge at 597 asks for 621 and gets 624. When nothing fits, the
    // place lies below everything, even past the plan's smallest height.
    const QList<Caso> casi = {
        {"empty room", {}, {108, 108}, {24, 24}},
        {"past a square, margin kept", {quadrato(24, 24)}, {108, 108}, {160, 24}},
        {"right end of a crowded row", dehors, {108, 108}, {616, 24}},
        {"too wide for the row: below it", dehors, {176, 108}, {24, 168}},
        // W − 24 = 756 is reachable exactly, and not one unit further.
        {"exactly up to the right bound", {quadrato(24, 24)}, {596, 108}, {160, 24}},
        {"one unit past the right bound", {quadrato(24, 24)}, {600, 108}, {24, 160}},
        {"full plan: below everything", pieno, {108, 108}, {24, 552}},
        {"wider than an empty plan", {}, {800, 108}, {24, 24}},
        {"below an odd bottom edge", {QRectF(24, 24, 740, 573)}, {108, 108}, {24, 624}},
    };
    for (const Caso& c : casi) EXPECT_EQ(postoLibero(c.occupati, c.misura), c.atteso) << c.nome;
}

TEST(Piantina, NearestFreePlaceToAPoint) {
    struct Caso {
        const char* nome;
        QList<QRectF> occupati;
        QSizeF misura;
        QPointF vicino;
        QPointF atteso;
    };
    QList<QRectF> pieno;
    for (double y : {24, 156, 288, 420})
        for (double x : {24, 156, 288, 420, 552}) pieno << quadrato(x, y);
    // Below a neighbour, a table 176 wide at x 24 would end at 200 and hit the square at 160.
    // Going down to y 160 is a shorter move than going right to x 296, so down wins. On a full
    // plan the wanted point no longer counts.
    const QList<Caso> casi = {
        {"beside a square", {quadrato(24, 24)}, {108, 108}, {100, 30}, {160, 32}},
        {"free spot itself", {}, {108, 108}, {200, 200}, {200, 200}},
        // (96, 24), (104, 24), (96, 32) and (104, 32) are equally near: scan order wins.
        {"ties keep the first", {}, {108, 108}, {100, 28}, {96, 24}},
        {"below a neighbour", {quadrato(160, 24)}, {176, 108}, {24, 24}, {24, 160}},
        {"outside the plan", {}, {108, 108}, {-500, 2000}, {24, 488}},
        {"full plan: below everything", pieno, {108, 108}, {300, 300}, {24, 552}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(postoLibero(c.occupati, c.misura, c.vicino), c.atteso) << c.nome;
}

}  // namespace
}  // namespace tavolex
