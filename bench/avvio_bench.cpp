#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// From the entry of the application library, which the engine runs once it
// has loaded it, to the first frame of the window on screen, on a warm
// database file: the watched twin of the program (the runner's own code,
// built with the tests beside the program) run as a child on a temporary
// HOME; it measures from inside and closes the window.

namespace {

QString sonda() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../runner/tavolex_sonda_avvio"));
}

// Milliseconds from the entry to the first frame, or -1; `processo` gets the
// child's own wall time, `dalMain` the first frame from the child's main.
double avvia(const QString& casa, double& processo, double& dalMain) {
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
    double entrata = -1;
    dalMain = -1;
    for (const QString& riga : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (riga.startsWith(QStringLiteral("ENTRATA_MS "))) entrata = riga.mid(11).toDouble();
        if (riga.startsWith(QStringLiteral("PRIMO_FRAME_MS "))) dalMain = riga.mid(15).toDouble();
    }
    return entrata < 0 || dalMain < 0 ? -1 : dalMain - entrata;
}

void BM_AvvioPrimoFrame(benchmark::State& state) {
    if (!QFileInfo::exists(sonda())) {
        state.SkipWithError("tavolex_sonda_avvio not built (it comes with the tests)");
        return;
    }
    QTemporaryDir casa;
    double processo = 0;
    double dalMain = 0;
    // The first start creates the file; the measured ones open it.
    if (avvia(casa.path(), processo, dalMain) < 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    double processi = 0;
    double dalMains = 0;
    for (auto _ : state) {
        const double ms = avvia(casa.path(), processo, dalMain);
        if (ms < 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        processi += processo;
        dalMains += dalMain;
        state.SetIterationTime(ms / 1000.0);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["dal_main_ms"] = benchmark::Counter(dalMains / n);
    state.counters["processo_ms"] = benchmark::Counter(processi / n);
}

}  // namespace

BENCHMARK(BM_AvvioPrimoFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
