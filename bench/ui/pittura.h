#pragma once

#include <benchmark/benchmark.h>
#include <QImage>
#include <QPainter>
#include <QWidget>

// What the screen benchmarks share.
namespace tavolex::bench {

// The whole widget painted into an image, as a frame would be.
inline void dipingi(QWidget& widget, QImage& tela) {
    tela.fill(Qt::white);
    QPainter p(&tela);
    widget.render(&p);
    p.end();
    benchmark::DoNotOptimize(tela.bits());
}

}  // namespace tavolex::bench
