// The room plan: with 100 tables a watched emission (new states for every
// tile, then the whole plan painted, with and without the tiles' fades) and
// a tap on a tile (press and the tile's repaint); with 40 tables one step of
// a drag. Each must fit in one frame (16.7 ms), a drag step in 4 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "data/codici.h"
#include "pittura.h"
#include "screens/sala/piantina_sala.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/navigatore.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::dipingi;

namespace {

// 100 tables on a 10 × 10 grid of mixed shapes; `giro` changes which are
// occupied, at the bill or free, as successive emissions would.
QList<TavoloStato> stati(int giro) {
    QList<TavoloStato> s;
    for (int i = 0; i < 100; ++i) {
        TavoloStato t;
        t.tavolo.id = i + 1;
        t.tavolo.salaId = 1;
        t.tavolo.descrizione = QString::number(i + 1);
        t.tavolo.coperti = 2 + i % 6;
        t.tavolo.forma = i % 4;
        t.tavolo.posX = 24 + (i % 10) * 150;
        t.tavolo.posY = 24 + (i / 10) * 150;
        t.tavolo.attivo = 1;
        switch ((i + giro) % 3) {
            case 0:
                break;
            case 1:
                t.comandaId = 1000 + i;
                t.stato = Codici::aperta.toString();
                t.totaleCent = 1250 + i * 37 + giro;
                t.apertaIl = QStringLiteral("2026-03-14 20:%1:00").arg(i % 60, 2, 10, QChar('0'));
                break;
            default:
                t.comandaId = 1000 + i;
                t.stato = kPreconto;
                t.totaleCent = 4200 + i;
                t.apertaIl = QStringLiteral("2026-03-14 19:45:00");
                break;
        }
        s << t;
    }
    return s;
}

// A move action that saves nothing.
PiantinaSala::Sposta nessunoSpostamento() {
    return [](const Tavolo&, QPointF) { return QFuture<qint64>(); };
}

// The plan of 100 tables on screen, as on the tablet, so its tiles fade.
void mostra(PiantinaSala& piantina) {
    piantina.resize(948, 552);
    piantina.imposta(stati(0), false);
    piantina.show();
    QCoreApplication::processEvents();
}

void BM_PiantinaCentoTavoliEmissione(benchmark::State& state) {
    Navigatore navigatore;
    PiantinaSala piantina([](const TavoloStato&) {}, nessunoSpostamento(), navigatore);
    piantina.resize(1280 - 300 - 32, 720 - 80 - 56 - 32);
    piantina.imposta(stati(0), false);
    QImage tela(piantina.size(), QImage::Format_ARGB32_Premultiplied);
    int giro = 1;
    const QList<TavoloStato> a = stati(1);
    const QList<TavoloStato> b = stati(2);
    for (auto _ : state) {
        piantina.imposta(giro++ % 2 ? a : b, false);
        dipingi(piantina, tela);
    }
}
BENCHMARK(BM_PiantinaCentoTavoliEmissione)->Unit(benchmark::kMillisecond);

// The paint alone, the same states every time.
void BM_PiantinaCentoTavoliDisegno(benchmark::State& state) {
    Navigatore navigatore;
    PiantinaSala piantina([](const TavoloStato&) {}, nessunoSpostamento(), navigatore);
    piantina.resize(948, 552);
    piantina.imposta(stati(0), false);
    QImage tela(piantina.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) dipingi(piantina, tela);
}
BENCHMARK(BM_PiantinaCentoTavoliDisegno)->Unit(benchmark::kMillisecond);

void BM_PiantinaTocco(benchmark::State& state) {
    int tocchi = 0;
    Navigatore navigatore;
    PiantinaSala piantina([&](const TavoloStato&) { ++tocchi; }, nessunoSpostamento(), navigatore);
    piantina.resize(948, 552);
    piantina.imposta(stati(0), false);
    TavoloTile* tile = piantina.tessere().at(44);
    const QPointF centro = tile->forma().center();
    QImage tela(tile->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QMouseEvent premi(QEvent::MouseButtonPress, centro, tile->mapToGlobal(centro),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &premi);
        dipingi(*tile, tela);
        QMouseEvent lascia(QEvent::MouseButtonRelease, centro, tile->mapToGlobal(centro),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &lascia);
        benchmark::DoNotOptimize(tela.bits());
    }
    state.counters["tocchi"] = tocchi;
}
BENCHMARK(BM_PiantinaTocco)->Unit(benchmark::kMillisecond);

// One step of a drag on a plan of 40 tables in edit mode: the mouse event
// that moves the table to another grid point, then the window's repaint of
// what changed.
// The dots are drawn once; a step only blits them under the moved tile.
void BM_PiantinaPassoTrascinamento(benchmark::State& state) {
    QList<TavoloStato> quaranta = stati(0).mid(0, 40);
    Navigatore navigatore;
    PiantinaSala piantina([](const TavoloStato&) {}, nessunoSpostamento(), navigatore);
    piantina.resize(948, 552);
    piantina.imposta(quaranta, true);
    piantina.show();
    QCoreApplication::processEvents();
    TavoloTile* tile = piantina.tessere().at(22);
    const QPointF centro = tile->forma().center();
    const QPointF globale = tile->mapToGlobal(centro);
    QMouseEvent premi(QEvent::MouseButtonPress, centro, globale, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tile, &premi);
    int passo = 0;
    for (auto _ : state) {
        // Alternates between two grid points 16 units apart.
        const QPointF dove = globale + QPointF(passo++ % 2 ? 40 : 60, 0);
        QMouseEvent muovi(QEvent::MouseMove, tile->mapFromGlobal(dove), dove, Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &muovi);
        // Delivers the window's update request: the moved tile's old and new
        // places are painted.
        QCoreApplication::processEvents();
    }
    state.counters["trascinato"] = piantina.trascinato().has_value();
    QMouseEvent lascia(QEvent::MouseButtonRelease, centro, globale, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(tile, &lascia);
}
BENCHMARK(BM_PiantinaPassoTrascinamento)->Unit(benchmark::kMillisecond);

// The plan shown, as on the tablet, where a change of state fades over
// 200 ms: an emission changing every table (100 fades start, then the plan
// is painted), and one frame painted while the fades run.
void BM_PiantinaCentoTavoliEmissioneAnimata(benchmark::State& state) {
    Navigatore navigatore;
    PiantinaSala piantina([](const TavoloStato&) {}, nessunoSpostamento(), navigatore);
    mostra(piantina);
    QImage tela(piantina.size(), QImage::Format_ARGB32_Premultiplied);
    const QList<TavoloStato> a = stati(1);
    const QList<TavoloStato> b = stati(2);
    int giro = 0;
    for (auto _ : state) {
        piantina.imposta(giro++ % 2 ? a : b, false);
        dipingi(piantina, tela);
    }
    int inCorso = 0;
    for (TavoloTile* t : piantina.tessere()) inCorso += t->inTransizione() ? 1 : 0;
    state.counters["in_corso"] = inCorso;
}
BENCHMARK(BM_PiantinaCentoTavoliEmissioneAnimata)->Unit(benchmark::kMillisecond);

void BM_PiantinaFotogrammaAnimato(benchmark::State& state) {
    Navigatore navigatore;
    PiantinaSala piantina([](const TavoloStato&) {}, nessunoSpostamento(), navigatore);
    mostra(piantina);
    piantina.imposta(stati(1), false);
    QImage tela(piantina.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) dipingi(piantina, tela);
}
BENCHMARK(BM_PiantinaFotogrammaAnimato)->Unit(benchmark::kMillisecond);

}  // namespace
