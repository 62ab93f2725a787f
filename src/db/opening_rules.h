#pragma once

#include "db/conn.h"

namespace tavolex {

class TavolexDbSchema;

// A new file: every schema entity in creation order, then the first data.
void creationRule(Conn& conn, const TavolexDbSchema& schema);

// An older (or newer) file: the due upgrade steps from `from` to `to`.
void upgradeRule(Conn& conn, int from, int to);

}  // namespace tavolex
