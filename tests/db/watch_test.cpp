#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "db/database_g.h"
#include "support/pump.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::pumpUntil;
using tavolex::test::settle;
using tavolex::test::TempDb;

namespace {

qint64 countOf(Conn& c) {
    return c.select("SELECT COUNT(*) AS n FROM t").first().value("n").toLongLong();
}

struct WatchFixture : ::testing::Test {
    TempDb t;
    QObject owner;
    QList<qint64> seen;

    void SetUp() override {
        await(t.db->run([](Conn& c) {
            c.execute("CREATE TABLE t (x INTEGER)");
            c.execute("CREATE TABLE u (x INTEGER)");
        }));
        t.db->watch<qint64>(&owner, {"t"}, countOf, [this](const qint64& n) { seen << n; });
        ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    }

    // A write made as a typed statement would report it.
    void typedInsert(const QString& table) {
        await(t.db->run([table](Conn& c) {
            c.execute(QString("INSERT INTO %1 VALUES (1)").arg(table));
            c.reportWrite(table, WriteKind::Insert);
        }));
    }
};

}  // namespace

TEST_F(WatchFixture, EmitsAtOnceAndAfterEachCommittedWrite) {
    EXPECT_EQ(seen, QList<qint64>{0});
    typedInsert("t");
    typedInsert("t");
    settle(*t.db);
    EXPECT_EQ(seen, (QList<qint64>{0, 1, 2}));
}

TEST_F(WatchFixture, WritesToOtherTablesAndSqlTextWakeNothing) {
    typedInsert("u");
    await(t.db->run([](Conn& c) { c.execute("INSERT INTO t VALUES (5)"); }));
    settle(*t.db);
    EXPECT_EQ(seen, QList<qint64>{0});
}

TEST_F(WatchFixture, DeliversOnceAfterTheOutermostCommitOnly) {
    await(t.db->run([](Conn& c) {
        c.transaction([&] {
            c.execute("INSERT INTO t VALUES (1)");
            c.reportWrite("t", WriteKind::Insert);
            c.transaction([&] {
                c.execute("INSERT INTO t VALUES (2)");
                c.reportWrite("t", WriteKind::Insert);
            });
        });
    }));
    settle(*t.db);
    EXPECT_EQ(seen, (QList<qint64>{0, 2}));
}

TEST_F(WatchFixture, RollbackDeliversNothingAndASavepointRollbackDropsItsWrites) {
    auto failed = t.db->run([](Conn& c) {
        c.transaction([&] {
            c.execute("INSERT INTO t VALUES (1)");
            c.reportWrite("t", WriteKind::Insert);
            throw Rifiuto("annullata");
        });
    });
    EXPECT_THROW(await(failed), Rifiuto);
    // Only the inner part wrote `t`, and it was rolled back: `u` alone is delivered.
    await(t.db->run([](Conn& c) {
        c.transaction([&] {
            c.execute("INSERT INTO u VALUES (1)");
            c.reportWrite("u", WriteKind::Insert);
            try {
                c.transaction([&] {
                    c.execute("INSERT INTO t VALUES (1)");
                    c.reportWrite("t", WriteKind::Insert);
                    throw Rifiuto("no");
                });
            } catch (const Rifiuto&) {
            }
        });
    }));
    settle(*t.db);
    EXPECT_EQ(seen, QList<qint64>{0});
}

TEST_F(WatchFixture, NothingReachesAnOwnerThatIsGone) {
    auto* shortLived = new QObject;
    int calls = 0;
    t.db->watch<qint64>(shortLived, {"t"}, countOf, [&calls](const qint64&) { ++calls; });
    // Destroyed before its first result, which is already on its way.
    await(t.db->run([](Conn&) {}));
    delete shortLived;
    typedInsert("t");
    settle(*t.db);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(seen, (QList<qint64>{0, 1}));
}

TEST_F(WatchFixture, ResultsArriveOnTheOwnersThread) {
    QThread* where = nullptr;
    t.db->watch<qint64>(&owner, {"t"}, countOf,
                        [&where](const qint64&) { where = QThread::currentThread(); });
    ASSERT_TRUE(pumpUntil([&] { return where != nullptr; }));
    EXPECT_EQ(where, QThread::currentThread());
}

