#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace tavolex::test {

// A fiscal document a printer double closed: the closure it belongs to (the
// one still to do), its number, its total, and for an invoice the invoice
// number. Both makes keep their journal in these.
struct DocumentoChiuso {
    // A payment line as the printer took it: its kind (1 cash, 3 electronic,
    // 51 not collected) and amount; an amount the printer filled in (the
    // Epson's last payment, sent as 0) is what was left to pay.
    struct Pagamento {
        int tipo = 1;
        qint64 importo = 0;
        bool operator==(const Pagamento&) const = default;
    };

    int numeroZ = 0;
    int numero = 0;
    qint64 totaleCent = 0;
    std::optional<int> fattura;
    bool annullato = false;
    std::vector<Pagamento> pagamenti{};
    // An invoice's customer: its name and VAT number as printed, "name|vat".
    QString cliente{};
    // The printer's date when it closed it; none when the test set no date.
    QDate data{};
};

}  // namespace tavolex::test
