// The analysis dashboard's figures of each period and the day-close state
// over a year of history (argument: the number of printed documents), each
// asked through the worker and its future as the screens ask for them.
#include <benchmark/benchmark.h>

#include <exception>

#include "bench_support.h"
#include "data/analisi_repo.h"
#include "history.h"

using namespace tavolex;
using tavolex::bench::await;
using tavolex::bench::HistoryDb;
using tavolex::bench::report;
using tavolex::bench::Samples;
using tavolex::bench::serviceClock;
using tavolex::bench::timed;

namespace {

void dueStorie(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(50000)->Iterations(50)->Unit(benchmark::kMillisecond);
}

// The history ends on 15 December: the year holds all but its first days.
void BM_Analisi(benchmark::State& state, Periodo periodo) {
    HistoryDb h(state.range(0));
    AnalisiRepo analisi(*h.db, serviceClock());
    Samples tempi;
    for (auto _ : state) {
        try {
            const Analisi a = timed(tempi, [&] { return await(analisi.analisi(periodo)); });
            if (a.documenti == 0 || a.migliori.isEmpty() || a.pagamenti.isEmpty()) {
                state.SkipWithError("the period holds no documents");
                break;
            }
            state.counters["documenti"] = static_cast<double>(a.documenti);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    report(state, tempi);
}
BENCHMARK_CAPTURE(BM_Analisi, oggi, Periodo::oggi)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_Analisi, settimana, Periodo::settimana)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_Analisi, mese, Periodo::mese)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_Analisi, anno, Periodo::anno)->Apply(dueStorie);

// No close was ever made: every printed document is still open, the worst case.
void BM_StatoChiusura(benchmark::State& state) {
    HistoryDb h(state.range(0));
    AnalisiRepo analisi(*h.db, serviceClock());
    Samples tempi;
    for (auto _ : state) {
        try {
            const StatoChiusura s = timed(tempi, [&] { return await(analisi.statoChiusura()); });
            state.counters["documenti"] = static_cast<double>(s.documenti);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    report(state, tempi);
}
BENCHMARK(BM_StatoChiusura)->Apply(dueStorie);

}  // namespace
