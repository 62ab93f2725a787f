#include <gtest/gtest.h>

#include "support/test_db.h"
#include "util/globale.h"

using tavolex::Globale;

using tavolex::test::erroreLogico;

TEST(Globale, IsGivenOnceAndNamesItselfOnMisuse) {
    Globale<int> conto("conto");
    int uno = 1;
    int due = 2;

    EXPECT_FALSE(conto.impostata());
    EXPECT_EQ(erroreLogico([&] { conto.get(); }), "conto");
    EXPECT_EQ(erroreLogico([&] { *conto; }), "conto");

    conto.imposta(uno);
    EXPECT_TRUE(conto.impostata());
    EXPECT_EQ(&conto.get(), &uno);
    EXPECT_EQ(erroreLogico([&] { conto.imposta(due); }), "conto");
    // The refused second value did not replace the first.
    EXPECT_EQ(*conto, 1);

    // Withdrawn by its owner: reads fail again, and it cannot be given anew.
    conto.ritira();
    EXPECT_EQ(erroreLogico([&] { conto.get(); }), "conto");
    EXPECT_EQ(erroreLogico([&] { conto.imposta(due); }), "conto");
    EXPECT_FALSE(conto.impostata());
}
