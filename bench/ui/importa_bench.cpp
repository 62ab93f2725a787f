// The price-list import from a sheet of 5,000 rows, on a window of
// 1280 × 720 that repaints every 16 ms: from the file chosen to the preview
// shown, the UI thread's longest pass (the file is read and previewed off
// it) and how many frames the window painted meanwhile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "bench_support.h"
#include "data/listino_repo.h"
#include "passate.h"
#include "screens/listino/importa_foglio.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::misuraPassate;
using tavolex::bench::TempoUi;

namespace {

// Counts the frames a widget painted.
class Fotogrammi : public QWidget {
public:
    // Never reset: the benchmark reads it before and after a stretch and takes the difference.
    int dipinti = 0;

protected:
    // Draws nothing, so the count reflects how often the window got to paint, not what a page
    // costs.
    void paintEvent(QPaintEvent*) override { ++dipinti; }
};

void BM_ImportaFoglioCinquemilaAnteprima(benchmark::State& state) {
    bench::BenchDb b;
    ListinoRepo repoListino(*b.db);
    Pendenti pendenti;
    auto navigatore = std::make_unique<Navigatore>();
    navigatore->resize(1280, 720);
    auto* pagina = new Fotogrammi;
    navigatore->push(pagina);
    navigatore->show();
    // Lets the first showing and its paint happen now, outside the first iteration's count.
    QCoreApplication::processEvents();
    const QString percorso = b.dir.filePath(QStringLiteral("listino.csv"));
    {
        // The inner scope closes the file, and so flushes it, before the import reads it.
        QFile file(percorso);
        file.open(QIODevice::WriteOnly);
        file.write(bench::foglioListino(5000));
    }
    // The last callback stands in for the file dialog: it answers at once with the path, which it
    // holds by copy.
    ServiziImport servizi{
        std::make_shared<ImportListino>(*b.db, repoListino), *navigatore, pendenti,
        [percorso] { return QtFuture::makeReadyFuture(std::optional(percorso)); }};
    // Visibility is checked because the name alone could match a preview that exists but is not on
    // screen.
    const auto anteprima = [&]() -> QWidget* {
        for (auto* w : navigatore->findChildren<QWidget*>(QStringLiteral("anteprima_import")))
            if (w->isVisible()) return w;
        return nullptr;
    };
    double massimo = 0;
    double massimoCpu = 0;
    double fotogrammi = 0;
    for (auto _ : state) {
        QTimer battito;
        battito.setInterval(16);
        // update() only requests a paint, and requests made before the next one merge. A UI pass
        // that blocks for 80 ms therefore costs about five frames, which shows in the count.
        QObject::connect(&battito, &QTimer::timeout, pagina, [pagina] { pagina->update(); });
        battito.start();
        const int prima = pagina->dipinti;
        // The future is kept because the import is still open when the preview appears; it is
        // waited for after the preview is closed.
        QFuture<void> flusso = importaDaFoglio(pagina, servizi);
        const TempoUi t = misuraPassate([&] { return anteprima() != nullptr; });
        battito.stop();
        state.PauseTiming();
        massimo = std::max(massimo, t.massimoMs);
        massimoCpu = std::max(massimoCpu, t.massimoCpuMs);
        fotogrammi += pagina->dipinti - prima;
        // "Annulla": nothing is written.
        if (QWidget* w = anteprima()) Sovrapposizione::chiudiDi(w, false);
        while (!flusso.isFinished()) QCoreApplication::processEvents();
        // Deletes what the closed preview left behind while the timing is paused, so the next
        // iteration does not pay for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // The two maxima are the worst pass over all the iterations, while the frames are an average
    // per iteration.
    state.counters["passo_max_ms"] = massimo;
    state.counters["passo_max_cpu_ms"] = massimoCpu;
    state.counters["fotogrammi"] = fotogrammi / static_cast<double>(state.iterations());
    // Taken down by hand so that the pages, including those awaiting deferred deletion, go while
    // the database and the repository still exist.
    navigatore.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bench::await(b.db->run([](Conn&) {}));
}
BENCHMARK(BM_ImportaFoglioCinquemilaAnteprima)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
