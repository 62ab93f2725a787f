// The typed layer with its worker hop against the same statement done with the
// raw SQLite C API on one thread.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench_support.h"
#include "db/database_g.h"

using namespace tavolex;
using tavolex::bench::await;
using tavolex::bench::BenchDb;

namespace {

// The raw side: the same file, opened directly, statements prepared once.
struct RawDb {
    BenchDb made;
    sqlite3* db = nullptr;
    RawDb() {
        // The typed side closes its database before the raw handle opens the same file, so the raw
        // figures are taken without the worker's connection on it.
        await(made.db->close());
        sqlite3_open_v2(made.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // SQLite keeps this setting per connection, so the new handle has to turn it on itself, or
        // its writes would do without the foreign key checks.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(db); }
    // The caller owns the statement and finalizes it before the RawDb goes away: sqlite3_close_v2
    // keeps a connection alive for as long as one of its statements is left.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
};

void BM_RawSelectByKey(benchmark::State& state) {
    RawDb raw;
    sqlite3_stmt* s = raw.prepare(
        "SELECT id, uuid, categoria_id, descrizione, descrizione_breve, prezzo_cent, iva_id, "
        "preferito, ordine, colore_argb, attivo, creato_il, aggiornato_il, ingredienti "
        "FROM prodotti WHERE id = ?");
    qint64 key = 1;
    for (auto _ : state) {
        sqlite3_bind_int64(s, 1, key);
        if (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
        }
        // SQLite refuses to bind on a statement that was stepped and not reset, so this must come
        // before the next iteration's bind.
        sqlite3_reset(s);
        // Walks the ids 1 to 26 and starts over (26 % 26 + 1 = 1), in step with the typed
        // variants, so that all three look up the same keys.
        key = key % 26 + 1;
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_RawSelectByKey);

void BM_TypedSelectByKey(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    qint64 key = 1;
    for (auto _ : state) {
        // The key is captured by value because the job runs on the worker, while the loop variable
        // belongs to this thread.
        auto p = await(db.run([&db, key](Conn& c) {
            const Prodotti& t = db.prodotti();
            return t.select().where(t.id.equals(key)).getSingle(c);
        }));
        benchmark::DoNotOptimize(p.descrizione);
        key = key % 26 + 1;
    }
}
BENCHMARK(BM_TypedSelectByKey);

// The same select without the hop: the layer's own cost on the worker.
void BM_TypedSelectByKeyOnWorker(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    // The whole timing loop sits inside one job, so the hop is paid once and outside the timed
    // span. The worker can use state here because this thread does nothing with it until await
    // returns.
    await(db.run([&db, &state](Conn& c) {
        const Prodotti& t = db.prodotti();
        qint64 key = 1;
        for (auto _ : state) {
            auto p = t.select().where(t.id.equals(key)).getSingle(c);
            benchmark::DoNotOptimize(p.descrizione);
            key = key % 26 + 1;
        }
    }));
}
BENCHMARK(BM_TypedSelectByKeyOnWorker);

// The hop alone: an empty job and its future.
void BM_WorkerHop(benchmark::State& state) {
    BenchDb b;
    // The job only returns a constant, which leaves the posting, the wake-ups and the future as
    // the cost.
    for (auto _ : state) benchmark::DoNotOptimize(await(b.db->run([](Conn&) { return 1; })));
}
BENCHMARK(BM_WorkerHop);

void BM_RawInsert(benchmark::State& state) {
    RawDb raw;
    sqlite3_stmt* s = raw.prepare(
        "INSERT INTO rt_log (comando, risposta, esito) VALUES (?, ?, ?)");
    for (auto _ : state) {
        // SQLITE_STATIC tells SQLite not to copy the text, which holds here because string
        // literals outlive the statement.
        sqlite3_bind_text(s, 1, "1000", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "OK", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "OK", -1, SQLITE_STATIC);
        // No transaction is open, so each step commits its own row and the commit is part of the
        // time.
        sqlite3_step(s);
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sqlite3_last_insert_rowid(raw.db));
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_RawInsert);

void BM_TypedInsert(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    for (auto _ : state) {
        // The same three values as in BM_RawInsert, with one job per row: the difference between
        // the two figures holds the hop as well as the layer.
        auto id = await(db.run([&db](Conn& c) {
            return db.rtLog().insert(
                c, RtLogCompanion::insert(QStringLiteral("1000"), QStringLiteral("OK"),
                                          {.risposta = QStringLiteral("OK")}));
        }));
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_TypedInsert);

// Raw equivalent of a re-emission: the write, then the query run again.
void BM_RawWriteAndRequery(benchmark::State& state) {
    RawDb raw;
    sqlite3_stmt* w = raw.prepare("UPDATE tavoli SET coperti = ? WHERE id = 1");
    sqlite3_stmt* q = raw.prepare("SELECT COUNT(*) FROM tavoli WHERE attivo = 1");
    qint64 n = 0;
    for (auto _ : state) {
        // The value runs 1 to 7, then 0 (8 % 8), so it differs from the one written just before.
        sqlite3_bind_int64(w, 1, ++n % 8);
        sqlite3_step(w);
        sqlite3_reset(w);
        sqlite3_step(q);
        benchmark::DoNotOptimize(sqlite3_column_int64(q, 0));
        // The count gives a single row: without the reset the next step would move past it instead
        // of running the query again.
        sqlite3_reset(q);
    }
    sqlite3_finalize(w);
    sqlite3_finalize(q);
}
BENCHMARK(BM_RawWriteAndRequery);

// A typed write and the watched query's new result delivered on this thread.
void BM_WatchReemission(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    QObject owner;
    int emissions = 0;
    // The watch is tied to the table name "tavoli", the table the loop below updates; a write
    // elsewhere would leave the loop waiting.
    db.watch<qint64>(
        &owner, {"tavoli"},
        [](Conn& c) {
            return c.select("SELECT COUNT(*) AS n FROM tavoli WHERE attivo = 1")
                .first()
                .value("n")
                .toLongLong();
        },
        [&emissions](const qint64&) { ++emissions; });
    while (emissions < 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    qint64 n = 0;
    for (auto _ : state) {
        const int before = emissions;
        const qint64 coperti = ++n % 8;
        // The update changes coperti, which the watched count does not look at, so the count stays
        // the same and the loop relies on the watch delivering after a write even when the result
        // is equal. The job's future is dropped: the emission is what ends the wait.
        db.run([&db, coperti](Conn& c) {
            const Tavoli& t = db.tavoli();
            t.updateWhere(c, TavoliCompanion{.coperti = coperti}, t.id.equals(1));
        });
        while (emissions == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}
BENCHMARK(BM_WatchReemission);

}  // namespace
