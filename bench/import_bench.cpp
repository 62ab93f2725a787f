/*
 * Times the import of a 5000-row CSV from parsing, through the preview, to the import that takes
 * that preview as its input.
 */
#include "bench_support.h"
#include "data/import_listino.h"

namespace tavolex::bench {
namespace {

void BM_Import5000Righe(benchmark::State& state) {
    const QByteArray csv = foglioListino(5000);
    for (auto _ : state) {
        // A new database for each iteration, built off the clock, so that no import meets the rows
        // of the one before.
        state.PauseTiming();
        BenchDb b;
        ListinoRepo listino(*b.db);
        ImportListino import(*b.db, listino);
        state.ResumeTiming();
        const AnteprimaImport anteprima =
            await(import.anteprima(ImportListino::leggi(csv, QStringLiteral("listino.csv"))));
        const EsitoImport esito = await(import.importa(anteprima));
        benchmark::DoNotOptimize(esito);
        state.PauseTiming();
        b.db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import5000Righe)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tavolex::bench
