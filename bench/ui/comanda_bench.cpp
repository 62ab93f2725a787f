// The order panel with an order of 200 rows, shown at its tablet size: a
// watched emission (the order loaded again with one row changed and one
// added or taken away) brought onto the panel and the panel painted; and a
// tap on a row's tile, from the press to the tile painted with its tools
// open. Each must fit in one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include "pittura.h"
#include "screens/comanda/pannello_conto.h"
#include "screens/comanda/riga_tile.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::dipingi;

namespace {

// 200 top-level rows over 4 courses, some sent, some with options and notes;
// `giro` changes one row's quantity and adds a last row every other time, as
// successive emissions after a write would.
ComandaVista ordine(int giro) {
    ComandaVista v;
    v.comanda.id = 1;
    v.comanda.tavoloId = 5;
    v.comanda.coperti = 4;
    v.comanda.costoCopertoCent = 250;
    v.comanda.apertaIl = QStringLiteral("2026-03-14T20:00:00");
    v.comanda.operatore = QStringLiteral("Mario");
    Tavolo t;
    t.id = 5;
    t.descrizione = QStringLiteral("5");
    v.tavolo = t;
    const int n = 200 + giro % 2;
    for (int i = 0; i < n; ++i) {
        RigaVista r;
        r.riga.id = 1000 + i;
        r.riga.comandaId = 1;
        r.riga.prodottoId = 1 + i % 26;
        r.riga.descrizione = QStringLiteral("Piatto numero %1 della casa").arg(i);
        r.riga.quantita = 1 + (i == 17 ? giro % 5 : 0);
        r.riga.prezzoCent = 900 + 10 * i;
        r.riga.giro = 1 + i % 4;
        if (i % 3 == 0) r.riga.stampataIl = QStringLiteral("2026-03-14T20:05:00");
        if (i % 7 == 0) r.riga.nota = QStringLiteral("senza sale");
        if (i % 5 == 0) {
            RigaComanda figlio;
            figlio.id = 5000 + i;
            figlio.rigaPadreId = r.riga.id;
            figlio.descrizione = QStringLiteral("+ tartufo");
            figlio.prezzoCent = 300;
            figlio.quantita = r.riga.quantita;
            r.figli << figlio;
        }
        v.righe << r;
    }
    return v;
}

void BM_PannelloDuecentoRigheEmissione(benchmark::State& state) {
    PannelloConto pannello(AzioniPannello{}, false);
    pannello.resize(420, 720);
    pannello.imposta(ordine(0), std::nullopt, false);
    pannello.show();
    QCoreApplication::processEvents();
    QImage tela(pannello.size(), QImage::Format_ARGB32_Premultiplied);
    const ComandaVista a = ordine(1);
    const ComandaVista b = ordine(2);
    int giro = 0;
    for (auto _ : state) {
        pannello.imposta(giro++ % 2 ? a : b, std::nullopt, false);
        dipingi(pannello, tela);
    }
    state.counters["righe"] = static_cast<double>(pannello.tiles().size());
}
BENCHMARK(BM_PannelloDuecentoRigheEmissione)->Unit(benchmark::kMillisecond);

// The page's own redraw for a tap: the selection toggled, the panel brought
// up to it (the order unchanged) and the tile painted with its tools.
void BM_PannelloToccoRiga(benchmark::State& state) {
    const ComandaVista v = ordine(0);
    std::optional<qint64> scelta;
    PannelloConto* p = nullptr;
    AzioniPannello azioni;
    azioni.righe.tocca = [&](const RigaVista& r) {
        scelta = scelta == r.riga.id ? std::nullopt : std::optional(r.riga.id);
        p->imposta(v, scelta, false);
    };
    PannelloConto pannello(azioni, false);
    p = &pannello;
    pannello.resize(420, 720);
    pannello.imposta(v, std::nullopt, false);
    pannello.show();
    QCoreApplication::processEvents();
    RigaTile* tile = pannello.tiles().at(3);
    const QPointF punto(60, 20);
    QImage tela(QSize(420, 400), QImage::Format_ARGB32_Premultiplied);
    int aperti = 0;
    for (auto _ : state) {
        QMouseEvent premi(QEvent::MouseButtonPress, punto, tile->mapToGlobal(punto), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &premi);
        QMouseEvent lascia(QEvent::MouseButtonRelease, punto, tile->mapToGlobal(punto),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &lascia);
        tela.fill(Qt::white);
        QPainter pittore(&tela);
        tile->render(&pittore);
        pittore.end();
        benchmark::DoNotOptimize(tela.bits());
        aperti += tile->scelta() ? 1 : 0;
    }
    state.counters["aperti"] = aperti;
}
BENCHMARK(BM_PannelloToccoRiga)->Unit(benchmark::kMillisecond);

}  // namespace
