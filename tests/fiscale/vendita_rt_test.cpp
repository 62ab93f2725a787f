// Whether two lists of printer commands sell the same: by what they sell,
// never by the program's own document number.
#include <gtest/gtest.h>

#include "fiscale/vendita_rt.h"

namespace tavolex::vendita {
namespace {

// A Custom receipt's list after the counters: two lines, a payment, the footer.
QStringList custom(const QString& pagamento, const QString& doc,
                   const QString& riga2 = QStringLiteral("310100000000150001CAFFE")) {
    return {QStringLiteral("310100000000850001PIZZA MARGHERITA"),
            riga2,
            pagamento,
            QStringLiteral("3011"),
            QStringLiteral("3012132TAVOLO: 4"),
            QStringLiteral("3012132DOC. N. ") + doc,
            QStringLiteral("3013")};
}

// An Epson invoice's body: the customer's line, a sale, the footer, a payment.
QStringList epson(const QString& cliente, const QString& doc) {
    return {QStringLiteral("108801"),
            QStringLiteral("10780160101") + cliente,
            QStringLiteral("108001PIZZA MARGHERITA"),
            QStringLiteral("10780140001DOC. N. ") + doc,
            QStringLiteral("108401CONTANTI"),
            QStringLiteral("108701")};
}

TEST(VenditaRt, twoListsSellTheSameByTheirLinesPaymentsAndCustomerOnly) {
    const QString contanti = QStringLiteral("300701CONTANTI");
    const QString carta = QStringLiteral("300703CARTA");
    struct Caso {
        const char* nome;
        QStringList a;
        QStringList b;
        bool stessa;
    };
    const Caso casi[] = {
        {"another document number", custom(contanti, "7/2026"), custom(contanti, "9/2026"),
         true},
        {"the payment changed", custom(contanti, "7/2026"), custom(carta, "7/2026"), false},
        {"a line changed", custom(contanti, "7/2026"),
         custom(contanti, "7/2026", QStringLiteral("310100000000300002CAFFE")), false},
        {"the readings around it", QStringList{"1104"} + custom(contanti, "7/2026") + QStringList{"1003"},
         custom(contanti, "8/2026"), true},
        {"Epson: another document number", epson("ROSSI SRL", "3/2026"),
         epson("ROSSI SRL", "4/2026"), true},
        {"Epson: another customer", epson("ROSSI SRL", "3/2026"), epson("BIANCHI SPA", "3/2026"),
         false},
    };
    for (const Caso& c : casi) EXPECT_EQ(stessa(c.a, c.b), c.stessa) << c.nome;
}

}  // namespace
}  // namespace tavolex::vendita
