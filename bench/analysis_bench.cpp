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

void dueStoriePoche(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond);
}

bool vuota(const Analisi& a) {
    return a.documenti == 0 || a.migliori.isEmpty() || a.pagamenti.isEmpty();
}

// A receipt printed now (today's business day): a document of 10 rows and
// its payment, as the bill writes it.
void nuovoScontrino(Conn& c, qint64 n) {
    c.transaction([&] {
        const QString ora = serviceClock()->now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const QString giorno = serviceClock()->now().date().toString(Qt::ISODate);
        c.execute(QStringLiteral("INSERT INTO documenti (uuid, tipo, numero, anno, emesso_il, "
                                 "data_contabile, coperti, totale_cent, stato_fiscale) VALUES "
                                 "(?, 'COMMERCIALE', ?, 2026, ?, ?, 2, 3000, 'STAMPATO')"),
                  {QStringLiteral("bench-%1").arg(n), 900000 + n, ora, giorno});
        const qint64 id = c.lastInsertRowId();
        for (int k = 0; k < 10; ++k)
            c.execute(QStringLiteral("INSERT INTO documento_righe (documento_id, prodotto_id, "
                                     "descrizione, quantita, prezzo_cent, importo_cent, "
                                     "aliquota_bp, reparto_rt) VALUES (?, ?, ?, 1, 300, 300, "
                                     "1000, 1)"),
                      {id, 5 + k, QStringLiteral("Voce %1").arg(k)});
        c.execute(QStringLiteral("INSERT INTO documento_pagamenti (documento_id, modalita_id, "
                                 "importo_cent) VALUES (?, 1, 3000)"),
                  {id});
    });
}

// One timed computation of the period; false (and the benchmark skipped)
// when it failed or found nothing.
bool misura(benchmark::State& state, Samples& tempi, AnalisiRepo& analisi, Periodo periodo) {
    try {
        const Analisi a = timed(tempi, [&] { return await(analisi.analisi(periodo)); });
        if (!vuota(a)) return true;
        state.SkipWithError("the period holds no documents");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    return false;
}

// The first computation of a period: a repository that has kept nothing.
void BM_AnalisiPrima(benchmark::State& state, Periodo periodo) {
    HistoryDb h(state.range(0));
    Samples tempi;
    for (auto _ : state) {
        AnalisiRepo analisi(*h.db, serviceClock());
        if (!misura(state, tempi, analisi, periodo)) break;
    }
    report(state, tempi);
}
BENCHMARK_CAPTURE(BM_AnalisiPrima, oggi, Periodo::oggi)->Apply(dueStoriePoche);
BENCHMARK_CAPTURE(BM_AnalisiPrima, settimana, Periodo::settimana)->Apply(dueStoriePoche);
BENCHMARK_CAPTURE(BM_AnalisiPrima, mese, Periodo::mese)->Apply(dueStoriePoche);
BENCHMARK_CAPTURE(BM_AnalisiPrima, anno, Periodo::anno)->Apply(dueStoriePoche);

// After the first computation, as the live dashboard runs: a receipt is
// printed today and the period's figures are computed again (only today's
// sums are read anew). The write is not timed.
void BM_AnalisiDopoUnoScontrino(benchmark::State& state, Periodo periodo) {
    HistoryDb h(state.range(0));
    AnalisiRepo analisi(*h.db, serviceClock());
    Samples tempi;
    qint64 n = 0;
    try {
        await(analisi.analisi(Periodo::anno));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        await(h.db->run([m = ++n](Conn& c) { nuovoScontrino(c, m); }));
        state.ResumeTiming();
        if (!misura(state, tempi, analisi, periodo)) break;
    }
    report(state, tempi);
}
BENCHMARK_CAPTURE(BM_AnalisiDopoUnoScontrino, oggi, Periodo::oggi)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_AnalisiDopoUnoScontrino, settimana, Periodo::settimana)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_AnalisiDopoUnoScontrino, mese, Periodo::mese)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_AnalisiDopoUnoScontrino, anno, Periodo::anno)->Apply(dueStorie);

// The state before the day close: every past day closed, today's receipts
// (about 100) and the 60 open bills still waiting.
void BM_StatoChiusura(benchmark::State& state) {
    HistoryDb h(state.range(0));
    AnalisiRepo analisi(*h.db, serviceClock());
    Samples tempi;
    for (auto _ : state) {
        try {
            const StatoChiusura s = timed(tempi, [&] { return await(analisi.statoChiusura()); });
            state.counters["documenti"] = static_cast<double>(s.documenti);
            state.counters["conti"] = static_cast<double>(s.contiAperti);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    report(state, tempi);
}
BENCHMARK(BM_StatoChiusura)->Apply(dueStorie);

}  // namespace
