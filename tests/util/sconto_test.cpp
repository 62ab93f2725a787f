/*
 * Checks how a discount is spread over departments, and the proportional split into whole cents
 * for which no single department is large enough. Both tests compare exact lists, so the order and
 * the cent that rounding moves are part of the rule. In each discount case the resulting lines
 * must also add up to the discount.
 */
#include <gtest/gtest.h>

#include <QList>

#include "util/proporzione.h"
#include "util/sconto.h"

namespace tavolex {
namespace {

// The choices are tried in order: the cover's department, then the largest one, then all in
// proportion. Lines are summed by department first, with 0 counted as 1: {0, 300} and {1, 200}
// make 500 for department 1, enough for a discount of 450.
TEST(ScontoPerReparto, TheDiscountGoesWhereADepartmentSoldEnough) {
    struct Caso {
        const char* nome;
        QList<ImportoReparto> lordi;
        qint64 sconto;
        qint64 coperto;
        QList<ImportoReparto> righe;
    };
    // In the rounded case 200 is split over three equal weights. The running totals 66.67, 133.33
    // and 200 round to 67, 133 and 200, and their differences are the shares 67, 66 and 67.
    const QList<Caso> casi = {
        {"no discount", {{1, 500}}, 0, 1, {}},
        {"a negative discount is none", {{1, 500}}, -100, 1, {}},
        {"the cover's department holds it", {{1, 300}, {2, 5000}}, 300, 1, {{1, 300}}},
        {"the cover's department summed over its lines",
         {{1, 200}, {2, 5000}, {1, 200}},
         400,
         1,
         {{1, 400}}},
        {"one rate, the cover's department empty", {{2, 2200}}, 100, 1, {{2, 100}}},
        {"the cover's department too small: the largest",
         {{1, 300}, {2, 800}, {3, 2200}},
         350,
         1,
         {{3, 350}}},
        {"the largest by its lines' sum", {{3, 600}, {2, 500}, {2, 500}}, 700, 1, {{2, 700}}},
        {"a tie goes to the lower department", {{3, 500}, {2, 500}}, 400, 1, {{2, 400}}},
        {"department 0 is department 1", {{0, 500}, {2, 900}}, 400, 0, {{1, 400}}},
        {"a line of 0 department is the cover's", {{0, 300}, {1, 200}}, 450, 1, {{1, 450}}},
        // 500 over 300 + 100 + 200 + 400: no one holds it.
        {"none holds it: in proportion, by ascending department",
         {{4, 400}, {1, 300}, {2, 100}, {3, 200}},
         500,
         1,
         {{1, 150}, {2, 50}, {3, 100}, {4, 200}}},
        {"rounded, the last takes the remainder",
         {{1, 100}, {2, 100}, {3, 100}},
         200,
         9,
         {{1, 67}, {2, 66}, {3, 67}}},
        {"a share of 0 is no line",
         {{1, 1}, {2, 1}, {3, 1}, {4, 2}},
         3,
         9,
         {{1, 1}, {3, 1}, {4, 1}}},
        {"larger than every gross together: still in proportion",
         {{1, 100}, {2, 300}},
         600,
         1,
         {{1, 150}, {2, 450}}},
        {"nothing sold: the cover's department", {{2, 0}, {3, -50}}, 100, 2, {{2, 100}}},
        {"no lines at all", {}, 100, 0, {{1, 100}}},
    };
    for (const Caso& k : casi) {
        const QList<ImportoReparto> righe = scontoPerReparto(k.lordi, k.sconto, k.coperto);
        EXPECT_EQ(righe, k.righe) << k.nome;
        // The sum is checked apart from the list, so a row whose expected lines lose or gain a
        // cent fails as well. A discount of zero or less must give no cents.
        qint64 totale = 0;
        for (const ImportoReparto& r : righe) totale += r.cent;
        EXPECT_EQ(totale, k.sconto > 0 ? k.sconto : 0) << k.nome;
    }
}

TEST(QuoteInProporzione, SharesAreWholeCentsThatAddUp) {
    struct Caso {
        const char* nome;
        QList<qint64> pesi;
        qint64 importo;
        QList<qint64> quote;
    };
    // Shares keep the position of their weights, zeros included, whereas scontoPerReparto drops
    // the empty ones. Only positive weights count in the total: {0, 100, -100, 300} weighs 400, so
    // 100 gives 25 and 75. In the last row 4e12 x 7e12 is 2.8e25, far above the 9.2e18 of a
    // qint64.
    const QList<Caso> casi = {
        {"nothing to share", {100, 200}, 0, {0, 0}},
        {"no weight", {0, -5}, 100, {0, 0}},
        {"weights of 0 or less take nothing", {0, 100, -100, 300}, 100, {0, 25, 0, 75}},
        {"a half rounds up", {1, 1}, 1, {1, 0}},
        {"the last takes the remainder", {1, 1, 1}, 100, {33, 34, 33}},
        {"amounts whose product needs more than 64 bits",
         {4'000'000'000'000, 6'000'000'000'000},
         7'000'000'000'000,
         {2'800'000'000'000, 4'200'000'000'000}},
    };
    for (const Caso& k : casi) EXPECT_EQ(quoteInProporzione(k.pesi, k.importo), k.quote) << k.nome;
}

}  // namespace
}  // namespace tavolex
