#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <ctime>

// Watched queries deliver through the event loop, so the benchmarks need an
// application object on the main thread.
int main(int argc, char** argv) {
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
