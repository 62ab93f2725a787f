#include "db/opening_rules.h"

#include "db/database_g.h"
#include "db/seed.h"
#include "db/upgrade.h"

namespace tavolex {

void creationRule(Conn& conn, const TavolexDbSchema& schema) {
    // The 48 entities one after the other: tables, indexes, views, triggers.
    for (const SchemaEntity* entity : schema.allEntities()) conn.execute(entity->createStatement());
    caricaDatiEsempio(conn);
}

void upgradeRule(Conn& conn, int from, int to) {
    UpgradeSteps(conn, TavolexDbSchema::standalone()).run(from, to);
}

}  // namespace tavolex
