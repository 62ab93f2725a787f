#pragma once

#include <QtGlobal>
#include <optional>

namespace tavolex::test {

// A fiscal document a printer double closed: the closure it belongs to (the
// one still to do), its number, its total, and for an invoice the invoice
// number. Both makes keep their journal in these.
struct DocumentoChiuso {
    int numeroZ = 0;
    int numero = 0;
    qint64 totaleCent = 0;
    std::optional<int> fattura;
    bool annullato = false;
};

}  // namespace tavolex::test
