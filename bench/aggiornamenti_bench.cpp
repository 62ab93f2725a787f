// The download of a 100 MB installer: it goes to its file and its digest a
// chunk at a time, so the resident memory must stay flat. The feed and the
// installer come from the loopback double of the tests.
#include <QDir>
#include <QJsonObject>
#include <QThread>

#include "bench_support.h"
#include "data/aggiornamenti.h"
#include "doubles/aggiornamenti_double.h"
#include "doubles/azioni_dispositivo_finte.h"

namespace tavolex::bench {
namespace {

void BM_Installatore100MB(benchmark::State& state) {
    constexpr qint64 dimensione = 100LL * 1024 * 1024;
    BenchDb b;
    QTemporaryDir temp;
    test::AggiornamentiDouble feed;
    feed.serviInstallatore({.dimensione = dimensione, .pezzo = 64 * 1024});
    feed.rispondiFeed(feed.voce(18, dimensione));
    ConfigAggiornamenti config;
    config.server = feed.server();
    config.cartellaTemp = temp.path();
    config.clock = serviceClock();
    Aggiornamenti servizio(*b.db, std::make_shared<test::AzioniDispositivoFinte>(), 17,
                           QStringLiteral("1.0.13"), config);
    if (!await(servizio.controlla())) {
        state.SkipWithError("feed check failed");
        return;
    }

    double piccoMB = 0;
    for (auto _ : state) {
        PiccoResidente picco;
        QFuture<void> f = servizio.scarica();
        pumpUntil([&] { return f.isFinished(); }, 240000);
        const double sopraBase = picco.fine();
        if (servizio.fase() != FaseAggiornamento::pronta || servizio.ricevuti() != dimensione) {
            state.SkipWithError("download did not complete");
            return;
        }
        piccoMB = sopraBase;
    }
    state.counters["installatore_MB"] = static_cast<double>(dimensione) / (1024.0 * 1024.0);
    state.counters["picco_sopra_base_MB"] = piccoMB;
}
BENCHMARK(BM_Installatore100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavolex::bench
