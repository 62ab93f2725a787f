#include <cstddef>
#include <cstdint>

#include "data/import_listino.h"
#include "db/errors.h"

// Any bytes, read both as CSV and as a workbook: a message is fine, a crash,
// a leak or a hang is not.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t quanti) {
    const QByteArray bytes(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(quanti));
    for (const char* nome : {"listino.csv", "listino.xlsx"}) {
        try {
            tavolex::ImportListino::leggi(bytes, QString::fromLatin1(nome));
        } catch (const tavolex::Rifiuto&) {
        }
    }
    return 0;
}