TEST_F(WatchFixture, TablesOnlyWatchFiresOnWritesNotAtOnce) {
    int fired = 0;
    t.db->watchTables(&owner, {"u"}, [&fired] { ++fired; });
    settle(*t.db);
    EXPECT_EQ(fired, 0);
    typedInsert("u");
    settle(*t.db);
    EXPECT_EQ(fired, 1);
}

TEST(WritePropagation, ClosureFollowsRulesTransitivelyAndKindlessMatchesAny) {
    const QList<PropagationRule> rules{
        {"a", WriteKind::Delete, "b", WriteKind::Delete},
        {"b", WriteKind::Delete, "c", WriteKind::Update},
        {"d", std::nullopt, "e", WriteKind::Insert},
    };
    EXPECT_EQ(tablesOf(propagateWrites({{"a", WriteKind::Delete}}, rules)),
              (QSet<QString>{"a", "b", "c"}));
    EXPECT_EQ(tablesOf(propagateWrites({{"a", WriteKind::Update}}, rules)), QSet<QString>{"a"});
    EXPECT_EQ(tablesOf(propagateWrites({{"d", WriteKind::Update}}, rules)),
              (QSet<QString>{"d", "e"}));
    EXPECT_EQ(tablesOf(propagateWrites({{"a", std::nullopt}}, rules)),
              (QSet<QString>{"a", "b", "c"}));
}

