/*
 * Builds SQLite files as earlier versions stored them, opens them through the program's own
 * database class and checks what the upgrade to version 9 makes of them. The raw helpers write or
 * patch a file with the plain SQLite interface, so no upgrade runs at that point; the first run()
 * on a TempDb's database then opens the file and upgrades it. A test therefore has to write its
 * file after creating the TempDb and before that first run(). Schemas are compared as sorted text
 * listings against that of a freshly created file, and data as rows joined with a bar.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sstream>

#include "percorsi_prova.h"
#include "sql_rows.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::rows;
using tavolex::test::show;
using tavolex::test::TempDb;

namespace {

// A missing fixture marks the test as failed but does not stop it: the empty text that comes back
// runs as no statements at all, so later checks in the same test fail too.
QString fixtureText(const QString& name) {
    QFile f(QDir(QStringLiteral(TAVOLEX_TEST_DATA)).filePath(name + QStringLiteral(".sql")));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// sqlite3_exec runs all statements of a text separated by semicolons and stops at the first error,
// so a whole fixture or several changes can be passed at once. The message is allocated by SQLite
// and has to go back through sqlite3_free, which accepts null.
void exec(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        ADD_FAILURE() << (err ? err : "?") << " in: " << sql.left(200).toStdString();
        sqlite3_free(err);
    }
}

// Writes an old file straight through SQLite: the fixture, then any change a
// test makes to it, then the stored version.
void writeFile(const QString& path, const QString& fixture, int version,
               const QString& extraSql = {}) {
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    // ASSERT leaves just this helper, not the test that called it; the test goes on and its own
    // checks run against whatever is there.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    exec(db, fixtureText(fixture));
    if (!extraSql.isEmpty()) exec(db, extraSql);
    exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    sqlite3_close(db);
}

// Changes a file between two openings, as a user mending it would.
void patchFile(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    // Without the create flag a wrong path is an error here, instead of a new empty file that
    // would be patched in place of the real one.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    exec(db, sql);
    sqlite3_close(db);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Meant for queries that select a single column. An empty result gives "(none)", so a row that is
// not there cannot pass for a row with a value.
QString one(Conn& c, const QString& sql) {
    const auto r = c.select(sql);
    return r.isEmpty() ? QStringLiteral("(none)") : show(r.first().first());
}

// The column definitions and table constraints of a stored create statement,
// as written: the text between the outer parentheses cut at its top-level
// commas.
QStringList definitionClauses(const QString& sql) {
    // For CREATE TABLE t (a INTEGER, b TEXT CHECK (b IN ('x,y', 'z'))) the result is two clauses,
    // "a INTEGER" and "b TEXT CHECK (b IN ('x,y', 'z'))": the first comma is at depth 0, the one
    // in 'x,y' is inside quotes and the next is at depth 2. Text after the last closing
    // parenthesis is dropped.
    QStringList out;
    QString current;
    int depth = 0;
    // The open quote character, or null outside quotes. Parentheses and commas count just while it
    // is null.
    QChar quote;
    const qsizetype open = sql.indexOf('(');
    for (const QChar ch : sql.mid(open + 1, sql.lastIndexOf(')') - open - 1)) {
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes it and the next character opens it again, so
            // 'it''s' needs no case of its own.
            if (ch == quote) quote = QChar();
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            --depth;
        } else if (ch == ',' && depth == 0) {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += ch;
    }
    // No comma follows the last clause, so it is added after the loop.
    out << current.trimmed();
    return out;
}

// The schema as sorted lines: per table its columns (by name, whatever their
// position), its definitions and constraints as stored, foreign keys and
// indexes with their columns; then the stored statements of indexes, views
// and triggers. The physical column order of an upgraded table differs from a
// new file's and is deliberately left out.
QStringList schemaOf(Conn& c) {
    QStringList out;
    // Leaves out SQLite's internal tables, such as sqlite_sequence, which depend on how a file
    // came about and not on the schema the program defines.
    const auto tables = c.select(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    for (const SqlRow& t : tables) {
        const QString table = t.value("name").toString();
        out << "table " + table;
        for (const QString& clause : definitionClauses(t.value("sql").toString()))
            out << QStringLiteral("definition %1: %2").arg(table, clause);
        for (const SqlRow& col : c.select("SELECT * FROM pragma_table_info(?)", {table}))
            out << QStringLiteral("column %1.%2 %3 notnull=%4 default=%5 pk=%6")
                       .arg(table, show(col.value("name")), show(col.value("type")),
                            show(col.value("notnull")), show(col.value("dflt_value")),
                            show(col.value("pk")));
        for (const SqlRow& fk : c.select("SELECT * FROM pragma_foreign_key_list(?)", {table}))
            out << QStringLiteral("fk %1.%2 -> %3(%4) update=%5 delete=%6 match=%7")
                       .arg(table, show(fk.value("from")), show(fk.value("table")),
                            show(fk.value("to")), show(fk.value("on_update")),
                            show(fk.value("on_delete")), show(fk.value("match")));
        // This list also holds the automatic indexes behind UNIQUE and PRIMARY KEY constraints,
        // which have no SQL text in sqlite_master; origin tells them from those made with CREATE
        // INDEX.
        for (const SqlRow& ix : c.select("SELECT * FROM pragma_index_list(?)", {table})) {
            const QString index = ix.value("name").toString();
            QStringList cols;
            // Columns stay in index order and are not sorted, because an index on (a, b) is not
            // the same as one on (b, a).
            for (const SqlRow& ic :
                 c.select("SELECT * FROM pragma_index_info(?) ORDER BY seqno", {index}))
                cols << show(ic.value("name"));
            out << QStringLiteral("index %1 on %2 (%3) unique=%4 origin=%5 partial=%6")
                       .arg(index, table, cols.join(QLatin1String(", ")), show(ix.value("unique")),
                            show(ix.value("origin")), show(ix.value("partial")));
        }
    }
    // Passing all strings to one arg call fills the placeholders in a single pass, so a percent
    // sign inside stored SQL is not taken for one.
    for (const SqlRow& e : c.select("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                    "WHERE type IN ('index', 'view', 'trigger')"))
        out << QStringLiteral("%1 %2 on %3: %4")
                   .arg(show(e.value("type")), show(e.value("name")), show(e.value("tbl_name")),
                        show(e.value("sql")));
    // Rows of sqlite_master come in an order that depends on how the file was built, so without
    // sorting an upgraded file and a new one with equal schemas would compare as different.
    std::sort(out.begin(), out.end());
    return out;
}

// What differs between two sorted listings, for a readable failure.
QString difference(const QStringList& got, const QStringList& want) {
    // Serves the failure message, not the verdict: callers compare the lists with ==. Lines that
    // differ just in how often they occur are not shown.
    QString text;
    for (const QString& l : got)
        if (!want.contains(l)) text += "\n  only upgraded: " + l;
    for (const QString& l : want)
        if (!got.contains(l)) text += "\n  only new:      " + l;
    return text;
}

const QStringList& newFileSchema() {
    // Worked out at the first call and kept for the rest of the run. No file is written to this
    // TempDb beforehand, so opening it creates a new database, whose schema is the standard for
    // the upgraded ones.
    static const QStringList schema = [] {
        TempDb t;
        return await(t.db->run([](Conn& c) { return schemaOf(c); }));
    }();
    return schema;
}

// One starting file: the script's base name, the version to store in it and whether categorie
// keeps its stampa_comanda column. Below version 4 the flag has no effect on the file or on the
// test name.
struct Fixture {
    const char* name;
    int version;
    bool stampaComanda;  // categorie already has the column
};

// Also supplies the test names, which must be unique within the suite: {"versione_4", 4, true}
// prints versione_4 and {"versione_4", 4, false} prints versione_4_senza_stampa_comanda, while
// {"versione_3", 3, false} stays versione_3.
std::ostream& operator<<(std::ostream& os, const Fixture& f) {
    return os << f.name << (f.stampaComanda || f.version < 4 ? "" : "_senza_stampa_comanda");
}

// From version 4 on, a file may or may not have categorie.stampa_comanda: the
// variant without it is the same file with the column dropped.
QString variantSql(const Fixture& f) {
    // An empty text means the fixture is used as it is; writeFile then runs no extra statement.
    return f.stampaComanda || f.version < 4
               ? QString()
               : QStringLiteral("ALTER TABLE categorie DROP COLUMN stampa_comanda");
}

// Versions 1 to 3 appear once, versions 4 to 8 twice, with and without the column. A new fixture
// of version 4 or later needs both entries.
const Fixture kFixtures[] = {
    {"versione_1", 1, false}, {"versione_2", 2, false}, {"versione_3", 3, false},
    {"versione_4", 4, true},  {"versione_4", 4, false}, {"versione_5", 5, true},
    {"versione_5", 5, false}, {"versione_6", 6, true},  {"versione_6", 6, false},
    {"versione_7", 7, true},  {"versione_7", 7, false}, {"versione_8", 8, true},
    {"versione_8", 8, false},
};

class UpgradeFrom : public ::testing::TestWithParam<Fixture> {};

}  // namespace

// Expected values branch on the starting version. A file of version v goes through the steps after
// v, so v < 6 means step 6 ran and its result is expected, and otherwise the value the fixture
// stored must come through unchanged.
TEST_P(UpgradeFrom, ReachesTheSchemaOfANewFileWithItsDataTransformed) {
    const Fixture f = GetParam();
    TempDb t;
    writeFile(t.path(), f.name, f.version, variantSql(f));
    const int v = f.version;

    await(t.db->run([&](Conn& c) {
        EXPECT_EQ(c.userVersion(), 9);
        const QStringList schema = schemaOf(c);
        // Compared inside EXPECT_TRUE so that a failure prints just the differing lines and not
        // both complete listings.
        EXPECT_TRUE(schema == newFileSchema()) << difference(schema, newFileSchema()).toStdString();
        EXPECT_TRUE(c.select("PRAGMA foreign_key_check").isEmpty());
        // Enforcement is a setting of the connection and not of the file, so this shows that it is
        // on once the upgrade is over.
        EXPECT_EQ(one(c, "PRAGMA foreign_keys"), "1");

        // Step 2: the old default printer addresses move, any other stays.
        EXPECT_EQ(
            rows(c, "SELECT id, ip, porta FROM stampanti ORDER BY id", {"id", "ip", "porta"}),
            QStringList({"1|192.168.1.179|9100", "2|192.168.1.179|9101", "3|192.168.1.60|9100"}));
        EXPECT_EQ(rows(c, "SELECT rt_ip, rt_porta, rt_modello FROM azienda",
                       {"rt_ip", "rt_porta", "rt_modello"}),
                  QStringList({"192.168.1.200|9100|EPSON"}));

        // Step 4 maps the old kinds; stampa_comanda is 1 unless the file had it.
        const QStringList categorie =
            rows(c,
                 "SELECT id, descrizione, tipo, stampante_id, giro_default, ordine, "
                 "colore_argb, attivo, stampa_comanda FROM categorie ORDER BY id",
                 {"id", "descrizione", "tipo", "stampante_id", "giro_default", "ordine",
                  "colore_argb", "attivo", "stampa_comanda"});
        // The colour 4278190335 is larger than a signed 32-bit integer can hold, so the first row
        // also shows that it comes through the rebuild as a 64-bit value.
        if (v < 4) {
            EXPECT_EQ(
                categorie,
                QStringList({"1|Antipasti|FOOD|1|2|1|4278190335|1|1",
                             "2|Vini|BEVERAGE|2|3|2|NULL|1|1", "3|Bevande|BEVERAGE|2|1|3|NULL|1|1",
                             "4|Servizio|SERVIZI|NULL|2|4|NULL|1|1",
                             "5|Bottega|STORE|NULL|3|5|NULL|0|1", "6|Dolci|FOOD|1|1|6|NULL|1|1"}));
        } else {
            // Category 4 tells a kept column from an added one: the fixture stores 0 there, and
            // where the column was dropped before opening that 0 is gone and the added column
            // gives 1.
            EXPECT_EQ(
                categorie,
                QStringList({"1|Antipasti|FOOD|1|2|1|4278190335|1|1",
                             "2|Vini|BEVERAGE|2|3|2|NULL|1|1", "3|Bevande|BEVERAGE|2|1|3|NULL|1|1",
                             QStringLiteral("4|Servizio|SERVIZI|NULL|2|4|NULL|1|%1")
                                 .arg(f.stampaComanda ? 0 : 1)}));
        }

        // Step 6 turns the bands into the week, or leaves a later file's week alone.
        const QStringList settimana =
            rows(c, "SELECT giorno, pranzo_cent, cena_cent FROM coperto_settimana ORDER BY giorno",
                 {"giorno", "pranzo_cent", "cena_cent"});
        const QStringList finestre =
            rows(c,
                 "SELECT chiave, valore FROM impostazioni WHERE chiave LIKE 'coperto_%' "
                 "ORDER BY chiave",
                 {"chiave", "valore"});
        // Whole lists are compared, so a missing day or an extra one fails too. From version 5 the
        // lines run from 1|200|250 to 7|200|250, from version 6 from 1|150|300 to 7|150|300.
        QStringList week;
        for (int g = 1; g <= 7; ++g)
            week << (v < 6 ? QStringLiteral("%1|200|250") : QStringLiteral("%1|150|300")).arg(g);
        EXPECT_EQ(settimana, week);
        if (v < 6) {
            EXPECT_EQ(finestre,
                      QStringList({"coperto_cena|19:00-23:30", "coperto_pranzo|12:00-15:00"}));
        } else {
            EXPECT_EQ(finestre,
                      QStringList({"coperto_cena|19:30-23:00", "coperto_pranzo|12:30-15:00"}));
        }
        EXPECT_EQ(one(c, "SELECT valore FROM impostazioni WHERE chiave = 'blocco_secondi'"), "120");

        // Added columns are NULL in existing rows; values a later file had stay.
        EXPECT_EQ(rows(c, "SELECT quota, operatore FROM documenti", {"quota", "operatore"}),
                  QStringList({QStringLiteral("%1|%2").arg(v < 3 ? "NULL" : "Quota 1 di 2",
                                                           v < 8 ? "NULL" : "Mario")}));
        EXPECT_EQ(
            rows(c, "SELECT comanda_riga_id FROM documento_righe ORDER BY id", {"comanda_riga_id"}),
            v < 3 ? QStringList({"NULL", "NULL"}) : QStringList({"1", "3"}));
        // The second placeholder covers two columns, price and option. From version 5 the first
        // row is 1|NULL|2023-03-01T12:40:00|NULL|NULL: the time was already stored, while the last
        // two columns come with step 7.
        EXPECT_EQ(rows(c,
                       "SELECT id, riga_padre_id, marcia_il, prezzo_originale_cent, opzione_id "
                       "FROM comanda_righe ORDER BY id",
                       {"id", "riga_padre_id", "marcia_il", "prezzo_originale_cent", "opzione_id"}),
                  QStringList({QStringLiteral("1|NULL|%1|%2")
                                   .arg(v < 5 ? "NULL" : "2023-03-01T12:40:00",
                                        v < 7 ? "NULL|NULL" : "1250|2"),
                               "2|1|NULL|NULL|NULL", "3|NULL|NULL|NULL|NULL"}));
        EXPECT_EQ(
            rows(c, "SELECT id, ingredienti FROM prodotti ORDER BY id", {"id", "ingredienti"}),
            QStringList({v < 7 ? "1|NULL" : "1|salumi, formaggi", "2|NULL", "1000|NULL"}));

        // Nothing of the first data is written into an existing file, and
        // the tables that steps 7 and 8 create start empty.
        EXPECT_EQ(one(c, "SELECT count(*) FROM codici_iva"), "2");
        EXPECT_EQ(one(c, "SELECT count(*) FROM prodotti"), "3");
        EXPECT_EQ(one(c, "SELECT count(*) FROM variazioni"), "1");
        EXPECT_EQ(one(c, "SELECT count(*) FROM scelte_opzioni"), v < 7 ? "0" : "2");
        EXPECT_EQ(one(c, "SELECT count(*) FROM operatori"), v < 8 ? "0" : "1");
        // Reading through the views shows that they still resolve against the upgraded tables;
        // comparing their stored text would not reveal that.
        EXPECT_EQ(one(c, "SELECT giacenza FROM v_giacenze WHERE prodotto_id = 1000"), "11.0");
        EXPECT_EQ(one(c, "SELECT incasso_cent FROM v_fatturato_giorno"), "8200");
    }));
}

// Without the name function the cases would be numbered, and a failure would not tell which file
// it came from.
INSTANTIATE_TEST_SUITE_P(Fixtures, UpgradeFrom, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

// Apart from the child-key indexes that every opening adds.
TEST(Upgrade, VersionEightWithStampaComandaChangesNothingButTheVersion) {
    TempDb t;
    writeFile(t.path(), "versione_8", 8);
    // A second file from the same script, as the state to compare with.
    TempDb reference;
    writeFile(reference.path(), "versione_8", 8);
    reference.db.reset();  // never opened: the file as written

    // Reads through a plain read-only connection, because opening the file with the program's
    // class would upgrade the reference too. It lists the SQL of each entry and the rows of each
    // table; user_version is in neither, so the change from 8 to 9 does not count.
    auto dump = [](const QString& path) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        QStringList out;
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name", -1,
                           &tables, nullptr);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const QString type =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 1)));
            // Indexes that an opening adds are missing from the reference, so they are skipped by
            // name.
            bool own = false;
            for (const SqlDefinition* index : TavolexDbSchema::ownIndexes())
                own = own || index->sqlName() == name;
            if (own) continue;
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 2)));
            if (type != "table") continue;
            sqlite3_stmt* r = nullptr;
            // A table name cannot be bound as a parameter, so it is quoted into the text. Ordering
            // by rowid makes the two listings comparable line by line.
            sqlite3_prepare_v2(db,
                               QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid")
                                   .arg(name)
                                   .toUtf8()
                                   .constData(),
                               -1, &r, nullptr);
            while (sqlite3_step(r) == SQLITE_ROW) {
                QStringList fields;
                for (int i = 0; i < sqlite3_column_count(r); ++i)
                    fields << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(r, i)));
                out << name + ": " + fields.join('|');
            }
            sqlite3_finalize(r);
        }
        sqlite3_finalize(tables);
        sqlite3_close(db);
        return out;
    };

    await(t.db->run([](Conn& c) { EXPECT_EQ(c.userVersion(), 9); }));
    // Closes the database, so that the dump reads what the upgrade left on disk.
    t.db.reset();
    EXPECT_EQ(dump(t.path()), dump(reference.path()));
}

// Shows where step 6 takes each value from. A price comes from the active band; if the band has no
// price or is missing, from the business row, here 250; without that row it is 0. The window comes
// from the band too. Without a dinner band it is 18:00-02:00, and without the band table lunch is
// 11:00-16:00.
TEST(Upgrade, CoverBandsAndTheirFallbacks) {
    struct Case {
        const char* name;
        const char* change;  // applied to the version 5 file before opening
        const char* week;    // pranzo|cena of every day
        const char* pranzo;
        const char* cena;
    };
    const Case cases[] = {
        {"bands as stored", "", "200|250", "12:00-15:00", "19:00-23:30"},
        {"dinner band with a price", "UPDATE fasce_coperto SET prezzo_cent = 320 WHERE id = 2",
         "200|320", "12:00-15:00", "19:00-23:30"},
        {"no dinner band left", "UPDATE fasce_coperto SET attivo = 0 WHERE descrizione = 'CENA'",
         "200|250", "12:00-15:00", "18:00-02:00"},
        {"no band table", "DROP TABLE fasce_coperto", "250|250", "11:00-16:00", "18:00-02:00"},
        {"no band table and no business row", "DROP TABLE fasce_coperto; DELETE FROM azienda",
         "0|0", "11:00-16:00", "18:00-02:00"},
        {"windows replace stored ones",
         "INSERT INTO impostazioni VALUES ('coperto_pranzo', '10:00-11:00')", "200|250",
         "12:00-15:00", "19:00-23:30"},
    };
    for (const Case& k : cases) {
        // Adds the case name to every failure in this round of the loop.
        SCOPED_TRACE(k.name);
        TempDb t;
        writeFile(t.path(), "versione_5", 5, k.change);
        await(t.db->run([&](Conn& c) {
            QStringList week;
            for (int g = 1; g <= 7; ++g) week << QString::number(g) + "|" + k.week;
            EXPECT_EQ(rows(c,
                           "SELECT giorno, pranzo_cent, cena_cent FROM coperto_settimana "
                           "ORDER BY giorno",
                           {"giorno", "pranzo_cent", "cena_cent"}),
                      week);
            EXPECT_EQ(one(c, "SELECT valore FROM impostazioni WHERE chiave = 'coperto_pranzo'"),
                      k.pranzo);
            EXPECT_EQ(one(c, "SELECT valore FROM impostazioni WHERE chiave = 'coperto_cena'"),
                      k.cena);
            // Expected in all cases, including those where the table was dropped before opening.
            EXPECT_EQ(one(c, "SELECT count(*) FROM sqlite_master WHERE name = 'fasce_coperto'"),
                      "0");
        }));
    }
}

TEST(Upgrade, StepTwoMovesOnlyTheOldDefaultAddressesAndOnlyBelowVersionTwo) {
    struct Case {
        const char* name;
        const char* fixture;
        int version;
        const char* change;  // applied to the file before opening
        QStringList stampanti;
        const char* azienda;
    };
    // The first case runs step 2 but keeps a fiscal printer address that is already set. The
    // second puts the old addresses back into a version 2 file, where step 2 no longer runs, so
    // they must stay, and the empty fiscal printer address stays NULL.
    const Case cases[] = {
        {"a fiscal printer address already stored",
         "versione_1",
         1,
         "UPDATE azienda SET rt_ip = '10.0.0.9', rt_porta = 9200",
         {"1|192.168.1.179", "2|192.168.1.179", "3|192.168.1.60"},
         "10.0.0.9|9200"},
        {"a version 2 file keeps the old addresses",
         "versione_2",
         2,
         "UPDATE stampanti SET ip = '192.168.1.50' WHERE id = 1; "
         "UPDATE stampanti SET ip = '192.168.1.51' WHERE id = 2; "
         "UPDATE azienda SET rt_ip = NULL, rt_porta = NULL",
         {"1|192.168.1.50", "2|192.168.1.51", "3|192.168.1.60"},
         "NULL|NULL"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDb t;
        writeFile(t.path(), k.fixture, k.version, k.change);
        await(t.db->run([&](Conn& c) {
            EXPECT_EQ(rows(c, "SELECT id, ip FROM stampanti ORDER BY id", {"id", "ip"}),
                      k.stampanti);
            EXPECT_EQ(rows(c, "SELECT rt_ip, rt_porta FROM azienda", {"rt_ip", "rt_porta"}),
                      QStringList({k.azienda}));
        }));
    }
}

TEST(Upgrade, StepsSixToNineSkipWhatBelongsToAMissingTable) {
    // Every table that steps 6 to 9 read or alter is gone; the band table stays.
    const QStringList missing = {"azienda",       "impostazioni", "prodotti",
                                 "comanda_righe", "documenti",    "categorie"};
    TempDb t;
    // The join gives "DROP TABLE azienda; DROP TABLE impostazioni; ..." with the first prefix
    // written out. SQLite leaves foreign keys unenforced on a plain connection by default, so the
    // drops do not depend on what refers to these tables.
    writeFile(t.path(), "versione_5", 5, "DROP TABLE " + missing.join("; DROP TABLE "));
    await(t.db->run([&](Conn& c) {
        EXPECT_EQ(c.userVersion(), 9);
        // Skipping must not bring a table back: none of them may exist after the upgrade.
        for (const QString& table : missing)
            EXPECT_EQ(one(c, "SELECT count(*) FROM sqlite_master WHERE name = '" + table + "'"),
                      "0")
                << table.toStdString();
        // The dinner band has no price and there is no business row to fall back on.
        QStringList week;
        for (int g = 1; g <= 7; ++g) week << QString::number(g) + "|200|0";
        EXPECT_EQ(rows(c,
                       "SELECT giorno, pranzo_cent, cena_cent FROM coperto_settimana "
                       "ORDER BY giorno",
                       {"giorno", "pranzo_cent", "cena_cent"}),
                  week);
        EXPECT_EQ(one(c,
                      "SELECT count(*) FROM sqlite_master WHERE name IN ('fasce_coperto', "
                      "'ix_opzioni_scelta', 'operatori')"),
                  "2");
    }));
}

TEST(Upgrade, ALaterFileKeepsItsBandTable) {
    TempDb t;
    // Step 6 does not run for a version 6 file, so a table with this name is left alone and its
    // price of 999 must not reach the week, which keeps its 150.
    writeFile(t.path(), "versione_6", 6,
              "CREATE TABLE fasce_coperto (id INTEGER PRIMARY KEY, descrizione TEXT, ora_da TEXT, "
              "ora_a TEXT, prezzo_cent INTEGER, sala_id INTEGER, attivo INTEGER);"
              "INSERT INTO fasce_coperto VALUES (1, 'pranzo', '12:00', '14:00', 999, NULL, 1);");
    await(t.db->run([](Conn& c) {
        EXPECT_EQ(one(c, "SELECT prezzo_cent FROM fasce_coperto"), "999");
        EXPECT_EQ(one(c, "SELECT pranzo_cent FROM coperto_settimana WHERE giorno = 3"), "150");
    }));
}

// SQLite drops a table's indexes and triggers together with the table, so the rebuild of categorie
// in step 4 has to create them again, with their text unchanged and attached to the final table
// name.
TEST(Upgrade, TheRebuildRecreatesTheEntriesThatBelongToTheCategories) {
    TempDb t;
    const QString index = "CREATE INDEX ix_categorie_ordine ON categorie (ordine)";
    const QString trigger =
        "CREATE TRIGGER tr_categorie_nome AFTER UPDATE OF descrizione ON categorie BEGIN "
        "INSERT OR REPLACE INTO impostazioni (chiave, valore) VALUES ('ultima', NEW.descrizione); "
        "END";
    writeFile(t.path(), "versione_3", 3,
              index + ";" + trigger + ";" +
                  "CREATE VIEW v_categorie AS SELECT id, tipo FROM categorie WHERE attivo = 1;");
    await(t.db->run([&](Conn& c) {
        EXPECT_EQ(one(c, "SELECT sql FROM sqlite_master WHERE name = 'ix_categorie_ordine'"),
                  index);
        EXPECT_EQ(one(c, "SELECT sql FROM sqlite_master WHERE name = 'tr_categorie_nome'"),
                  trigger);
        EXPECT_EQ(one(c, "SELECT tbl_name FROM sqlite_master WHERE name = 'ix_categorie_ordine'"),
                  "categorie");
        // Fires the trigger, since matching text alone does not prove that it works on the rebuilt
        // table.
        c.execute("UPDATE categorie SET descrizione = 'Antipasti misti' WHERE id = 1");
        EXPECT_EQ(one(c, "SELECT valore FROM impostazioni WHERE chiave = 'ultima'"),
                  "Antipasti misti");
        // Category 5 is absent because it is not active and the view filters on that; the kinds
        // are the new ones although the view was written before the upgrade.
        EXPECT_EQ(rows(c, "SELECT id, tipo FROM v_categorie ORDER BY id", {"id", "tipo"}),
                  QStringList({"1|FOOD", "2|BEVERAGE", "3|BEVERAGE", "4|SERVIZI", "6|FOOD"}));
        // This connection setting changes how a table rename treats references in triggers and
        // views, so it must be off again once the upgrade is done.
        EXPECT_EQ(one(c, "PRAGMA legacy_alter_table"), "0");
    }));
}

TEST(Upgrade, AFailingStepLeavesTheFileUntouchedAndAMendedFileOpensLater) {
    struct Case {
        const char* name;
        const char* fixture;
        int version;
        const char* breakIt;
        const char* error;
        const char* mendIt;
    };
    // The first file fails in step 4 on a kind the new CHECK rejects. The second passes step 5 and
    // fails in step 6, where day 1 already exists, so it also shows that a finished step is undone
    // with the failing one. Its table stays in the mended file, so its clauses must match a new
    // file's word for word.
    const Case cases[] = {
        {"a category of an unknown kind", "versione_3", 3,
         "INSERT INTO categorie (id, descrizione, tipo) VALUES (9, 'Pizze', 'PIZZERIA')",
         "CHECK constraint failed", "UPDATE categorie SET tipo = 'FOOD' WHERE id = 9"},
        {"a week already filled before step 6", "versione_4", 4,
         "CREATE TABLE \"coperto_settimana\" (\"giorno\" INTEGER PRIMARY KEY CHECK (giorno "
         "BETWEEN 1 AND 7), \"pranzo_cent\" INTEGER, \"cena_cent\" INTEGER); "
         "INSERT INTO coperto_settimana VALUES (1, 1, 1)",
         "UNIQUE constraint failed", "DELETE FROM coperto_settimana"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDb t;
        writeFile(t.path(), k.fixture, k.version, k.breakIt);
        // Taken after writeFile has closed the file and before the first opening, so any byte the
        // failed upgrade leaves changed shows up.
        const QByteArray before = readAll(t.path());
        try {
            // The work is empty because the opening itself is under test; its error arrives
            // through await.
            await(t.db->run([](Conn&) {}));
            ADD_FAILURE() << "the opening should have failed";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(k.error)) << e.message().toStdString();
        }
        t.db.reset();
        EXPECT_TRUE(readAll(t.path()) == before) << "the file changed";
        // A journal left behind would mean an unfinished transaction that the next opening has to
        // roll back.
        EXPECT_FALSE(QFile::exists(t.path() + "-journal"));

        patchFile(t.path(), k.mendIt);
        // The first database object is gone, so a new one is built on the same TempDb's folder to
        // open the mended file.
        t.db = std::make_unique<TavolexDb>(
            DbConnection{DbLocation::inFolder(t.documents(), QDir::tempPath())});
        await(t.db->run([&](Conn& c) {
            EXPECT_EQ(c.userVersion(), 9);
            const QStringList schema = schemaOf(c);
            EXPECT_TRUE(schema == newFileSchema())
                << difference(schema, newFileSchema()).toStdString();
            EXPECT_EQ(one(c, "SELECT ip FROM stampanti WHERE id = 1"), "192.168.1.179");
            EXPECT_EQ(one(c, "SELECT count(*) FROM sqlite_master WHERE name = 'fasce_coperto'"),
                      "0");
        }));
    }
}

TEST(Upgrade, ANewerFileRunsNoStepAndIsStoredAsNine) {
    TempDb t;
    // The content is that of version 3 but the stored number is above 9. The old kind CUCINA and
    // the band table are still there afterwards, which shows that steps 4 and 6 did not run
    // although the data would have given them work.
    writeFile(t.path(), "versione_3", 12);
    await(t.db->run([](Conn& c) {
        EXPECT_EQ(c.userVersion(), 9);
        EXPECT_EQ(one(c, "SELECT tipo FROM categorie WHERE id = 1"), "CUCINA");
        EXPECT_EQ(one(c, "SELECT count(*) FROM sqlite_master WHERE name = 'fasce_coperto'"), "1");
        EXPECT_EQ(one(c, "SELECT ip FROM stampanti WHERE id = 1"), "192.168.1.179");
    }));
}
