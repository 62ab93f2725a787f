#pragma once

#include <QString>
#include <optional>

#include "db/database.h"

namespace tavolex {

// One value of the settings table, inside a running job: none when the key is
// absent or its value is NULL.
std::optional<QString> leggiImpostazione(const TavolexDb& db, Conn& c, const QString& chiave);

// Writes or replaces one setting, inside a running job; none stores NULL.
void scriviImpostazione(const TavolexDb& db, Conn& c, const QString& chiave,
                        const std::optional<QString>& valore);

}  // namespace tavolex