TEST(WritePropagation, TheSchemasRulesReachCascadesAndTriggers) {
    using K = WriteKind;
    struct Case {
        TableWrite write;
        QSet<QString> touched;
    };
    const QList<Case> cases{
        {{"prodotti", K::Delete},
         {"prodotti", "prodotti_allergeni", "prodotti_scelte", "vini", "movimenti_magazzino"}},
        {{"comande", K::Delete}, {"comande", "comanda_righe", "documento_righe"}},
        {{"scelte", K::Delete}, {"scelte", "scelte_opzioni", "prodotti_scelte", "comanda_righe"}},
        {{"documenti", K::Delete}, {"documenti", "documento_righe", "documento_pagamenti"}},
        {{"documenti", K::Update}, {"documenti", "movimenti_magazzino"}},
        {{"documenti", K::Insert}, {"documenti"}},
        {{"prodotti", K::Update}, {"prodotti"}},
        {{"comanda_righe", K::Delete}, {"comanda_righe", "documento_righe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write.table.toStdString());
        EXPECT_EQ(tablesOf(propagateWrites({c.write}, TavolexDbSchema::propagationRules())),
                  c.touched);
    }
    // A delete of an order counts as an update of the document rows it clears.
    EXPECT_TRUE(propagateWrites({{"comande", K::Delete}}, TavolexDbSchema::propagationRules())
                    .contains(TableWrite{"documento_righe", K::Update}));
}

TEST(WatchTyped, AJoinedSelectIsWatchedOnEveryTableItReads) {
    TempDb t;
    QObject owner;
    QList<int> sizes;
    TavolexDb& db = *t.db;
    auto query = [&db](Conn& c) {
        const Comande& co = db.comande();
        const Tavoli& ta = db.tavoli();
        return static_cast<int>(
            co.select().join(ta, ta.id.equalsColumn(co.tavoloId)).getJoined(c).size());
    };
    QSet<QString> tables;
    {
        const Comande& co = db.comande();
        const Tavoli& ta = db.tavoli();
        tables = co.select().join(ta, ta.id.equalsColumn(co.tavoloId)).tablesRead();
    }
    EXPECT_EQ(tables, (QSet<QString>{"comande", "tavoli"}));
    db.watch<int>(&owner, tables, query, [&sizes](const int& n) { sizes << n; });
    ASSERT_TRUE(pumpUntil([&] { return sizes.size() == 1; }));
    await(db.run([&db](Conn& c) {
        db.comande().insert(c, ComandeCompanion::insert("u-1", {.tavoloId = 1, .coperti = 2}));
    }));
    // A write on the joined table alone wakes it too.
    await(db.run([&db](Conn& c) {
        const Tavoli& ta = db.tavoli();
        ta.updateWhere(c, TavoliCompanion{.descrizione = QString("Tavolo Uno")}, ta.id.equals(1));
    }));
    settle(db);
    EXPECT_EQ(sizes, (QList<int>{0, 1, 1}));
}

// Whatever a watched query throws reaches its owner as what it is, and the
// worker goes on: a refusal stays a refusal, a database failure keeps its
// codes, anything else is still reported.
TEST_F(WatchFixture, WhatAQueryThrowsReachesTheOwnerAndTheWorkerGoesOn) {
    struct Caso {
        const char* nome;
        std::function<qint64(Conn&)> query;
        bool perUtente;
        bool database;
        QString testo;
    };
    const QList<Caso> casi = {
        {"a refusal", [](Conn&) -> qint64 { throw Rifiuto("Conto già chiuso."); }, true, false,
         "Conto già chiuso."},
        {"a database failure",
         [](Conn& c) -> qint64 {
             c.select("SELECT * FROM tabella_che_non_esiste");
             return 0;
         },
         false, true, "no such table: tabella_che_non_esiste"},
        {"not a standard exception", [](Conn&) -> qint64 { throw 42; }, false, false,
         "unknown failure"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        QList<Errore> errori;
        t.db->watch<qint64>(
            &owner, {"t"}, k.query, [](const qint64&) {},
            [&errori](const Errore& e) { errori << e; });
        ASSERT_TRUE(pumpUntil([&] { return !errori.isEmpty(); }));
        EXPECT_EQ(errori.first().perUtente(), k.perUtente);
        EXPECT_EQ(errori.first().database(), k.database);
        EXPECT_EQ(errori.first().testo(), k.testo);
        if (k.perUtente) {
            EXPECT_THROW(errori.first().rilancia(), Rifiuto);
        }
        // The worker still runs jobs and the other watch still follows writes.
        typedInsert("t");
        settle(*t.db);
        EXPECT_EQ(seen.last(), await(t.db->run(countOf)));
    }
}

// A caller tells a unique key, a missing parent and a busy file apart by code.
TEST(DbErrorCodes, ConstraintsCarryTheirCodes) {
    TempDb t;
    auto errore = [&t](const QString& sql) {
        try {
            await(t.db->run([sql](Conn& c) { c.execute(sql); }));
        } catch (const DbError& e) {
            return e;
        }
        return DbError("nessun errore");
    };
    await(t.db->run([](Conn& c) {
        c.execute("CREATE TABLE p (id INTEGER PRIMARY KEY, nome TEXT UNIQUE)");
        c.execute("CREATE TABLE f (p_id INTEGER REFERENCES p(id))");
        c.execute("INSERT INTO p VALUES (1, 'a')");
    }));
    const DbError unico = errore("INSERT INTO p VALUES (2, 'a')");
    EXPECT_TRUE(unico.vincoloUnico());
    EXPECT_FALSE(unico.vincoloChiaveEsterna());
    EXPECT_EQ(unico.codice(), 19);  // SQLITE_CONSTRAINT
    const DbError chiave = errore("INSERT INTO p VALUES (1, 'b')");
    EXPECT_TRUE(chiave.vincoloUnico());
    const DbError padre = errore("INSERT INTO f VALUES (7)");
    EXPECT_TRUE(padre.vincoloChiaveEsterna());
    EXPECT_FALSE(padre.vincoloUnico());
    const DbError sintassi = errore("SELEC 1");
    EXPECT_EQ(sintassi.codice(), 1);  // SQLITE_ERROR
    EXPECT_FALSE(sintassi.occupato() || sintassi.discoPieno() || sintassi.vincoloUnico());
}

// Reading rows while the callback prepares enough new statements to fill the
// statement cache: the statement being stepped survives the eviction.
TEST(StatementCache, AFullCacheKeepsTheStatementBeingStepped) {
    TempDb t;
    const QList<qint64> letti = await(t.db->run([](Conn& c) {
        c.execute("CREATE TABLE n (x INTEGER)");
        for (int i = 0; i < 5; ++i) c.execute("INSERT INTO n VALUES (?)", {i});
        QList<qint64> out;
        int altre = 0;
        c.forEachRow("SELECT x FROM n ORDER BY x", {}, [&](const SqlRow& row) {
            out << row.value("x").toLongLong();
            for (int i = 0; i < 300; ++i) c.select(QString("SELECT %1 AS k").arg(++altre));
        });
        return out;
    }));
    EXPECT_EQ(letti, (QList<qint64>{0, 1, 2, 3, 4}));
}
