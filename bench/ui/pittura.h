#pragma once

#include <benchmark/benchmark.h>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <type_traits>

// What the screen benchmarks share.
namespace tavolex::bench {

// A future's result, waited for (benchmarks only: never on a screen's thread).
template <class T>
T attendi(QFuture<T> f) {
    f.waitForFinished();
    if constexpr (!std::is_void_v<T>) return f.result();
}

// The whole widget painted into an image, as a frame would be.
inline void dipingi(QWidget& widget, QImage& tela) {
    tela.fill(Qt::white);
    QPainter p(&tela);
    widget.render(&p);
    p.end();
    benchmark::DoNotOptimize(tela.bits());
}

}  // namespace tavolex::bench
