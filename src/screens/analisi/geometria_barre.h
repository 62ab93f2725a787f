#pragma once

#include <QList>
#include <QSizeF>
#include <QtGlobal>

// The bar chart's geometry as a pure function of the space it has and the
// values it shows, so every rule (clamps, label step, heights, which bars
// carry the maximum's amount) is tested without painting.
namespace tavolex::ui::analisi_screen {

struct GeometriaBarre {
    // No value reaches 1 cent: the chart shows its empty text instead.
    bool vuoto = true;
    qint64 massimo = 0;
    // Every `passo`-th slot, from the first, shows its label.
    int passo = 1;
    // H: the plot's height, 40 … 400.
    double altezzaPlot = 0;
    // W: each bar's width, 4 … 40.
    double larghezzaBarra = 0;
    // Each slot's width and the left edge of the first.
    double larghezzaSlot = 0;
    double inizio = 0;
    // Per bar: its height (0, or at least 2), whether its amount stands above
    // it (its value is the maximum) and whether its slot shows the label.
    QList<double> altezze;
    QList<bool> conImporto;
    QList<bool> conEtichetta;

    // The horizontal centre of slot i.
    double centro(qsizetype i) const { return inizio + larghezzaSlot * (double(i) + 0.5); }
};

// Space around the slots, left and right together.
inline constexpr double kMargineBarre = 16;
// Height the chart keeps beside the plot: the amount row, baseline and labels.
inline constexpr double kAltezzaExtraBarre = 46;

GeometriaBarre geometriaBarre(QSizeF disponibile, const QList<qint64>& valori);

// The label step for n points: n / 10 rounded up (at least 1).
int passoEtichette(qsizetype n);

}  // namespace tavolex::ui::analisi_screen
