#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// From the entry of the loaded application library to the first painted
// frame of the window, on a warm database file: the watched twin of the
// program (built with the tests, beside the program) run as a child on a
// temporary HOME; it measures from inside and closes the window.

namespace {

QString sonda() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../runner/tavolex_sonda_avvio"));
}

// Milliseconds to the first frame, or -1; `processo` gets the child's own wall time.
double avvia(const QString& casa, double& processo) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), casa);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), casa);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer tempo;
    tempo.start();
    p.start(sonda(), QStringList{});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    processo = static_cast<double>(tempo.nsecsElapsed()) / 1e6;
    for (const QString& riga : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (riga.startsWith(QStringLiteral("PRIMO_FRAME_MS "))) return riga.mid(15).toDouble();
    }
    return -1;
}

void BM_AvvioPrimoFrame(benchmark::State& state) {
    if (!QFileInfo::exists(sonda())) {
        state.SkipWithError("tavolex_sonda_avvio not built (it comes with the tests)");
        return;
    }
    QTemporaryDir casa;
    double processo = 0;
    // The first start creates the file; the measured ones open it.
    if (avvia(casa.path(), processo) < 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    double processi = 0;
    for (auto _ : state) {
        const double ms = avvia(casa.path(), processo);
        if (ms < 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        processi += processo;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["processo_ms"] =
        benchmark::Counter(processi / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_AvvioPrimoFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
