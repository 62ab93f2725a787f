#include "fiscale/vendita_rt.h"

#include <array>

#include "giornale/comandi_custom.h"

namespace tavolex::vendita {

namespace {

bool diVendita(const QString& c) {
    using namespace comandi_custom;
    // Custom: lines (covers and discounts among them), the discount's
    // subtotal, payments, the invoice's opening and customer fields.
    // Epson: sale lines, discounts, payments, the invoice's customer lines
    // ("1078016"; the footer's are "1078014").
    static const std::array<QString, 9> prefissi{
        kRiga,
        kPrimaDelloSconto,
        kPagamento,
        kCampoCliente,
        kApriFattura,
        QStringLiteral("1080"),
        QStringLiteral("1083"),
        QStringLiteral("1084"),
        QStringLiteral("1078016"),
    };
    for (const QString& p : prefissi)
        if (c.startsWith(p)) return true;
    return false;
}

}  // namespace

QStringList di(const QStringList& comandi) {
    QStringList v;
    for (const QString& c : comandi)
        if (diVendita(c)) v << c;
    return v;
}

bool stessa(const QStringList& a, const QStringList& b) {
    return di(a) == di(b);
}

}  // namespace tavolex::vendita
