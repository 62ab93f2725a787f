/*
 * Opens databases through TempDb and compares what SQLite recorded in sqlite_master with what the
 * schema objects generate: names, kinds, creation order and stored SQL. Each test has its own
 * TempDb, and queries go through run(), whose lambda receives the connection and whose result
 * await() hands back. The master() helper reads the catalogue, and the tests then compare it by
 * position or through a hash keyed by name. One test also drops indexes and reopens the database
 * to see them restored.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "db/database.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::TempDb;

namespace {

struct MasterEntry {
    QString type;
    QString name;
    QString sql;
};

// Lists the catalogue without SQLite's internal entries, such as the automatic indexes behind
// UNIQUE columns, which have no counterpart among the schema entities. Sorting by rowid gives
// creation order in a new file, and the comparison by position depends on it.
QList<MasterEntry> master(TavolexDb& db) {
    return await(db.run([](Conn& c) {
        QList<MasterEntry> out;
        for (const SqlRow& r : c.select(QStringLiteral(
                 "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                 "ORDER BY rowid")))
            out.append({r.value("type").toString(), r.value("name").toString(),
                        r.value("sql").toString()});
        return out;
    }));
}

// Maps a kind to the word SQLite writes in sqlite_master.type, so the strings must match it
// exactly. A value outside the four enumerators falls through to a null string.
QString typeName(EntityKind kind) {
    switch (kind) {
        case EntityKind::Table:
            return QStringLiteral("table");
        case EntityKind::Index:
            return QStringLiteral("index");
        case EntityKind::View:
            return QStringLiteral("view");
        case EntityKind::Trigger:
            return QStringLiteral("trigger");
    }
    return {};
}

}  // namespace

TEST(SchemaEntities, NewFileHoldsTheFortyEightEntitiesInCreationOrder) {
    TempDb t;
    const QList<MasterEntry> entries = master(*t.db);
    const QList<const SchemaEntity*> entities = t.db->allEntities();
    // Both sizes are asserted before the loop, which indexes the two lists up to 47.
    ASSERT_EQ(entities.size(), 48);
    // Then the indexes of our own that every opening adds.
    ASSERT_EQ(entries.size(), 48 + 9);
    int tables = 0, indexes = 0, views = 0, triggers = 0;
    // Covers only the schema entities. The nine extra indexes must be created after them, or the
    // positions of the two lists would no longer line up.
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(entities[i]->sqlName().toStdString());
        EXPECT_EQ(entries[i].name, entities[i]->sqlName());
        EXPECT_EQ(entries[i].type, typeName(entities[i]->kind()));
        switch (entities[i]->kind()) {
            // The SQL of a table is not compared here because SQLite does not keep it word for
            // word; TableTextsAsSqliteStoresThem covers it.
            case EntityKind::Table:
                ++tables;
                break;
            case EntityKind::Index:
                ++indexes;
                // Index, view and trigger statements are stored as given.
                EXPECT_EQ(entries[i].sql, entities[i]->createStatement());
                break;
            case EntityKind::View:
                ++views;
                EXPECT_EQ(entries[i].sql, entities[i]->createStatement());
                break;
            case EntityKind::Trigger:
                ++triggers;
                EXPECT_EQ(entries[i].sql, entities[i]->createStatement());
                break;
        }
    }
    // The four counts add up to 48. The 13 indexes do not include the nine that every opening
    // adds.
    EXPECT_EQ(tables, 26);
    EXPECT_EQ(indexes, 13);
    EXPECT_EQ(views, 6);
    EXPECT_EQ(triggers, 3);
}

// Made at every opening, outside the versioned schema: an older file gets them
// when it is opened, a file that lost them gets them back, the version stays 9.
TEST(SchemaEntities, EveryOpeningMakesTheChildKeyIndexes) {
    const QStringList names = {"ix_documenti_comanda",   "ix_documento_righe_riga",
                               "ix_comanda_righe_padre", "ix_documento_pagamenti_documento",
                               "ix_documenti_rif",       "ix_rt_log_documento",
                               "ix_movimenti_documento", "ix_documenti_senza_chiusura",
                               "ix_comande_aperte"};
    QStringList own;
    for (const SqlDefinition* index : TavolexDbSchema::ownIndexes()) own << index->sqlName();
    // Compares whole lists, so the order in which ownIndexes() returns them matters as well as the
    // names.
    EXPECT_EQ(own, names);

    TempDb t;
    // Reads the catalogue afresh on each call and goes through t, so after reopen() it queries the
    // reopened database. The result also holds the 13 schema indexes, which is why the checks look
    // up names and do not compare sizes.
    auto ownIndexesIn = [&t] {
        QHash<QString, QString> stored;
        for (const MasterEntry& e : master(*t.db))
            if (e.type == "index") stored.insert(e.name, e.sql);
        return stored;
    };
    QHash<QString, QString> stored = ownIndexesIn();
    // The statement is copied into a new QString because replace() edits in place. SQLite leaves
    // IF NOT EXISTS out of the stored text, so it is removed before comparing.
    for (const SqlDefinition* index : TavolexDbSchema::ownIndexes())
        EXPECT_EQ(stored.value(index->sqlName()),
                  QString(index->createStatement()).replace(" IF NOT EXISTS", ""));

    // The lambda holds names by reference, which must stay alive until the work has run; waiting
    // here also makes sure the indexes are gone before the reopening.
    await(t.db->run([&names](Conn& c) {
        for (const QString& n : names) c.execute("DROP INDEX " + n);
    }));
    // Nothing but the opening itself runs between the drop and the next look at the catalogue, so
    // indexes found afterwards were made by it.
    t.reopen();
    stored = ownIndexesIn();
    for (const QString& n : names) EXPECT_TRUE(stored.contains(n)) << n.toStdString();
    EXPECT_EQ(await(t.db->run([](Conn& c) { return c.userVersion(); })), 9);
    // Statement journals and temporary tables stay in memory (2 = MEMORY).
    EXPECT_EQ(await(t.db->run([](Conn& c) {
                  return c.select("PRAGMA temp_store").first().value("temp_store").toInt();
              })),
              2);
}

// SQLite stores a table's text without "IF NOT EXISTS" and without the ';'.
TEST(SchemaEntities, TableTextsAsSqliteStoresThem) {
    TempDb t;
    QHash<QString, QString> stored;
    // A name missing from the hash later yields a null string, so an absent table shows up as a
    // text mismatch.
    for (const MasterEntry& e : master(*t.db)) stored.insert(e.name, e.sql);

    // Literal texts catch a change in the generator that the loop further down would miss, since
    // there the expected text comes from the same createStatement() that built the table.
    const QList<std::pair<QString, QString>> golden = {
        {"comande",
         "CREATE TABLE \"comande\" (\"id\" INTEGER PRIMARY KEY, \"uuid\" TEXT NOT NULL UNIQUE, "
         "\"tavolo_id\" INTEGER REFERENCES tavoli(id), \"coperti\" INTEGER NOT NULL DEFAULT 0, "
         "\"costo_coperto_cent\" INTEGER NOT NULL DEFAULT 0, \"stato\" TEXT NOT NULL DEFAULT "
         "'APERTA' CHECK (stato IN ('APERTA', 'PRECONTO', 'CHIUSA', 'ANNULLATA')), \"aperta_il\" "
         "TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')), "
         "\"chiusa_il\" TEXT, \"nota\" TEXT, \"operatore\" TEXT)"},
        {"prodotti_allergeni",
         "CREATE TABLE \"prodotti_allergeni\" (\"prodotto_id\" INTEGER NOT NULL REFERENCES "
         "prodotti(id)ON DELETE CASCADE, \"allergene_id\" INTEGER NOT NULL CHECK (allergene_id "
         "BETWEEN 1 AND 14), PRIMARY KEY(prodotto_id, allergene_id))"},
        {"impostazioni",
         "CREATE TABLE \"impostazioni\" (\"chiave\" TEXT PRIMARY KEY, \"valore\" TEXT)"},
        {"clienti",
         "CREATE TABLE \"clienti\" (\"id\" INTEGER PRIMARY KEY, \"uuid\" TEXT NOT NULL UNIQUE, "
         "\"ragione_sociale\" TEXT NOT NULL, \"partita_iva\" TEXT, \"codice_fiscale\" TEXT, "
         "\"indirizzo\" TEXT, \"cap\" TEXT, \"citta\" TEXT, \"provincia\" TEXT, \"nazione\" TEXT "
         "NOT NULL DEFAULT 'IT', \"codice_sdi\" TEXT, \"pec\" TEXT, \"email\" TEXT, \"attivo\" "
         "INTEGER NOT NULL DEFAULT 1, CHECK(partita_iva IS NOT NULL OR codice_fiscale IS NOT "
         "NULL))"},
        {"coperto_settimana",
         "CREATE TABLE \"coperto_settimana\" (\"giorno\" INTEGER PRIMARY KEY CHECK (giorno "
         "BETWEEN 1 AND 7), \"pranzo_cent\" INTEGER, \"cena_cent\" INTEGER)"},
        {"rt_log",
         "CREATE TABLE \"rt_log\" (\"id\" INTEGER PRIMARY KEY, \"documento_id\" INTEGER "
         "REFERENCES documenti(id), \"chiusura_id\" INTEGER REFERENCES chiusure(id), "
         "\"eseguito_il\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now', "
         "'localtime')), \"comando\" TEXT NOT NULL, \"risposta\" TEXT, \"esito\" TEXT NOT NULL "
         "CHECK (esito IN ('OK', 'ERRORE', 'TIMEOUT')))"},
    };
    for (const auto& [name, sql] : golden) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(stored.value(name), sql);
    }

    // Every table: the stored text is the create statement without its
    // IF NOT EXISTS and its ';'.
    for (const SchemaEntity* e : t.db->allEntities()) {
        if (e->kind() != EntityKind::Table) continue;
        QString expected = e->createStatement();
        // The edits below work by position, so the prefix and the ending are verified first.
        ASSERT_TRUE(expected.startsWith("CREATE TABLE IF NOT EXISTS \""));
        ASSERT_TRUE(expected.endsWith(");"));
        // Swaps the first 27 characters for "CREATE TABLE " and then drops the last one, the ';',
        // so the text ends with the closing parenthesis as SQLite stores it.
        expected.replace(0, int(strlen("CREATE TABLE IF NOT EXISTS ")), "CREATE TABLE ");
        expected.chop(1);
        EXPECT_EQ(stored.value(e->sqlName()), expected) << e->sqlName().toStdString();
    }
}

TEST(SchemaEntities, CreateStatementOfAnAliasUsesTheAliasName) {
    TempDb t;
    // The alias keeps the source table's name as its actual name, while the generated SQL uses the
    // new one. The statement would thus create a second table with the same columns.
    const Categorie alias = t.db->categorie().alias("categorie_nuova");
    EXPECT_EQ(alias.actualName(), "categorie");
    EXPECT_EQ(alias.aliasedName(), "categorie_nuova");
    EXPECT_TRUE(alias.createStatement().startsWith(
        "CREATE TABLE IF NOT EXISTS \"categorie_nuova\" (\"id\" INTEGER PRIMARY KEY, "));
    EXPECT_EQ(alias.columns().size(), t.db->categorie().columns().size());
    // The columns must carry the alias as well, because a qualified name is built from the table
    // name, as in "c"."stato" for comande under the alias c.
    for (const ColumnDef& c : alias.columns()) EXPECT_EQ(c.tableName(), "categorie_nuova");
    // A column definition does not mention its table, so the alias leaves this text unaffected.
    EXPECT_EQ(alias.column("stampaComanda")->definitionSql(),
              "\"stampa_comanda\" INTEGER NOT NULL DEFAULT 1");
}
