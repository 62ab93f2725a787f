#include "util/conteggio.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavolex {
namespace {

const QString kUno = QStringLiteral("documento non emesso");
const QString kPiu = QStringLiteral("documenti non emessi");

// Italian takes the singular after one only: zero and 21 take the plural.
TEST(Conteggio, TheSingularFollowsOneAndNoOtherCount) {
    const struct {
        qint64 quanti;
        const char* testo;
    } casi[] = {
        {0, "0 documenti non emessi"},
        {1, "1 documento non emesso"},
        {2, "2 documenti non emessi"},
        {11, "11 documenti non emessi"},
        {21, "21 documenti non emessi"},
        {101, "101 documenti non emessi"},
        {1'000'000, "1000000 documenti non emessi"},
        {std::numeric_limits<qint64>::max(), "9223372036854775807 documenti non emessi"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.quanti);
        EXPECT_EQ(conteggio(c.quanti, kUno, kPiu), QString::fromUtf8(c.testo));
        EXPECT_EQ(perQuanti(c.quanti, kUno, kPiu), c.quanti == 1 ? kUno : kPiu);
    }
    EXPECT_EQ(testoCoperti(1), "1 coperto");
    EXPECT_EQ(testoCoperti(4), "4 coperti");
}

// A quantity is one when it is written "1": a sum that rounds to one reads as
// one, a fraction of one does not.
TEST(Conteggio, AQuantityIsSingularWhenItIsWrittenAsOne) {
    const QString uno = QStringLiteral("calice");
    const QString piu = QStringLiteral("calici");
    const struct {
        double quantita;
        const char* testo;
    } casi[] = {
        {0, "0 calici"},     {1, "1 calice"},     {0.1 + 0.2 + 0.7, "1 calice"},
        {1.004, "1 calice"}, {0.5, "0,5 calici"}, {1.5, "1,5 calici"},
        {2, "2 calici"},     {21, "21 calici"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.quantita);
        const QString testo = QString::fromUtf8(c.testo);
        EXPECT_EQ(conteggioQta(c.quantita, uno, piu), testo);
        EXPECT_EQ(perQuantita(c.quantita, uno, piu), testo.section(u' ', 1));
    }
}

}  // namespace
}  // namespace tavolex
