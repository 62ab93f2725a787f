// The update page during the download of a 100 MB installer from the tests'
// loopback double: what one download notice costs the UI thread (the page's
// bar and amount line, the gate's check), measured around every listener of
// the notice. The goal is under 1 ms per notice; the frame that shows the
// moved bar is painted apart and measured too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <memory>

#include "bench_support.h"
#include "data/aggiornamenti.h"
#include "data/operatori_repo.h"
#include "data/zelto_repo.h"
#include "doubles/aggiornamenti_double.h"
#include "doubles/azioni_dispositivo_finte.h"
#include "pittura.h"
#include "screens/aggiornamenti/aggiornamento_screen.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "ui/navigatore.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;

namespace {

void BM_AggiornamentoNotiziaDownload100MB(benchmark::State& state) {
    constexpr qint64 dimensione = 100LL * 1024 * 1024;
    bench::BenchDb b;
    QTemporaryDir temp;
    test::AggiornamentiDouble feed;
    feed.serviInstallatore({.dimensione = dimensione, .pezzo = 64 * 1024});
    feed.rispondiFeed(feed.voce(18, dimensione));
    ConfigAggiornamenti config;
    config.server = feed.server();
    config.cartellaTemp = temp.path();
    config.clock = bench::serviceClock();
    Aggiornamenti servizio(*b.db, std::make_shared<test::AzioniDispositivoFinte>(), 17,
                           QStringLiteral("1.0.13"), config);
    if (!bench::await(servizio.controlla())) {
        state.SkipWithError("feed check failed");
        return;
    }
    ZeltoRepo repo(*b.db, config.clock);
    OperatoriRepo operatori(*b.db);
    Sessione sessione(operatori);

    // Timed from the first listener of the notice to the last.
    QElapsedTimer orologio;
    bench::Samples notizie;
    QObject::connect(&servizio, &Aggiornamenti::cambiato, [&] { orologio.start(); });

    auto finestra = std::make_unique<FinestraPrincipale>();
    finestra->resize(1280, 720);
    ServiziAggiornamento servizi{
        .aggiornamenti = servizio, .repo = repo, .permesso = [](Permesso, Navigatore&) {
            return QtFuture::makeReadyFuture(true);
        }};
    finestra->navigatore()->push(new QWidget);
    finestra->navigatore()->push(new AggiornamentoScreen(servizi, *finestra->navigatore(), false));
    finestra->strati()->imposta(
        Strati::Livello::aggiornamento,
        new BloccoAggiornamento(servizi, sessione, *finestra->navigatore()));
    finestra->show();
    QCoreApplication::processEvents();
    QObject::connect(&servizio, &Aggiornamenti::cambiato, [&] {
        if (servizio.fase() == FaseAggiornamento::scarica && servizio.ricevuti() > 0)
            notizie.us.push_back(static_cast<double>(orologio.nsecsElapsed()) / 1000.0);
    });

    bench::Samples fotogrammi;
    QImage tela(finestra->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QFuture<void> f = servizio.scarica();
        bench::pumpUntil(
            [&] {
                // A frame now and then, as the screen would show the moved bar.
                if (notizie.us.size() % 64 == 1 &&
                    fotogrammi.us.size() < notizie.us.size() / 64 + 1)
                    bench::timed(fotogrammi, [&] { bench::dipingi(*finestra, tela); });
                return f.isFinished();
            },
            240000);
        if (servizio.fase() != FaseAggiornamento::pronta || servizio.ricevuti() != dimensione) {
            state.SkipWithError("download did not complete");
            return;
        }
    }
    state.counters["notizie"] = static_cast<double>(notizie.us.size());
    state.counters["notizia_p50_us"] = notizie.quantile(0.5);
    state.counters["notizia_p99_us"] = notizie.quantile(0.99);
    state.counters["notizia_max_us"] = notizie.quantile(1.0);
    state.counters["fotogramma_p50_us"] = fotogrammi.quantile(0.5);
    finestra->navigatore()->popToFirst();
    finestra.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bench::await(b.db->run([](Conn&) {}));
}
BENCHMARK(BM_AggiornamentoNotiziaDownload100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
