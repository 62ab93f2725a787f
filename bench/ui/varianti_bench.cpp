// The choice card's product picker with 300 products in 10 categories, in a
// dialog on a window of 1280 × 720: opened (built, laid out and the window
// painted) and a category toggled (a tap on its line, every box brought up
// to it and the window painted). Each must fit in one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTreeWidget>

#include "passate.h"
#include "pittura.h"
#include "screens/listino/scheda_scelta.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::cpuThreadMs;
using tavolex::bench::dipingi;

namespace {

// 300 products, 30 in each of 10 categories, listed category by category.
ProdottiPerCategoria elenco() {
    ProdottiPerCategoria e;
    for (int c = 0; c < 10; ++c) {
        Categoria categoria;
        categoria.id = 1 + c;
        categoria.descrizione = QStringLiteral("Categoria %1").arg(c + 1);
        for (int i = 0; i < 30; ++i) {
            Prodotto p;
            p.id = 1 + c * 30 + i;
            p.categoriaId = categoria.id;
            p.descrizione = QStringLiteral("Prodotto %1 con un nome abbastanza lungo").arg(p.id);
            p.attivo = 1;
            e.append({p, categoria});
        }
    }
    return e;
}

// A third of the products linked, so every category starts mixed.
QSet<qint64> scelti() {
    QSet<qint64> s;
    for (qint64 id = 1; id <= 300; id += 3) s.insert(id);
    return s;
}

struct Finestra {
    Navigatore navigatore;
    QImage tela;

    Finestra() {
        navigatore.resize(1280, 720);
        navigatore.push(new QWidget);
        navigatore.show();
        QCoreApplication::processEvents();
        tela = QImage(navigatore.size(), QImage::Format_ARGB32_Premultiplied);
    }
    SceltaProdotti* picker() const {
        for (auto* p : navigatore.findChildren<SceltaProdotti*>()) {
            if (p->isVisible()) return p;
        }
        return nullptr;
    }
    SceltaProdotti* apri(const ProdottiPerCategoria& e, const QSet<qint64>& s) {
        (void)SceltaProdotti::apri(navigatore, e, s);
        SceltaProdotti* p = nullptr;
        while ((p = picker()) == nullptr) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        dipingi(navigatore, tela);
        return p;
    }
    void chiudi(SceltaProdotti* p) {
        Sovrapposizione::chiudiDi(p);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// A press and release on the middle of an item's line.
void tocco(QTreeWidget* albero, QTreeWidgetItem* voce) {
    const QPointF punto = albero->visualItemRect(voce).center();
    const QPointF globale = albero->viewport()->mapToGlobal(punto);
    QMouseEvent premuto(QEvent::MouseButtonPress, punto, globale, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(albero->viewport(), &premuto);
    QMouseEvent lasciato(QEvent::MouseButtonRelease, punto, globale, Qt::LeftButton,
                         Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(albero->viewport(), &lasciato);
}

void BM_SceltaProdottiTrecentoApertura(benchmark::State& state) {
    Finestra f;
    const ProdottiPerCategoria e = elenco();
    const QSet<qint64> s = scelti();
    double cpu = 0;
    for (auto _ : state) {
        const double prima = cpuThreadMs();
        SceltaProdotti* p = f.apri(e, s);
        cpu += cpuThreadMs() - prima;
        state.PauseTiming();
        f.chiudi(p);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SceltaProdottiTrecentoApertura)->Unit(benchmark::kMillisecond);

void BM_SceltaProdottiTrecentoCategoria(benchmark::State& state) {
    Finestra f;
    SceltaProdotti* p = f.apri(elenco(), scelti());
    // The fifth category, in the middle of the list, scrolled into sight.
    QTreeWidgetItem* categoria = p->albero()->topLevelItem(4);
    p->albero()->scrollToItem(categoria);
    QCoreApplication::processEvents();
    double cpu = 0;
    for (auto _ : state) {
        const double prima = cpuThreadMs();
        tocco(p->albero(), categoria);
        QCoreApplication::processEvents();
        dipingi(f.navigatore, f.tela);
        cpu += cpuThreadMs() - prima;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    // Toggled every round: a full category after an odd number of taps.
    state.counters["scelti"] = static_cast<double>(p->scelti().size());
    f.chiudi(p);
}
BENCHMARK(BM_SceltaProdottiTrecentoCategoria)->Unit(benchmark::kMillisecond);

}  // namespace
