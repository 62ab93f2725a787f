// The cloud-backup chooser with a long list of copies kept on the server:
// from the list in hand to the first frame of the dialog at 1280 × 720, and
// its scrolling by one screen. Both within one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

#include "pittura.h"
#include "screens/impostazioni/scelta_backup.h"
#include "ui/navigatore.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;

namespace {

// The list depends only on the index, so each run shows the same rows. Copies are 12 hours apart
// and the four reasons rotate: copy 5 is a "chiusura" of 3 January 2025 at 15:00, with 3,504,985
// bytes and giornata 2025-01-03. The other reasons leave giornata unset.
QList<BackupRemoto> copie(int quante) {
    const QStringList motivi{QStringLiteral("automatico"), QStringLiteral("chiusura"),
                             QStringLiteral("manuale"), QStringLiteral("aggiornamento")};
    QList<BackupRemoto> elenco;
    const QDateTime inizio(QDate(2025, 1, 1), QTime(3, 0));
    for (int i = 0; i < quante; ++i) {
        BackupRemoto c;
        c.nome = QStringLiteral("copia-%1.sqlite.gz").arg(i);
        c.dimensione = 3'500'000 + i * 997;
        c.creato = inizio.addSecs(qint64(i) * 43200);
        c.motivo = motivi.at(i % motivi.size());
        if (c.motivo == QLatin1String("chiusura"))
            c.giornata = c.creato.date().toString(Qt::ISODate);
        elenco << c;
    }
    return elenco;
}

struct Banco {
    std::unique_ptr<FinestraPrincipale> finestra;
    Banco() {
        finestra = std::make_unique<FinestraPrincipale>();
        finestra->resize(1280, 720);
        finestra->navigatore()->push(new QWidget);
        finestra->show();
        QCoreApplication::processEvents();
    }
    // Deferred deletions are sent explicitly because processEvents alone does not deliver them
    // when no event loop is running; closed dialogs could otherwise pile up from one pass to the
    // next.
    void chiudi() {
        finestra->navigatore()->popToFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// Both benchmarks share one window, built on first use, when the application already exists. The
// post routine deletes it while QApplication is being destroyed, since widgets must not outlive
// the application.
Banco& banco() {
    static Banco* b = [] {
        auto* nuovo = new Banco;
        qAddPostRoutine([] { delete b; });
        return nuovo;
    }();
    return *b;
}

void BM_SceltaBackupCinquecentoCopie(benchmark::State& state) {
    Banco& b = banco();
    const QList<BackupRemoto> elenco = copie(500);
    QImage tela(b.finestra->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto futuro = _SceltaBackup(*b.finestra->navigatore(), elenco);
        // Pending layout requests are delivered before painting, so the frame shows the dialog
        // with its rows in place and the layout cost is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bench::dipingi(*b.finestra, tela);
        // Closing the dialog is off the clock, and each pass starts again from the bare window.
        state.PauseTiming();
        b.chiudi();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceltaBackupCinquecentoCopie)->Unit(benchmark::kMillisecond);

// The dialog is opened once, before the loop, so a pass times only the scroll and the repaint.
void BM_SceltaBackupScorre(benchmark::State& state) {
    Banco& b = banco();
    auto futuro = _SceltaBackup(*b.finestra->navigatore(), copie(500));
    QCoreApplication::processEvents();
    auto* area = b.finestra->findChild<QScrollArea*>(QStringLiteral("elenco_backup"));
    QImage tela(b.finestra->size(), QImage::Format_ARGB32_Premultiplied);
    int passo = 0;
    for (auto _ : state) {
        QScrollBar* barra = area->verticalScrollBar();
        // The position advances by 420 and wraps before the end: with a maximum of 1000 it goes 0,
        // 420, 840, 260. The lower bound of 1 avoids a modulo by zero when the list has nothing to
        // scroll.
        barra->setValue((passo++ * 420) % std::max(1, barra->maximum()));
        bench::dipingi(*b.finestra, tela);
    }
    b.chiudi();
}
BENCHMARK(BM_SceltaBackupScorre)->Unit(benchmark::kMillisecond);

}  // namespace
