#pragma once

#include "db/conn.h"

namespace tavolex {

// The starting configuration of a new file, written in one transaction of its
// own (a savepoint when the caller already holds one).
void caricaDatiEsempio(Conn& conn);

}  // namespace tavolex
