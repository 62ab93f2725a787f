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

void everyOpeningRule(Conn& conn) {
    // Indexes of our own: on child keys (without them a row delete or a
    // lookup by order reads the whole history), and two partial ones that
    // hold apart what the day close still has to take and the open orders,
    // so the state before the close and the counter bills read only those.
    // Outside the versioned schema, so files stay readable by either side.
    // An old file may lack a table the upgrade left alone: its index waits.
    // The statement reads "CREATE INDEX IF NOT EXISTS name ON table (…)"; the
    // schema check holds every own index to that form.
    for (const SqlDefinition* index : TavolexDbSchema::ownIndexes()) {
        const QString table = index->createStatement().section(QLatin1Char(' '), 7, 7);
        if (conn.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                       "name = ?"),
                        {table})
                .isEmpty())
            continue;
        conn.execute(index->createStatement());
    }
    // Statement journals (an insert into documenti keeps one, for its
    // reference to itself) and temporary tables stay in memory: a file in
    // the temporary folder for each of them cost about 2 ms per receipt.
    conn.execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    conn.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void upgradeRule(Conn& conn, int from, int to) {
    UpgradeSteps(conn, TavolexDbSchema::standalone()).run(from, to);
}

}  // namespace tavolex
