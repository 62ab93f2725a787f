/*
 * Exercises a TavolexDb against real SQLite files in a temporary folder: how it is opened, its
 * transactions, statement parameters, VACUUM INTO and closing. Work goes in as a job passed to
 * run(), which returns a future, and await() gives the job's result or rethrows its exception. The
 * first job is what triggers the opening, so files are prepared after TempDb is built and before
 * run() is called. Probe supplies the opening rules and counts their calls, while storedVersion()
 * and readAll() look at the file without going through the database object under test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <atomic>

#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::TempDb;

namespace {

// Records what the opening asked of the rules.
struct Probe {
    // Atomic because jobs may be posted from several threads at once, and the tests read the
    // counters from their own thread.
    std::atomic<int> creations{0};
    std::atomic<int> upgrades{0};
    std::atomic<int> beforeOpens{0};
    // Stays at -1 until the upgrade rule runs. It is a plain int, so read it only after awaiting a
    // job that went through the opening.
    int upgradeFrom = -1;
    int upgradeTo = -1;
    // Makes the creation rule throw after its CREATE TABLE has run, so that there is work to undo.
    bool failCreation = false;

    // The lambdas capture this, so the Probe must stay alive and in place for as long as the rules
    // can still be called.
    OpeningRules rules() {
        return OpeningRules{[this](Conn& c) {
                                ++creations;
                                c.execute("CREATE TABLE t (x INTEGER)");
                                if (failCreation) throw DbError("creazione fallita");
                            },
                            [this](Conn&, int from, int to) {
                                ++upgrades;
                                upgradeFrom = from;
                                upgradeTo = to;
                            },
                            [this](Conn& c) {
                                ++beforeOpens;
                                c.execute("PRAGMA foreign_keys = ON");
                            }};
    }
};

// Reads user_version over a separate read-only connection, so it reports what is committed in the
// file. A database whose version was never set gives 0. The -1 means no row came back, for example
// because the file is missing, as a read-only open does not create it.
int storedVersion(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    int version = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

// Builds a file that looks as if an earlier run had left it at the given version. The connection
// is closed before returning, so the database under test finds a finished file.
void writeFileAtVersion(const QString& path, int version) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE vecchia (x INTEGER);", nullptr, nullptr, nullptr);
    sqlite3_exec(db, QByteArray("PRAGMA user_version = ").append(QByteArray::number(version)),
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(DatabaseOpening, MissingFolderAndFileAreCreatedThenVersionNine) {
    Probe probe;
    TempDb t(probe.rules());
    // Building the TempDb must not touch the disk. The folder appears only when the job below
    // forces the opening.
    ASSERT_FALSE(QDir(t.documents()).exists());
    EXPECT_EQ(await(t.db->run([](Conn& c) { return c.userVersion(); })), 9);
    EXPECT_TRUE(QFile::exists(t.path()));
    EXPECT_EQ(probe.creations, 1);
    EXPECT_EQ(probe.upgrades, 0);
    EXPECT_EQ(probe.beforeOpens, 1);
    EXPECT_EQ(t.db->filePath(), t.path());
    EXPECT_EQ(storedVersion(t.path()), 9);
}

TEST(DatabaseOpening, VersionNineRunsOnlyTheBeforeOpenRuleAndLeavesTheFileAlone) {
    Probe probe;
    TempDb t(probe.rules());
    writeFileAtVersion(t.path(), 9);
    // Taken before the first job, since that is what opens the file. Comparing whole contents also
    // catches a rewrite that leaves the same tables and version behind.
    const QByteArray before = readAll(t.path());
    await(t.db->run([](Conn& c) { c.select("SELECT 1"); }));
    EXPECT_EQ(probe.creations, 0);
    EXPECT_EQ(probe.upgrades, 0);
    EXPECT_EQ(probe.beforeOpens, 1);
    EXPECT_EQ(readAll(t.path()), before);
}

TEST(DatabaseOpening, OlderAndNewerVersionsGoToTheUpgradeRule) {
    // 12 is above the current version 9 and still takes the upgrade path: the rule is called with
    // from 12 and to 9, and the file ends up at 9.
    for (int stored : {1, 5, 8, 12}) {
        SCOPED_TRACE(stored);
        Probe probe;
        TempDb t(probe.rules());
        writeFileAtVersion(t.path(), stored);
        // An empty job is enough to force the opening.
        await(t.db->run([](Conn&) {}));
        EXPECT_EQ(probe.creations, 0);
        EXPECT_EQ(probe.upgrades, 1);
        EXPECT_EQ(probe.upgradeFrom, stored);
        EXPECT_EQ(probe.upgradeTo, 9);
        EXPECT_EQ(storedVersion(t.path()), 9);
    }
}

// The creation rule creates table t and then throws. A stored version of 0 afterwards shows that
// version 9 was not written, and the later jobs must get the same error without the rule running
// again.
TEST(DatabaseOpening, FailedCreationLeavesTheFileAsItWasAndIsRemembered) {
    Probe probe;
    probe.failCreation = true;
    TempDb t(probe.rules());
    auto first = t.db->run([](Conn&) { return 1; });
    EXPECT_THROW(await(first), DbError);
    // Repeated jobs must fail with the first error's message, while the creation count checked
    // below stays at 1.
    for (int i = 0; i < 3; ++i) {
        try {
            await(t.db->run([](Conn&) { return 1; }));
            FAIL() << "a job after a failed opening must fail";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), "creazione fallita");
        }
    }
    EXPECT_EQ(probe.creations, 1);
    EXPECT_EQ(probe.beforeOpens, 0);
    EXPECT_EQ(storedVersion(t.path()), 0);

    // The next process opens the same file from scratch and succeeds.
    t.db.reset();
    Probe second;
    // Points at the same folder, so it meets the file left by the failed attempt. Its creation
    // rule runs a plain CREATE TABLE t, which would fail if the first attempt's table had
    // survived.
    t.db = std::make_unique<TavolexDb>(
        DbConnection{DbLocation::inFolder(t.documents(), QDir::tempPath())}, second.rules());
    EXPECT_EQ(await(t.db->run([](Conn& c) { return c.select("SELECT * FROM t").size(); })), 0);
    EXPECT_EQ(second.creations, 1);
    EXPECT_EQ(storedVersion(t.path()), 9);
}

TEST(DatabaseOpening, ANonDatabaseFileFailsAndIsNotTouched) {
    Probe probe;
    TempDb t(probe.rules());
    QDir().mkpath(t.documents());
    QFile f(t.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is 26 bytes in UTF-8, so 200 copies make 5200 bytes, well past SQLite's 100-byte
    // header. Content is needed because SQLite accepts a zero-length file as a new, empty
    // database.
    const QByteArray junk = QByteArray("questo non è un database ").repeated(200);
    f.write(junk);
    f.close();
    EXPECT_THROW(await(t.db->run([](Conn&) {})), DbError);
    EXPECT_EQ(readAll(t.path()), junk);
    // The counters only go up, so a sum of 0 means that none of the three rules ran.
    EXPECT_EQ(probe.creations + probe.upgrades + probe.beforeOpens, 0);
}

TEST(DatabaseOpening, UnobtainableDocumentsFolderFails) {
    Probe probe;
    TavolexDb db(
        DbConnection{DbLocation{[] { return QString(); }, [] { return QDir::tempPath(); }}},
        probe.rules());
    EXPECT_THROW(await(db.run([](Conn&) {})), DbError);
    // A second job must fail too, not just the one that triggered the opening.
    EXPECT_THROW(await(db.run([](Conn&) {})), DbError);
    EXPECT_EQ(probe.creations, 0);
}

TEST(DatabaseOpening, ConcurrentFirstJobsShareOneOpening) {
    Probe probe;
    TempDb t(probe.rules());
    QList<QFuture<int>> futures;
    QList<QFuture<void>> posters;
    // Guards futures, which the posting threads append to concurrently. It is taken only after
    // run() has returned, so the calls to run() can still overlap.
    std::mutex m;
    for (int i = 0; i < 8; ++i) {
        posters << QtConcurrent::run([&, i] {
            auto f = t.db->run([i](Conn& c) { return c.userVersion() + i * 0; });
            std::lock_guard lock(m);
            futures << f;
        });
    }
    // Wait for the posters first: until they finish, futures may still grow and must not be
    // iterated.
    for (auto& p : posters) p.waitForFinished();
    for (auto& f : futures) EXPECT_EQ(await(f), 9);
    EXPECT_EQ(probe.creations, 1);
    EXPECT_EQ(probe.beforeOpens, 1);
}

TEST(DatabaseOpening, ForeignKeysAreOnAndTheTemporaryFolderIsSet) {
    TempDb t;
    EXPECT_EQ(await(t.db->run([](Conn& c) {
                  return c.select("PRAGMA foreign_keys").first().value("foreign_keys").toInt();
              })),
              1);
    // This is SQLite's process-wide variable. The test stops here if it is null, since there would
    // be no path to compare.
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    EXPECT_EQ(QString::fromUtf8(sqlite3_temp_directory),
              QDir::toNativeSeparators(QDir::tempPath()));
}

TEST(DatabaseTransactions, NestedRollbackUndoesOnlyTheInnerPart) {
    TempDb t;
    auto rows = await(t.db->run([](Conn& c) {
        c.execute("CREATE TABLE n (x INTEGER)");
        c.transaction([&] {
            c.execute("INSERT INTO n VALUES (1)");
            // The exception is caught inside the outer body, so the outer transaction carries on.
            // Only the insert of 2 is undone; 1 and the later 3 are committed.
            try {
                c.transaction([&] {
                    EXPECT_EQ(c.transactionDepth(), 2);
                    c.execute("INSERT INTO n VALUES (2)");
                    throw Rifiuto("no");
                });
            } catch (const Rifiuto&) {
            }
            c.transaction([&] { c.execute("INSERT INTO n VALUES (3)"); });
        });
        EXPECT_EQ(c.transactionDepth(), 0);
        return c.select("SELECT x FROM n ORDER BY x");
    }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("x").toLongLong(), 1);
    EXPECT_EQ(rows[1].value("x").toLongLong(), 3);
}

TEST(DatabaseTransactions, AThrowingBodyRollsBackAndReachesTheCaller) {
    TempDb t;
    await(t.db->run([](Conn& c) { c.execute("CREATE TABLE n (x INTEGER)"); }));
    auto failing = t.db->run([](Conn& c) {
        c.transaction([&] {
            c.execute("INSERT INTO n VALUES (1)");
            // This inner transaction completes normally, yet its row must vanish as well when the
            // outer one rolls back. The count below is therefore 0, not 1.
            c.transaction([&] { c.execute("INSERT INTO n VALUES (2)"); });
            throw Rifiuto("Il tavolo è già occupato.");
        });
    });
    try {
        await(failing);
        FAIL();
    } catch (const Rifiuto& r) {
        EXPECT_EQ(r.messaggio(), "Il tavolo è già occupato.");
    }
    EXPECT_EQ(await(t.db->run([](Conn& c) { return c.select("SELECT * FROM n").size(); })), 0);
    // The connection is usable again: no transaction was left open.
    await(
        t.db->run([](Conn& c) { c.transaction([&] { c.execute("INSERT INTO n VALUES (9)"); }); }));
}

// A job's reads share one read transaction; every other statement runs as it
// would without it, and no job leaves a transaction open.
TEST(DatabaseTransactions, AJobsReadsShareOneReadTransaction) {
    TempDb t;
    const QString copy = t.dir.filePath("copia.sqlite");
    // sqlite3_get_autocommit() returns zero while a transaction is open, hence the negation.
    auto inTransaction = [](Conn& c) { return !sqlite3_get_autocommit(c.handle()); };
    // What another connection sees of the file while the job runs.
    auto countFromOutside = [&t] {
        // A second connection sees only committed rows, so the count tells whether the job's write
        // has already been committed. A result of -1 means the query gave no row, which keeps a
        // failure apart from an empty table.
        sqlite3* other = nullptr;
        sqlite3_open_v2(t.path().toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM n", -1, &s, nullptr);
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        sqlite3_close_v2(other);
        return n;
    };
    await(t.db->run([&](Conn& c) {
        EXPECT_FALSE(inTransaction(c));
        c.execute("CREATE TABLE n (x INTEGER)");
        c.select("SELECT * FROM n");
        EXPECT_TRUE(inTransaction(c));
        // A write outside a transaction of the job's own commits at once.
        c.execute("INSERT INTO n VALUES (1)");
        // The select above had opened the read transaction, so the insert must have ended it
        // rather than joined it.
        EXPECT_FALSE(inTransaction(c));
        EXPECT_EQ(countFromOutside(), 1);
        c.select("SELECT * FROM n");
        // The job's own transaction must start and commit although the select before it left a
        // read transaction open.
        c.transaction([&] { c.execute("INSERT INTO n VALUES (2)"); });
        EXPECT_EQ(countFromOutside(), 2);
        // Pragmas that do nothing inside a transaction, and VACUUM, still work.
        c.select("SELECT * FROM n");
        c.execute("PRAGMA foreign_keys = OFF");
        EXPECT_EQ(c.select("PRAGMA foreign_keys").first().value("foreign_keys").toInt(), 0);
        c.execute("PRAGMA foreign_keys = ON");
        c.vacuumInto(copy);
        // Ends the job with a read as its last statement. The next job checks that the transaction
        // did not outlive this one.
        c.select("SELECT * FROM n");
    }));
    EXPECT_FALSE(await(t.db->run(inTransaction)));

    // A job that throws while reading leaves nothing open either.
    auto failing = t.db->run([](Conn& c) {
        c.select("SELECT * FROM n");
        throw Rifiuto("no");
    });
    EXPECT_THROW(await(failing), Rifiuto);
    EXPECT_FALSE(await(t.db->run(inTransaction)));
    await(
        t.db->run([](Conn& c) { c.transaction([&] { c.execute("INSERT INTO n VALUES (3)"); }); }));
    EXPECT_EQ(countFromOutside(), 3);
    EXPECT_EQ(storedVersion(copy), 9);
}

TEST(DatabaseSqlText, ParametersAreBoundAndValuesKeepTheirTypes) {
    TempDb t;
    auto row = await(t.db->run([](Conn& c) {
        c.execute("CREATE TABLE v (i INTEGER, r REAL, s TEXT, n TEXT)");
        // The text would end the statement and drop the table if it were pasted into the SQL.
        // Bound, it is stored as it is and found again by the same value in the select.
        c.execute("INSERT INTO v VALUES (?, ?, ?, ?)",
                  {qint64(7), 2.5, QString("x'); DROP TABLE v; --"), QVariant()});
        return c.select("SELECT * FROM v WHERE s = ?", {QString("x'); DROP TABLE v; --")}).value(0);
    }));
    EXPECT_EQ(row.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(row.value("r").toDouble(), 2.5);
    EXPECT_EQ(row.value("s").toString(), "x'); DROP TABLE v; --");
    EXPECT_TRUE(isSqlNull(row.value("n")));
}

TEST(DatabaseSqlText, VacuumIntoCopiesOutsideATransactionOnly) {
    TempDb t;
    const QString copy = t.dir.filePath("copia.sqlite");
    await(t.db->run([&](Conn& c) {
        c.execute("CREATE TABLE k (x INTEGER)");
        EXPECT_THROW(c.transaction([&] { c.vacuumInto(copy); }), DbError);
        // The same target path works right after the refused attempt. VACUUM INTO rejects a
        // non-empty target, so the failure must have left no such file.
        c.vacuumInto(copy);
    }));
    EXPECT_EQ(storedVersion(copy), 9);
}

TEST(DatabaseClose, JobsAfterCloseFail) {
    TempDb t;
    await(t.db->run([](Conn&) {}));
    // Awaited, so the job below is posted after closing has finished, not while it is under way.
    await(t.db->close());
    EXPECT_THROW(await(t.db->run([](Conn&) {})), DbError);
}
