/*
 * Runs the typed statements against real SQLite and checks what they return, what they store, the
 * SQL they send and the writes they report. Most tests build a fresh in-memory database, take a
 * table object from db.s, run its statement on db.c() and compare the answer. Reports add up in
 * db.reported across statements, so a test clears it before checking a later step by itself. The
 * last tests go through the database object instead, where work is handed over as jobs, awaited,
 * and followed by notifications to watchers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <variant>

#include "data/codici.h"
#include "db/database.h"
#include "schema_fixture.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::SchemaDb;

namespace {

// Two rooms, three tables, four orders (ids 1 to 4).
struct Fixture : SchemaDb {
    Fixture() {
        // Foreign keys are already on, so rooms come before tables and tables before orders. Order
        // 3 has no table and order 4 sits in room 2; the ids and counts expected in the tests
        // below depend on these rows.
        conn->executeScript(
            "INSERT INTO sale (id, descrizione) VALUES (1, 'Interna'), (2, 'Veranda');"
            "INSERT INTO tavoli (id, sala_id, descrizione) VALUES (7, 1, 'T7'), (8, 1, 'T8'), "
            "(9, 2, 'T9');"
            "INSERT INTO comande (id, uuid, tavolo_id, coperti, stato, aperta_il) VALUES "
            "(1, 'a', 7, 2, 'APERTA', '2031-01-01T12:00:00'),"
            "(2, 'b', 8, 4, 'PRECONTO', '2031-01-01T12:30:00'),"
            "(3, 'c', NULL, 0, 'APERTA', '2031-01-01T11:00:00'),"
            "(4, 'd', 9, 3, 'CHIUSA', '2031-01-01T10:00:00');");
        // Tests compare the whole set, so each has to start from an empty one.
        reported.clear();
    }

    // Keeps the order of the result, so comparing ids checks the sorting as well as the selection.
    QList<qint64> ids(const QList<Comanda>& rows) {
        QList<qint64> out;
        for (const Comanda& c : rows) out << c.id;
        return out;
    }
};

// The expected reports as a set: the order of the entries does not matter, and a table with the
// same kind of write appears once however often it was reported.
WriteSet writes(std::initializer_list<std::pair<const char*, WriteKind>> list) {
    WriteSet out;
    for (const auto& [table, kind] : list) out.insert(TableWrite{QLatin1String(table), kind});
    return out;
}

}  // namespace

TEST(TypedSelect, ConditionsOrderingAndLimits) {
    Fixture db;
    const Comande& c = db.s.comande();
    // An empty optional leaves its clause out of the statement altogether, which differs from a
    // condition that matches nothing.
    struct Case {
        const char* name;
        std::optional<Expr> where;
        QList<OrderTerm> order;
        std::optional<qint64> limit;
        std::optional<qint64> offset;
        QList<qint64> expected;
    };
    // Expected ids follow from the fixture. For "not null and greater", orders 1, 2 and 4 have a
    // table, and of these 2 (4 covers) and 4 (3 covers) exceed 2, so descending order gives 4, 2.
    // For "open orders, oldest first" the times 11:00, 12:00 and 12:30 give 3, 1, 2.
    const QList<Case> cases = {
        {"every row by id", {}, {c.id.asc()}, {}, {}, {1, 2, 3, 4}},
        {"equals", c.stato.equals("APERTA"), {c.id.asc()}, {}, {}, {1, 3}},
        {"not equals", c.stato.notEquals("APERTA"), {c.id.asc()}, {}, {}, {2, 4}},
        {"open orders, oldest first",
         c.stato.isIn({"APERTA", "PRECONTO"}),
         {c.apertaIl.asc()},
         {},
         {},
         {3, 1, 2}},
        {"empty list matches nothing", c.stato.isIn({}), {}, {}, {}, {}},
        {"codes as literals",
         c.stato.isInCodes({"PRECONTO", "CHIUSA"}),
         {c.id.asc()},
         {},
         {},
         {2, 4}},
        {"empty code list matches nothing", c.stato.isInCodes({}), {}, {}, {}, {}},
        {"one code as a literal", c.stato.equalsCode("APERTA"), {c.id.asc()}, {}, {}, {1, 3}},
        {"null", c.tavoloId.isNull(), {}, {}, {}, {3}},
        {"not null and greater",
         c.tavoloId.isNotNull() && c.coperti.greaterThan(2),
         {c.id.desc()},
         {},
         {},
         {4, 2}},
        {"or", c.coperti.lessThan(1) || c.coperti.greaterOrEqual(4), {c.id.asc()}, {}, {}, {2, 3}},
        {"not", !c.coperti.lessOrEqual(2), {c.id.asc()}, {}, {}, {2, 4}},
        {"limit", {}, {c.id.desc()}, 2, {}, {4, 3}},
        {"limit with offset", {}, {c.id.asc()}, 2, 1, {2, 3}},
        {"like, bound", c.apertaIl.like("%T12:%"), {c.id.asc()}, {}, {}, {1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The query is built up step by step. Cases without an ordering expect one row at most, so
        // SQLite's free choice of order cannot upset them.
        Select<Comande> q = c.select();
        if (k.where) q.where(*k.where);
        q.orderBy(k.order);
        // The offset travels with the limit, since SQLite accepts OFFSET only after LIMIT.
        if (k.limit) q.limit(*k.limit, k.offset);
        EXPECT_EQ(db.ids(q.get(db.c())), k.expected);
    }
}

// No match is an empty answer for getOptional but an error for getSingle. Several matches are an
// error for both: orders 1 and 3 are both APERTA, and the last select finds all four.
TEST(TypedSelect, AtMostOneAndExactlyOne) {
    Fixture db;
    const Comande& c = db.s.comande();
    EXPECT_EQ(c.select().where(c.id.equals(99)).getOptional(db.c()), std::nullopt);
    EXPECT_EQ(c.select().where(c.id.equals(2)).getOptional(db.c())->uuid, "b");
    EXPECT_THROW(c.select().where(c.stato.equals("APERTA")).getOptional(db.c()), DbError);
    EXPECT_EQ(c.select().where(c.id.equals(4)).getSingle(db.c()).stato, "CHIUSA");
    EXPECT_THROW(c.select().where(c.id.equals(99)).getSingle(db.c()), DbError);
    EXPECT_THROW(c.select().getSingle(db.c()), DbError);
}

TEST(TypedSelect, ValuesAreBoundNeverSpliced) {
    Fixture db;
    const Comande& c = db.s.comande();
    // Pasted into the statement, this text would close the string and start a second statement; as
    // a bound value it is only a strange uuid.
    const QString hostile = "x'); DROP TABLE comande; --";
    c.insert(db.c(), ComandeCompanion::insert(hostile, {.nota = "l'uno \"e\" l'altro"}));
    const Comanda back = c.select().where(c.uuid.equals(hostile)).getSingle(db.c());
    EXPECT_EQ(back.nota, QString("l'uno \"e\" l'altro"));
    // The table still exists and holds the four fixture orders plus the new one.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM comande").toInt(), 5);
}

// Codes are compile-time text written as quoted literals; nothing else can
// become one.
static_assert(!std::is_constructible_v<SqlCode, QString>);
// A literal such as "APERTA" is accepted because it is still a character array. Once it has
// decayed to a pointer, it could no longer be told from text built at run time.
static_assert(!std::is_constructible_v<SqlCode, const char*>);

TEST(TypedSelect, CodesAreQuotedLiterals) {
    Fixture db;
    const Comande& c = db.s.comande();
    // The values stand in the text itself, so the parameter list stays empty, unlike with isIn.
    const Expr in = c.stato.isInCodes({Codici::aperta, Codici::preconto});
    EXPECT_EQ(in.sql(), R"("comande"."stato" IN ('APERTA', 'PRECONTO'))");
    EXPECT_TRUE(in.params().isEmpty());
    // A quote inside a code is doubled, so the literal still means the code.
    c.insert(db.c(), ComandeCompanion::insert("e", {.nota = "l'uno"}));
    // Without the doubling, the quote in l'uno would end the literal early and the statement would
    // not parse.
    const Expr quoted = c.nota.equalsCode("l'uno");
    EXPECT_EQ(quoted.sql(), R"("comande"."nota" = 'l''uno')");
    EXPECT_EQ(c.select().where(quoted).getSingle(db.c()).uuid, "e");
}

TEST(TypedSelect, JoinReadsEachTableWithItsPrefix) {
    Fixture db;
    const Comande& c = db.s.comande();
    const Tavoli& t = db.s.tavoli();
    // Only order 2 is PRECONTO, and it sits at table 8, which gives the two ids checked below.
    const QList<JoinedRow> rows = c.select()
                                      .join(t, t.id.equalsColumn(c.tavoloId))
                                      .where(c.stato.equals("PRECONTO"))
                                      .getJoined(db.c());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row().value("comande.id").toLongLong(), 2);
    EXPECT_EQ(rows[0].row().value("tavoli.id").toLongLong(), 8);
    // Both tables have a column id, so a bare name would be ambiguous; joined rows carry only the
    // prefixed names.
    EXPECT_FALSE(rows[0].row().contains("id"));
    // The same row yields two records: the table object passed to read() decides which prefix is
    // used.
    const Comanda comanda = rows[0].read(c);
    const Tavolo tavolo = rows[0].read(t);
    EXPECT_EQ(comanda.id, 2);
    EXPECT_EQ(comanda.uuid, "b");
    EXPECT_EQ(tavolo.id, 8);
    EXPECT_EQ(tavolo.descrizione, "T8");

    // A table joined twice under aliases; the main table reads with its prefix too.
    const Sale sala = db.s.sale().alias("s");
    // The room is reached through the table, not from the order directly. Order 4 is the only one
    // at T9, the table in Veranda.
    const QList<Comanda> inSala2 = c.select()
                                       .join(t, t.id.equalsColumn(c.tavoloId))
                                       .join(sala, sala.id.equalsColumn(t.salaId))
                                       .where(sala.descrizione.equals("Veranda"))
                                       .get(db.c());
    ASSERT_EQ(inSala2.size(), 1);
    EXPECT_EQ(inSala2[0].id, 4);
    // An inner join leaves the counter order out.
    EXPECT_EQ(c.select().join(t, t.id.equalsColumn(c.tavoloId)).get(db.c()).size(), 3);
}

// Typed selects read by position; every stored value, whatever its kind,
// must read as it does by name: the same record or the same failure.
TEST(TypedSelect, ReadsByPositionAsRowsReadByName) {
    SchemaDb db;
    const Comande& c = db.s.comande();
    // The same name without types or constraints shadows the table, so any
    // value can be stored.
    db.c().execute(
        "CREATE TEMP TABLE comande (id, uuid, tavolo_id, coperti, costo_coperto_cent, stato, "
        "aperta_il, chiusa_il, nota, operatore)");
    // Each entry is one row as SQL literals: an ordinary one, then numbers, blobs and padded text
    // in columns of another kind, text that is no number, NULL in a required field, and an empty
    // blob.
    const char* rows[] = {
        "1, 'u', 7, 2, 0, 'APERTA', 't', NULL, 'n', NULL",
        "1, 5, 2.9, -2.9, 0, 'X', 't', 0.5, 1e20, 3",
        "1, x'6869', ' 12 ', x'35', 1.0, 'X', 't', '', NULL, NULL",
        "1, 'u', 'abc', 2, 0, 'X', 't', NULL, NULL, NULL",
        "1, 'u', 7, 2, 0, NULL, 't', NULL, NULL, NULL",
        "1, 'u', 7, 2, 0, 'X', 't', NULL, NULL, x''",
    };
    // Turns a read into a value that can be compared: the record if it succeeds, the error text if
    // it fails. Two failing reads are therefore equal only if they give the same message.
    auto outcome = [](const std::function<Comanda()>& read) -> std::variant<Comanda, QString> {
        try {
            return read();
        } catch (const DbError& e) {
            return e.message();
        }
    };
    for (const char* values : rows) {
        SCOPED_TRACE(values);
        // One row at a time: getSingle throws if it finds a second one.
        db.c().execute("DELETE FROM temp.comande");
        // The literals are pasted in so that each keeps its own SQLite type; columns declared
        // without a type store it unconverted.
        db.c().execute(QStringLiteral("INSERT INTO temp.comande VALUES (%1)").arg(values));
        const auto byName =
            outcome([&] { return Comande::read(db.c().select("SELECT * FROM comande").first()); });
        const auto byPosition = outcome([&] { return c.select().getSingle(db.c()); });
        EXPECT_EQ(byPosition, byName);
    }
    // A joined row names the column with its table.
    db.c().executeScript(
        "INSERT INTO sale (id, descrizione) VALUES (1, 'Interna');"
        "INSERT INTO tavoli (id, sala_id, descrizione) VALUES (7, 1, 'T7');");
    // The last row of the loop is still there. It now matches table 7, so the join finds it, while
    // the NULL in stato makes the order unreadable.
    db.c().execute("UPDATE temp.comande SET tavolo_id = 7, stato = NULL");
    const Tavoli& t = db.s.tavoli();
    // The join itself succeeds despite the bad value. The failure comes only when the order is
    // read from the row, and the table beside it still reads well.
    const QList<JoinedRow> joined =
        c.select().join(t, t.id.equalsColumn(c.tavoloId)).getJoined(db.c());
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined[0].read(t).descrizione, "T7");
    EXPECT_EQ(outcome([&] { return joined[0].read(c); }),
              (std::variant<Comanda, QString>(QStringLiteral(
                  "Comanda: the column comande.stato holds NULL but the field may not be empty"))));
    // Reading a table that took no part in the join is an error, not an empty record.
    EXPECT_THROW(joined[0].read(db.s.sale()), DbError);
}

TEST(TypedWrites, InsertAnswersTheKeyAndReports) {
    Fixture db;
    const qint64 id =
        db.s.comande().insert(db.c(), ComandeCompanion::insert("e", {.tavoloId = 9, .coperti = 2}));
    // The fixture used keys 1 to 4, so the new order gets 5.
    EXPECT_EQ(id, 5);
    const Comanda c = db.s.comande().select().where(db.s.comande().id.equals(id)).getSingle(db.c());
    // The record did not give stato, so the value comes from the column's default.
    EXPECT_EQ(c.stato, "APERTA");
    EXPECT_EQ(c.costoCopertoCent, 0);
    EXPECT_EQ(db.reported, writes({{"comande", WriteKind::Insert}}));

    // No given field: DEFAULT VALUES.
    SchemaDb empty;
    // Two things are shown at once: a record without fields is a valid insert here, and the first
    // row gets key 1.
    EXPECT_EQ(empty.s.copertoSettimana().insert(empty.c(), CopertoSettimanaCompanion{}), 1);
    EXPECT_EQ(
        empty.scalar("SELECT COUNT(*) FROM coperto_settimana WHERE pranzo_cent IS NULL").toInt(),
        1);
    // A given NULL is written as NULL, an absent column takes its default.
    const qint64 card = empty.s.categorie().insert(
        empty.c(), CategorieCompanion{.descrizione = "Vini", .stampanteId = std::nullopt});
    const Categoria cat = empty.s.categorie()
                              .select()
                              .where(empty.s.categorie().id.equals(card))
                              .getSingle(empty.c());
    EXPECT_EQ(cat.stampanteId, std::nullopt);
    // The record left out tipo and stampaComanda, so both show their column defaults, while the
    // printer given as NULL stays NULL.
    EXPECT_EQ(cat.tipo, "FOOD");
    EXPECT_EQ(cat.stampaComanda, 1);
}

TEST(TypedWrites, UpdateAndDeleteAnswerRowsChanged) {
    Fixture db;
    const Comande& c = db.s.comande();
    // Orders 1 and 3 are APERTA, hence 2. Together with order 4, which was closed already, this
    // makes the three closed orders counted below.
    EXPECT_EQ(c.updateWhere(db.c(),
                            ComandeCompanion{.stato = "CHIUSA", .chiusaIl = "2031-01-01T14:00:00"},
                            c.stato.equals("APERTA")),
              2);
    EXPECT_EQ(db.reported, writes({{"comande", WriteKind::Update}}));
    EXPECT_EQ(c.select().where(c.stato.equals("CHIUSA")).get(db.c()).size(), 3);
    // A condition that matches no row is not an error; the answer is simply 0.
    EXPECT_EQ(c.updateWhere(db.c(), ComandeCompanion{.nota = "x"}, c.id.equals(99)), 0);
    // Only the given columns change; a given NULL clears.
    EXPECT_EQ(c.updateWhere(db.c(), ComandeCompanion{.chiusaIl = std::nullopt}, c.id.equals(1)), 1);
    // Order 1 has now been through two updates: stato keeps the value of the first, chiusaIl was
    // cleared by the second, and coperti was never given and is still 2.
    const Comanda one = c.select().where(c.id.equals(1)).getSingle(db.c());
    EXPECT_EQ(one.stato, "CHIUSA");
    EXPECT_EQ(one.chiusaIl, std::nullopt);
    EXPECT_EQ(one.coperti, 2);
    EXPECT_EQ(c.updateAll(db.c(), ComandeCompanion{.nota = "tutte"}), 4);

    // An empty record sends nothing and reports nothing.
    db.reported.clear();
    // Row 1 exists, so the 0 comes from the empty record and not from the condition. An UPDATE
    // without any SET column would not be valid SQL.
    EXPECT_EQ(c.updateWhere(db.c(), ComandeCompanion{}, c.id.equals(1)), 0);
    EXPECT_EQ(c.updateAll(db.c(), ComandeCompanion{}), 0);
    EXPECT_TRUE(db.reported.isEmpty());

    // Orders 1, 3 and 4 go, which leaves order 2 alone for deleteAll at the end.
    EXPECT_EQ(c.deleteWhere(db.c(), c.stato.equals("CHIUSA")), 3);
    EXPECT_EQ(db.reported, writes({{"comande", WriteKind::Delete}}));
    EXPECT_EQ(c.deleteWhere(db.c(), c.id.equals(99)), 0);
    EXPECT_EQ(c.deleteAll(db.c()), 1);
}

TEST(TypedWrites, ThroughAnAlias) {
    Fixture db;
    const Comande c = db.s.comande().alias("c");
    // The condition names its column through the alias, so the UPDATE and later the DELETE have to
    // introduce the alias as well, or SQLite would not know the name.
    EXPECT_EQ(c.updateWhere(db.c(), ComandeCompanion{.coperti = 6}, c.id.equals(2)), 1);
    EXPECT_EQ(c.select().where(c.coperti.equals(6)).getSingle(db.c()).id, 2);
    EXPECT_EQ(c.deleteWhere(db.c(), c.id.equals(2)), 1);
    // Writes count on the table itself.
    EXPECT_EQ(db.reported,
              writes({{"comande", WriteKind::Update}, {"comande", WriteKind::Delete}}));
}

TEST(TypedWrites, InsertOnConflictUpdateSetsTheGivenColumns) {
    SchemaDb db;
    const Impostazioni& imp = db.s.impostazioni();
    // No row has this key yet, so this call inserts; the next one meets the key and changes the
    // value in place.
    imp.insertOnConflictUpdate(db.c(),
                               ImpostazioniCompanion{.chiave = "blocco_secondi", .valore = "30"});
    imp.insertOnConflictUpdate(db.c(),
                               ImpostazioniCompanion{.chiave = "blocco_secondi", .valore = "60"});
    const QList<Impostazione> rows = imp.select().get(db.c());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].valore, QString("60"));
    EXPECT_EQ(db.reported,
              writes({{"impostazioni", WriteKind::Insert}, {"impostazioni", WriteKind::Update}}));
    // Clearing a setting stores NULL.
    imp.insertOnConflictUpdate(
        db.c(), ImpostazioniCompanion{.chiave = "blocco_secondi", .valore = std::nullopt});
    // A value given as empty overwrites the 60. Had valore been left out of the record, the old
    // value would have stayed.
    EXPECT_EQ(imp.select().getSingle(db.c()).valore, std::nullopt);

    // A wine card: the columns the record leaves absent keep their values.
    db.c().executeScript(
        "INSERT INTO categorie (id, descrizione) VALUES (1, 'Vini');"
        "INSERT INTO codici_iva (id, aliquota_bp, descrizione, reparto_rt) VALUES (1, 2200, '22', "
        "1);"
        "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, iva_id) VALUES (1000, 'p', 1, "
        "'Soave', 1);"
        "INSERT INTO vini (prodotto_id, formato, solfiti) VALUES (1000, '0,75', 0);");
    // The stored card has formato '0,75' and solfiti 0, and this record mentions neither. An
    // upsert that replaced the whole row would lose both.
    const ViniCompanion card{
        .prodottoId = 1000, .produttore = "Pieropan", .annata = 2021, .scortaMinima = 6.0};
    db.s.vini().insertOnConflictUpdate(db.c(), card);
    const Vino v = db.s.vini().select().getSingle(db.c());
    EXPECT_EQ(v.produttore, QString("Pieropan"));
    EXPECT_EQ(v.formato, QString("0,75"));
    EXPECT_EQ(v.solfiti, 0);
    EXPECT_EQ(v.scortaMinima, 6.0);
}

TEST(TypedWrites, BatchInsertOnConflictUpdateIsOneTransaction) {
    SchemaDb db;
    const Impostazioni& imp = db.s.impostazioni();
    // Records are applied in order, so the third meets the key "a" written by the first and turns
    // 1 into 3.
    imp.insertAllOnConflictUpdate(db.c(), {{.chiave = "a", .valore = "1"},
                                           {.chiave = "b", .valore = "2"},
                                           {.chiave = "a", .valore = "3"}});
    EXPECT_EQ(db.scalar("SELECT group_concat(chiave || '=' || valore, ',') FROM "
                        "(SELECT * FROM impostazioni ORDER BY chiave)")
                  .toString(),
              "a=3,b=2");
    db.reported.clear();
    // One bad record undoes the whole batch; nothing is reported.
    EXPECT_THROW(db.s.copertoSettimana().insertAllOnConflictUpdate(
                     db.c(), {{.giorno = 1, .pranzoCent = 250}, {.giorno = 9, .pranzoCent = 300}}),
                 DbError);
    // Day 1 was valid by itself, but it was undone together with day 9, which the table refuses.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM coperto_settimana").toInt(), 0);
    EXPECT_TRUE(db.reported.isEmpty());
    // The failed batch must also close its transaction; otherwise later writes on this connection
    // would run inside one that nobody commits.
    EXPECT_EQ(db.c().transactionDepth(), 0);
}

// The statements that typed writes send, as SQLite receives them.
TEST(TypedWrites, StatementTexts) {
    SchemaDb db;
    db.c().executeScript(
        "INSERT INTO categorie (id, descrizione) VALUES (1, 'Primi');"
        "INSERT INTO codici_iva (id, aliquota_bp, descrizione, reparto_rt) VALUES (1, 1000, '10', "
        "2);"
        "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, iva_id) VALUES (1, 'p', 1, "
        "'Carbonara', 1);");
    // Filled by the trace callback through a plain pointer, so it has to stay alive and in place
    // for as long as the trace is on.
    QStringList sent;
    // SQLite calls this at the start of each statement with the text as prepared, so bound values
    // still appear as question marks.
    sqlite3_trace_v2(
        db.handle, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void*, void* x) {
            const QString sql = QString::fromUtf8(static_cast<const char*>(x));
            // For statements run by a trigger, SQLite passes a comment starting with two dashes
            // instead of the text; these are left out.
            if (!sql.startsWith("--")) static_cast<QStringList*>(ctx)->append(sql);
            return 0;
        },
        &sent);
    const Comande& c = db.s.comande();
    struct Case {
        const char* name;
        std::function<void()> write;
        QStringList expected;
    };
    // The cases run in order on one database, and their rows stay. An empty expected list means
    // that nothing reached SQLite: the record without a uuid is refused before a statement is
    // sent.
    const QList<Case> cases = {
        {"insert of the given columns only",
         [&] { c.insert(db.c(), ComandeCompanion::insert("u", {.nota = std::nullopt})); },
         {"INSERT INTO \"comande\" (\"uuid\", \"nota\") VALUES (?, ?)"}},
        {"insert of nothing",
         [&] { db.s.copertoSettimana().insert(db.c(), {}); },
         {"INSERT INTO \"coperto_settimana\" DEFAULT VALUES"}},
        {"upsert on the key",
         [&] {
             // The values are bound twice, once for the insert and once for the update, which
             // makes four markers for two columns.
             db.s.impostazioni().insertOnConflictUpdate(db.c(), {.chiave = "k", .valore = "v"});
         },
         {"INSERT INTO \"impostazioni\" (\"chiave\", \"valore\") VALUES (?, ?) "
          "ON CONFLICT(\"chiave\") DO UPDATE SET \"chiave\" = ?, \"valore\" = ?"}},
        {"upsert on a composite key, with the hidden row number",
         [&] {
             // Both key columns form the conflict target, and the row number is written like any
             // other column, so 77 can be read back at the end.
             db.s.prodottiAllergeni().insertOnConflictUpdate(
                 db.c(), ProdottiAllergeniCompanion::insert(1, 7, {.rowid = 77}));
         },
         {"INSERT INTO \"prodotti_allergeni\" (\"prodotto_id\", \"allergene_id\", \"rowid\") "
          "VALUES (?, ?, ?) ON CONFLICT(\"prodotto_id\", \"allergene_id\") DO UPDATE SET "
          "\"prodotto_id\" = ?, \"allergene_id\" = ?, \"rowid\" = ?"}},
        {"update of the given columns",
         [&] { c.updateWhere(db.c(), {.nota = std::nullopt}, c.id.equals(1)); },
         {"UPDATE \"comande\" SET \"nota\" = ? WHERE \"comande\".\"id\" = ?"}},
        {"update of nothing", [&] { c.updateWhere(db.c(), {}, c.id.equals(1)); }, {}},
        {"refused by the integrity check",
         [&] { EXPECT_THROW(c.insert(db.c(), {.coperti = 1}), IntegrityError); },
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sent.clear();
        k.write();
        // The whole list is compared, so an extra statement, such as a BEGIN around a single
        // write, would fail the case too.
        EXPECT_EQ(sent, k.expected);
    }
    // Turned off before the next select, which would otherwise be recorded too. The list is also
    // destroyed before the connection, which must not keep a pointer to it.
    sqlite3_trace_v2(db.handle, 0, nullptr, nullptr);
    EXPECT_EQ(db.scalar("SELECT rowid FROM prodotti_allergeni").toLongLong(), 77);
}

// Reports come from the typed statements and not from SQLite, so changes made by SQL text go
// unseen although the rows do change.
TEST(TypedWrites, SqlTextReportsNothing) {
    Fixture db;
    db.c().execute("UPDATE comande SET nota = 'x'");
    db.c().execute("DELETE FROM comande WHERE id = 4");
    EXPECT_TRUE(db.reported.isEmpty());
}

// Through the database object: reports are delivered after the outermost
// commit, and a rolled-back transaction delivers none.
TEST(TypedWrites, OnTheWorkerInsideTransactions) {
    test::TempDb t;
    TavolexDb& db = *t.db;
    // The new key passes through three layers: the transaction returns what its callable returns,
    // the job returns that, and await hands it to the test.
    const qint64 id = test::await(db.run([&db](Conn& conn) {
        return conn.transaction([&] {
            // The key of the new room is needed at once as the parent of the table inserted next.
            const qint64 sala =
                db.sale().insert(conn, SaleCompanion::insert("Terrazza", {.ordine = 9}));
            return db.tavoli().insert(conn,
                                      TavoliCompanion{.salaId = sala, .descrizione = "T-terrazza"});
        });
    }));
    const Tavolo tavolo = test::await(db.run([&db, id](Conn& conn) {
        return db.tavoli().select().where(db.tavoli().id.equals(id)).getSingle(conn);
    }));
    EXPECT_EQ(tavolo.descrizione, "T-terrazza");
    EXPECT_EQ(tavolo.forma, 0);
    EXPECT_EQ(tavolo.posX, 0.0);
    EXPECT_EQ(tavolo.attivo, 1);
    // The room is valid, but the table names a room that does not exist. The error leaves the
    // transaction, which takes the room back as well.
    auto failing = db.run([&db](Conn& conn) {
        conn.transaction([&] {
            db.sale().insert(conn, SaleCompanion::insert("Annullata"));
            db.tavoli().insert(conn, TavoliCompanion{.salaId = 999999, .descrizione = "X"});
        });
    });
    // The exception raised inside the job comes out here, at the wait for its result.
    EXPECT_THROW(test::await(failing), DbError);
    EXPECT_EQ(test::await(db.run([&db](Conn& conn) {
                  return db.sale()
                      .select()
                      .where(db.sale().descrizione.equals("Annullata"))
                      .get(conn)
                      .size();
              })),
              0);
}

// A typed delete of an item, through the database object's own rules, wakes
// the watchers of the tables its delete rules reach; SQL text wakes none.
TEST(TypedWrites, DeleteOfAnItemWakesTheTablesOfItsCascades) {
    test::TempDb t;
    TavolexDb& db = *t.db;
    QObject owner;
    // The callbacks append the name of the table they watch. Each has its own copy of the name,
    // because the loop variable is gone by the time it is called.
    QStringList woken;
    for (const QString table :
         {"prodotti_allergeni", "prodotti_scelte", "vini", "movimenti_magazzino", "comanda_righe"})
        db.watchTables(&owner, {table}, [&woken, table] { woken << table; });
    // Waits for an empty job queued behind the earlier work, then lets Qt deliver the pending
    // events on this thread. Without it, a check that nobody was woken could pass simply because
    // the notification had not arrived yet.
    auto settle = [&db] {
        test::await(db.run([](Conn&) {}));
        QCoreApplication::processEvents();
    };
    settle();
    // An item needs a category and a VAT code, and any will do. The limit of 1 is required because
    // getSingle throws on several rows.
    const qint64 item = test::await(db.run([&db](Conn& c) {
        return db.prodotti().insert(
            c, ProdottiCompanion::insert(
                   "u-watch", db.categorie().select().limit(1).getSingle(c).id, "Da cancellare",
                   db.codiciIva().select().limit(1).getSingle(c).id));
    }));
    settle();
    // Forgets whatever the insert woke, so that the following checks see only the deletes.
    woken.clear();
    // Written as SQL text on a watched table, so its watcher must stay silent.
    test::await(db.run([item](Conn& c) {
        c.execute("DELETE FROM movimenti_magazzino WHERE prodotto_id = ?", {item});
    }));
    settle();
    EXPECT_TRUE(woken.isEmpty());
    EXPECT_EQ(test::await(db.run([&db, item](Conn& c) {
                  return db.prodotti().deleteWhere(c, db.prodotti().id.equals(item));
              })),
              1);
    settle();
    // The order in which watchers are called is not part of the check, so the names are sorted
    // before comparing.
    woken.sort();
    // The test added no cards, choices or allergens for this item, so the waking follows the
    // delete rules and not the rows found. Order lines are watched too but are not among the
    // tables reached.
    EXPECT_EQ(woken, (QStringList{"movimenti_magazzino", "prodotti_allergeni", "prodotti_scelte",
                                  "vini"}));
}
