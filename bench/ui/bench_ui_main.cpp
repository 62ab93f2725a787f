// The screen benchmarks' one main: offscreen, the application's fonts and
// theme, as the program starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "ui/risorse.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argcQt = 1;
    QApplication app(argcQt, argv);
    tavolex::ui::registraRisorse();
    tavolex::ui::installaTema();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
