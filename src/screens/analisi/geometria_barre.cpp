/*
 * Derives all measures from its arguments and keeps no state. For an empty result the per-bar
 * lists stay empty, so callers test `vuoto` before reading them.
 */
#include "screens/analisi/geometria_barre.h"

#include <algorithm>

namespace tavolex::ui::analisi_screen {

int passoEtichette(qsizetype n) {
    // Adding 9 makes the integer division round up: 24 points give 33 / 10 = 3.
    return std::max<int>(1, static_cast<int>((n + 9) / 10));
}

GeometriaBarre geometriaBarre(QSizeF disponibile, const QList<qint64>& valori) {
    GeometriaBarre g;
    const qsizetype n = valori.size();
    if (n == 0 || std::none_of(valori.begin(), valori.end(), [](qint64 v) { return v >= 1; }))
        return g;
    g.vuoto = false;
    g.massimo = *std::max_element(valori.begin(), valori.end());
    g.passo = passoEtichette(n);
    g.altezzaPlot = std::clamp(disponibile.height() - kAltezzaExtraBarre, 40.0, 400.0);
    const double spazio = std::max(0.0, disponibile.width() - kMargineBarre);
    g.larghezzaSlot = spazio / double(n);
    g.inizio = kMargineBarre / 2;
    g.larghezzaBarra = std::clamp(g.larghezzaSlot - 8, 4.0, 40.0);
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 v = valori.at(i);
        // With a maximum of 1000 and a plot of 100, an amount of 1 would be 0.1 high and becomes
        // 2.
        const double h = v <= 0 ? 0.0 : std::max(2.0, double(v) / double(g.massimo) * g.altezzaPlot);
        g.altezze << h;
        g.conImporto << (v == g.massimo);
        g.conEtichetta << (i % g.passo == 0);
    }
    return g;
}

}  // namespace tavolex::ui::analisi_screen
