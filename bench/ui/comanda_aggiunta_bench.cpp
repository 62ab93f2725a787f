// The order page on an order of 200 rows, offscreen at 1280 × 720, over a
// real database: a product tap, from the tap to the page painted with the
// new row selected (the write, the order's emission, the redraw and the
// paint; the page keeps the choices, so none is read). It must fit in two frames
// (33 ms). Between taps, untimed, the new row is taken away again. Beside
// the wall time, the UI thread's own part (the tap, the passes of the event
// loop that did work and the paint; not its waits for the worker).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "passate.h"
#include "pittura.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/comanda/listino.h"
#include "screens/comanda/pannello_conto.h"
#include "screens/comanda/prodotti_listino.h"
#include "servizi/servizi.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::attendi;

namespace {

template <class P>
bool fino(P condizione) {
    QElapsedTimer t;
    t.start();
    while (!condizione()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// The page opens no other page here.
struct RotteFerme : Rotte {
    QFuture<void> apriComanda(qint64) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> sostituisciComanda(QWidget*, qint64) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> apriConto(qint64) override { return QtFuture::makeReadyFuture(false); }
    QFuture<void> apriBanco(QWidget*) override { return QtFuture::makeReadyFuture(); }
    QWidget* creaSezione(Sezione) override { return nullptr; }
    QWidget* creaImpostazioni() override { return nullptr; }
};

// The services over a temporary folder (the first data: nothing here
// prints), an order of 200 free items and its page pushed on a navigator.
struct BancoComanda {
    QTemporaryDir cartella;
    std::unique_ptr<Servizi> servizi;
    std::unique_ptr<Pendenti> pendenti;
    std::unique_ptr<Navigatore> navigatore;
    RotteFerme rotte;
    ComandaScreen* schermo = nullptr;
    qint64 comandaId = 0;
    QImage tela;

    BancoComanda() {
        ServiziConfig config;
        config.posizione =
            DbLocation::inFolder(cartella.filePath(QStringLiteral("Documenti")), QDir::tempPath());
        servizi = std::make_unique<Servizi>(config);
        ZeltoRepo& repo = servizi->repo();
        repo.setOperatore(QStringLiteral("Banco"));
        comandaId = attendi(repo.apriComanda(4, 1));
        for (int i = 0; i < 200; ++i) {
            attendi(repo.aggiungiVoceLibera(comandaId, QStringLiteral("Voce %1").arg(i),
                                            250 + 37 * i, 1 + i % 4));
        }
        pendenti = std::make_unique<Pendenti>();
        navigatore = std::make_unique<Navigatore>();
        navigatore->resize(1280, 720);
        navigatore->push(new QWidget);
        schermo = new ComandaScreen(
            {repo, servizi->listino(), servizi->conto(), servizi->stampaCucina(),
             servizi->sessione(), *navigatore,
             [](Permesso) { return QtFuture::makeReadyFuture(true); }, *pendenti},
            rotte, comandaId);
        navigatore->push(schermo);
        navigatore->show();
        fino([&] { return schermo->pannello() != nullptr && schermo->pannello()->isVisible(); });
        tela = QImage(schermo->size(), QImage::Format_ARGB32_Premultiplied);
    }

    ~BancoComanda() {
        navigatore.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pendenti.reset();
        attendi(servizi->db().run([](Conn&) {}));
        servizi.reset();
    }

    ProdottoTile* tessera(qint64 prodottoId) const {
        for (ProdottoTile* t : schermo->listino()->griglia()->tiles()) {
            if (t->isVisible() && t->prodotto().prodotto.id == prodottoId) return t;
        }
        return nullptr;
    }
};

void BM_ComandaToccoProdottoDuecentoRighe(benchmark::State& state) {
    BancoComanda b;
    fino([&] { return b.tessera(1) != nullptr; });
    ProdottoTile* tessera = b.tessera(1);
    int mostrate = 0;
    std::vector<double> ui;
    std::vector<double> cpu;
    for (auto _ : state) {
        // The UI thread's own work: the tap, the event loop passes that did
        // something (not the waits for the worker) and the paint.
        QElapsedTimer tocco;
        double cpuTocco = bench::cpuThreadMs();
        tocco.start();
        tessera->click();
        double uiMs = static_cast<double>(tocco.nsecsElapsed()) / 1e6;
        cpuTocco = bench::cpuThreadMs() - cpuTocco;
        std::optional<qint64> nuova;
        const bench::TempoUi passate = bench::misuraPassate([&] {
            nuova = b.schermo->rigaScelta();
            return nuova && b.schermo->pannello()->tile(*nuova) != nullptr;
        });
        QElapsedTimer pittura;
        double cpuPittura = bench::cpuThreadMs();
        pittura.start();
        bench::dipingi(*b.schermo, b.tela);
        uiMs += passate.totaleMs + static_cast<double>(pittura.nsecsElapsed()) / 1e6;
        cpuPittura = bench::cpuThreadMs() - cpuPittura;
        state.PauseTiming();
        ui.push_back(uiMs);
        cpu.push_back(cpuTocco + passate.totaleCpuMs + cpuPittura);
        if (nuova && b.schermo->pannello()->tile(*nuova) != nullptr) ++mostrate;
        // Taken away, so every tap adds a new row to an order of 200.
        if (nuova) attendi(b.servizi->repo().cambiaQuantita(*nuova, -1));
        fino([&] { return nuova && b.schermo->pannello()->tile(*nuova) == nullptr; });
        state.ResumeTiming();
    }
    state.counters["mostrate"] = mostrate;
    state.counters["righe"] = static_cast<double>(b.schermo->pannello()->tiles().size());
    state.counters["ui_ms"] = bench::mediana(ui);
    state.counters["ui_cpu_ms"] = bench::mediana(cpu);
}
BENCHMARK(BM_ComandaToccoProdottoDuecentoRighe)->Unit(benchmark::kMillisecond);

}  // namespace
