// The catalogue's grid with 300 products in one category, at its tablet
// size: a new list (a chip tap or a search keystroke, once its watch has
// emitted) brought onto the grid and the grid painted; and an order
// emission's new quantities (the badges, counted over an order of 200 rows)
// brought onto the same list and painted. Each must fit in one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "pittura.h"
#include "screens/comanda/prodotti_listino.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::dipingi;

namespace {

// 300 products of one category; `primo` moves the ids and names, as another
// category or search would.
QList<ProdottoListino> prodotti(int primo) {
    QList<ProdottoListino> elenco;
    for (int i = 0; i < 300; ++i) {
        ProdottoListino p;
        p.prodotto.id = primo + i;
        p.prodotto.categoriaId = 1;
        p.prodotto.descrizione =
            QStringLiteral("Prodotto %1 con un nome abbastanza lungo").arg(primo + i);
        p.prodotto.prezzoCent = 500 + 10 * i;
        p.prodotto.attivo = 1;
        if (i % 4 == 0) p.caliceCent = 450 + i;
        elenco << p;
    }
    return elenco;
}

// An order of 200 rows over the first 100 products; `giro` changes one quantity.
ComandaVista ordine(int giro) {
    ComandaVista v;
    for (int i = 0; i < 200; ++i) {
        RigaVista r;
        r.riga.id = 1 + i;
        r.riga.prodottoId = 1 + i % 100;
        r.riga.quantita = 1 + (i == 7 ? giro % 3 : 0);
        v.righe << r;
    }
    return v;
}

void BM_ListinoTrecentoProdottiNuovoElenco(benchmark::State& state) {
    GrigliaProdotti griglia(AzioniProdotto{}, [] {});
    griglia.resize(860, 420);
    const QList<ProdottoListino> a = prodotti(1);
    const QList<ProdottoListino> b = prodotti(1001);
    const QHash<qint64, double> quantita = quantitaPerProdotto(ordine(0));
    griglia.imposta(a, quantita);
    griglia.show();
    QCoreApplication::processEvents();
    QImage tela(griglia.size(), QImage::Format_ARGB32_Premultiplied);
    int giro = 0;
    for (auto _ : state) {
        griglia.imposta(giro++ % 2 ? a : b, quantita);
        dipingi(griglia, tela);
    }
    state.counters["tessere"] = static_cast<double>(griglia.tiles().size());
}
BENCHMARK(BM_ListinoTrecentoProdottiNuovoElenco)->Unit(benchmark::kMillisecond);

void BM_ListinoEmissioneOrdineBadge(benchmark::State& state) {
    GrigliaProdotti griglia(AzioniProdotto{}, [] {});
    griglia.resize(860, 420);
    const QList<ProdottoListino> elenco = prodotti(1);
    const ComandaVista a = ordine(1);
    const ComandaVista b = ordine(2);
    griglia.imposta(elenco, quantitaPerProdotto(ordine(0)));
    griglia.show();
    QCoreApplication::processEvents();
    QImage tela(griglia.size(), QImage::Format_ARGB32_Premultiplied);
    int giro = 0;
    for (auto _ : state) {
        griglia.imposta(elenco, quantitaPerProdotto(giro++ % 2 ? a : b));
        dipingi(griglia, tela);
    }
}
BENCHMARK(BM_ListinoEmissioneOrdineBadge)->Unit(benchmark::kMillisecond);

}  // namespace
