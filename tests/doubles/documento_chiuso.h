#pragma once

#include <QStringList>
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
    // The payments it carried out, as sent after the command code (kept by
    // the doubles that model them).
    QStringList pagamenti{};
};

}  // namespace tavolex::test
