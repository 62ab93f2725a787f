// A multi-row typed read against the same statement read by hand with the raw
// SQLite C API into the same row records: the layer's cost per row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench_support.h"
#include "db/database_g.h"

using namespace tavolex;
using tavolex::bench::await;
using tavolex::bench::BenchDb;

namespace {

// Both the number of rows inserted and the factor for the items processed, so the per-row figures
// stay right when it changes.
constexpr int kRows = 1000;

// One order holding kRows rows, some fields NULL and some not.
void fillOrder(TavolexDb& db) {
    await(db.run([](Conn& c) {
        c.execute(
            QStringLiteral("INSERT INTO comande (id, uuid, stato, aperta_il) "
                           "VALUES (1, 'u', 'APERTA', '2031-01-01T12:00:00')"));
        // One transaction for all the rows; otherwise each insert would be a commit of its own and
        // the setup would be far slower.
        c.transaction([&] {
            // Even rows get a NULL note and odd ones a text: row 2 costs 20 cents and has no note,
            // row 3 costs 30 and has one. Both branches of the optional reads are thus taken.
            for (int i = 0; i < kRows; ++i)
                c.execute(QStringLiteral("INSERT INTO comanda_righe (comanda_id, descrizione, "
                                         "quantita, prezzo_cent, aliquota_bp, reparto_rt, nota) "
                                         "VALUES (1, ?, 1.5, ?, 1000, 1, ?)"),
                          {QStringLiteral("Voce %1").arg(i), i * 10,
                           i % 2 ? QVariant(QStringLiteral("senza sale")) : QVariant()});
        });
    }));
}

// sqlite3_column_int64 gives 0 for NULL, so the type has to be asked first to tell a missing value
// from a real zero.
std::optional<qint64> optInteger(sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(s, i);
}

// SQLite's buffer lasts only until the next step or reset, and fromUtf8 copies it out in time. A
// NULL column would come out as an empty string, so nullable columns go through optText.
QString text(sqlite3_stmt* s, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
}

std::optional<QString> optText(sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
    return text(s, i);
}

void BM_RawReadOrderRows(benchmark::State& state) {
    BenchDb b;
    fillOrder(*b.db);
    // The order is written through the typed layer, which is then closed so that the raw handle
    // reads the file without it.
    await(b.db->close());
    sqlite3* db = nullptr;
    sqlite3_open_v2(b.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, comanda_id, riga_padre_id, prodotto_id, descrizione, quantita, "
                       "prezzo_cent, aliquota_bp, reparto_rt, calice, giro, nota, omaggio, "
                       "stampata_il, uscita_il, marcia_il, prezzo_originale_cent, opzione_id, "
                       "creata_il FROM comanda_righe WHERE comanda_id = ?",
                       -1, &s, nullptr);
    for (auto _ : state) {
        // The list is built anew inside the timed span, since the typed select also hands back a
        // new list each time.
        QList<RigaComanda> rows;
        sqlite3_bind_int64(s, 1, 1);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The fields are filled by position: the indexes follow the SELECT above, and their
            // order follows the members of RigaComanda. Many neighbours are integers, so a column
            // added or moved in one place only could still compile and put values in the wrong
            // fields.
            rows.append(RigaComanda{
                sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), optInteger(s, 2),
                optInteger(s, 3), text(s, 4), sqlite3_column_double(s, 5),
                sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7), sqlite3_column_int64(s, 8),
                sqlite3_column_int64(s, 9), sqlite3_column_int64(s, 10), optText(s, 11),
                sqlite3_column_int64(s, 12), optText(s, 13), optText(s, 14), optText(s, 15),
                optInteger(s, 16), optInteger(s, 17), text(s, 18)});
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(rows.size());
    }
    // Counts rows rather than queries: 10 iterations stand for 10,000 items, which makes the rate
    // comparable per row.
    state.SetItemsProcessed(state.iterations() * kRows);
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_RawReadOrderRows);

// The typed select on the worker, without the hop.
void BM_TypedReadOrderRowsOnWorker(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    fillOrder(db);
    // The loop runs within a single job, so posting it and waiting for it stay outside the timed
    // span.
    await(db.run([&db, &state](Conn& c) {
        const ComandaRighe& t = db.comandaRighe();
        for (auto _ : state) {
            const QList<RigaComanda> rows = t.select().where(t.comandaId.equals(1)).get(c);
            benchmark::DoNotOptimize(rows.size());
        }
    }));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TypedReadOrderRowsOnWorker);

// The same through a job, as a repository reads.
void BM_TypedReadOrderRows(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    fillOrder(db);
    for (auto _ : state) {
        // One job per read: the time also covers the wake-ups and handing the finished list back
        // to this thread through the future.
        const auto rows = await(db.run([&db](Conn& c) {
            const ComandaRighe& t = db.comandaRighe();
            return t.select().where(t.comandaId.equals(1)).get(c);
        }));
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TypedReadOrderRows);

}  // namespace
