#pragma once

#include <QtGlobal>
#include <optional>

#include "db/errors.h"
#include "util/euro.h"

namespace tavolex {

// Refuses to store an amount the fiscal printers could not carry: whatever
// the screen let through, no such price reaches a document.
inline void rifiutaOltreIlMassimo(std::optional<qint64> cent) {
    if (cent && *cent > kImportoMassimoCent) throw Rifiuto(importoTroppoAlto());
}

}  // namespace tavolex
