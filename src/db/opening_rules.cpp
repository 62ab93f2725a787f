#include "db/opening_rules.h"

namespace tavolex {

void creationRule(Conn&) {}

void upgradeRule(Conn&, int, int) {}

}  // namespace tavolex
