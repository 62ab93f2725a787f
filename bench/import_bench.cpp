#include "bench_support.h"
#include "data/import_listino.h"

namespace tavolex::bench {
namespace {

// A sheet of 5,000 products over 20 categories, half of them new, with
// allergens and ingredients; read from CSV, previewed and imported.
QByteArray foglio5000() {
    QByteArray csv = "Tipologia;Categoria;Descrizione;Prezzo;IVA;Allergeni;Ingredienti\n";
    for (int i = 0; i < 5000; ++i) {
        const int categoria = i % 20;
        csv +=
            (categoria < 10 ? "Food;" : "Beverage;") +
            (categoria == 0 ? QByteArray("Primi") : "Categoria " + QByteArray::number(categoria)) +
            ";Prodotto " + QByteArray::number(i) + ";" + QByteArray::number(5 + i % 30) +
            ",50;10%;1, 7;acqua e farina\n";
    }
    return csv;
}

void BM_Import5000Righe(benchmark::State& state) {
    const QByteArray csv = foglio5000();
    for (auto _ : state) {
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
