#pragma once

#include "db/conn.h"

namespace tavolex {

class TavolexDbSchema;

// A new file: every schema entity in creation order, then the first data.
void creationRule(Conn& conn, const TavolexDbSchema& schema);

// An older (or newer) file: the due upgrade steps from `from` to `to`.
void upgradeRule(Conn& conn, int from, int to);

// Every opening, after the creation or upgrade: our own child-key indexes,
// temporary storage in memory, then foreign keys on.
void everyOpeningRule(Conn& conn);

}  // namespace tavolex
