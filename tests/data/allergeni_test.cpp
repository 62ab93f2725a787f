/*
 * Pins the allergen list to its exact contents and order, since an allergen is looked up by its
 * number. The expected entries are written out in full, so a changed name, description or position
 * fails the first test, and the second checks the lookup from a number to its entry.
 */
#include "data/allergeni.h"

#include <gtest/gtest.h>

namespace tavolex {
namespace {

TEST(Allergeni, TheFourteenOfTheEuListInOrder) {
    const QList<Allergene> attesi = {
        {1, "Glutine", "Cereali contenenti glutine"},
        {2, "Crostacei", "Crostacei e prodotti a base di crostacei"},
        {3, "Uova", "Uova e prodotti a base di uova"},
        {4, "Pesce", "Pesce e prodotti a base di pesce"},
        {5, "Arachidi", "Arachidi e prodotti a base di arachidi"},
        {6, "Soia", "Soia e prodotti a base di soia"},
        {7, "Latte", "Latte e prodotti a base di latte (lattosio)"},
        {8, "Frutta a guscio", "Mandorle, nocciole, noci, pistacchi e altra frutta a guscio"},
        {9, "Sedano", "Sedano e prodotti a base di sedano"},
        {10, "Senape", "Senape e prodotti a base di senape"},
        {11, "Sesamo", "Semi di sesamo e prodotti a base di sesamo"},
        {12, "Solfiti", "Anidride solforosa e solfiti oltre 10 mg/kg"},
        {13, "Lupini", "Lupini e prodotti a base di lupini"},
        {14, "Molluschi", "Molluschi e prodotti a base di molluschi"},
    };
    // Stops the test on a different size, so the loop below cannot read past the end of the
    // shorter list.
    ASSERT_EQ(Allergene::tutti().size(), attesi.size());
    for (qsizetype i = 0; i < attesi.size(); ++i)
        EXPECT_EQ(Allergene::tutti().at(i), attesi.at(i)) << attesi.at(i).nome.toStdString();
}

TEST(Allergeni, LookUpByNumber) {
    // Numbers start at 1 and end at 14, so 0 and 15 are the nearest misses. -8 must not find entry
    // 8.
    for (qint64 id : {0, 15, -1, -8}) EXPECT_EQ(Allergene::daId(id), std::nullopt) << id;
    EXPECT_EQ(Allergene::daId(8)->nome, "Frutta a guscio");
    for (qint64 id = 1; id <= 14; ++id) EXPECT_EQ(Allergene::daId(id)->id, id);
}

}  // namespace
}  // namespace tavolex
