#include "db/opening_rules.h"

#include "db/database_g.h"

namespace tavolex {

void creationRule(Conn& conn, const TavolexDbSchema& schema) {
    // The 48 entities one after the other: tables, indexes, views, triggers.
    for (const SchemaEntity* entity : schema.allEntities()) conn.execute(entity->createStatement());

    // FIRST DATA: caricaDatiEsempio(conn) (db/seed.h) is called here, right
    // after the entities.
}

void upgradeRule(Conn&, int, int) {}

}  // namespace tavolex
