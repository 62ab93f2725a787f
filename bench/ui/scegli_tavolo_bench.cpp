// The target-table picker's grid with a room of 100 tables, at the tablet
// dialog's size (640 wide, 5 columns): a watched emission (new states for
// every tile, some tables turning free or occupied) brought onto the grid and
// the grid painted; and the paint alone. Each must fit in one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QImage>

#include "data/codici.h"
#include "pittura.h"
#include "screens/comanda/scegli_tavolo.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::dipingi;

namespace {

// `giro` moves which tables are occupied and their amounts, as successive
// emissions after writes would.
QList<TavoloStato> cento(int giro) {
    QList<TavoloStato> s;
    for (int i = 0; i < 100; ++i) {
        TavoloStato t;
        t.tavolo.id = i + 1;
        t.tavolo.salaId = 1;
        t.tavolo.descrizione = i % 10 == 0 ? QStringLiteral("Terrazza %1").arg(i + 1)
                                           : QString::number(i + 1);
        if (i % 7 != 0) t.tavolo.coperti = 2 + i % 6;
        t.tavolo.attivo = 1;
        if ((i + giro) % 3 == 0) {
            t.comandaId = 1000 + i;
            t.stato = Codici::aperta.toString();
            t.totaleCent = 1250 + i * 37 + giro;
        }
        s << t;
    }
    return s;
}

void BM_SceltaTavoloCentoEmissione(benchmark::State& state) {
    GrigliaScelta griglia([](qint64) {});
    griglia.resize(640, 380);
    griglia.imposta(cento(0), 5);
    QImage tela(griglia.size(), QImage::Format_ARGB32_Premultiplied);
    const QList<TavoloStato> a = cento(1);
    const QList<TavoloStato> b = cento(2);
    int giro = 0;
    for (auto _ : state) {
        griglia.imposta(giro++ % 2 ? a : b, 5);
        dipingi(griglia, tela);
    }
}
BENCHMARK(BM_SceltaTavoloCentoEmissione)->Unit(benchmark::kMillisecond);

// The first emission of a room: 100 tiles made, laid out and painted.
void BM_SceltaTavoloCentoPrimaEmissione(benchmark::State& state) {
    const QList<TavoloStato> stati = cento(0);
    for (auto _ : state) {
        GrigliaScelta griglia([](qint64) {});
        griglia.resize(640, 380);
        griglia.imposta(stati, 5);
        QImage tela(griglia.size(), QImage::Format_ARGB32_Premultiplied);
        dipingi(griglia, tela);
    }
}
BENCHMARK(BM_SceltaTavoloCentoPrimaEmissione)->Unit(benchmark::kMillisecond);

void BM_SceltaTavoloCentoDisegno(benchmark::State& state) {
    GrigliaScelta griglia([](qint64) {});
    griglia.resize(640, 380);
    griglia.imposta(cento(0), 5);
    QImage tela(griglia.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) dipingi(griglia, tela);
}
BENCHMARK(BM_SceltaTavoloCentoDisegno)->Unit(benchmark::kMillisecond);

}  // namespace
