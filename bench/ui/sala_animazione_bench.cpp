// The room plan of 100 tables on screen, where a change of state fades over
// 200 ms: an emission that changes every table (100 fades start, then the
// plan is painted) and one frame painted while they all run. Both must fit
// in one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "data/codici.h"
#include "screens/sala/piantina_sala.h"
#include "screens/sala/tavolo_tile.h"

using namespace tavolex;
using namespace tavolex::ui;

namespace {

// 100 tables on a 10 × 10 grid, all free or all occupied.
QList<TavoloStato> tutti(bool occupati) {
    QList<TavoloStato> elenco;
    for (int i = 0; i < 100; ++i) {
        TavoloStato t;
        t.tavolo = {.id = i + 1,
                    .salaId = 1,
                    .descrizione = QString::number(i + 1),
                    .coperti = 4,
                    .posX = 24.0 + (i % 10) * 150,
                    .posY = 24.0 + (i / 10) * 150,
                    .forma = i % 4,
                    .attivo = 1};
        if (occupati) {
            t.comandaId = 1000 + i;
            t.stato = Codici::aperta.toString();
            t.totaleCent = 2500 + i;
            t.apertaIl = QStringLiteral("2026-03-14T20:30:00");
        }
        elenco << t;
    }
    return elenco;
}

// The plan shown, as on the tablet, so its tiles fade.
struct PiantinaMostrata {
    PiantinaSala piantina{[](const TavoloStato&) {},
                          [](const Tavolo&, QPointF) { return QFuture<qint64>(); }};
    QImage tela{948, 552, QImage::Format_ARGB32_Premultiplied};

    PiantinaMostrata() {
        piantina.resize(948, 552);
        piantina.imposta(tutti(false), false);
        piantina.show();
        QCoreApplication::processEvents();
    }
    void dipingi() {
        tela.fill(Qt::white);
        QPainter p(&tela);
        piantina.render(&p);
        p.end();
        benchmark::DoNotOptimize(tela.bits());
    }
};

void BM_PiantinaCentoTavoliEmissioneAnimata(benchmark::State& state) {
    PiantinaMostrata m;
    const QList<TavoloStato> liberi = tutti(false);
    const QList<TavoloStato> occupati = tutti(true);
    bool pieni = false;
    int inCorso = 0;
    for (auto _ : state) {
        pieni = !pieni;
        m.piantina.imposta(pieni ? occupati : liberi, false);
        m.dipingi();
    }
    for (TavoloTile* t : m.piantina.tessere()) inCorso += t->inTransizione() ? 1 : 0;
    state.counters["in_corso"] = inCorso;
}
BENCHMARK(BM_PiantinaCentoTavoliEmissioneAnimata)->Unit(benchmark::kMillisecond);

void BM_PiantinaFotogrammaAnimato(benchmark::State& state) {
    PiantinaMostrata m;
    m.piantina.imposta(tutti(true), false);
    for (auto _ : state) m.dipingi();
}
BENCHMARK(BM_PiantinaFotogrammaAnimato)->Unit(benchmark::kMillisecond);

}  // namespace
