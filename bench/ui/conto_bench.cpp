// The bill page on an order of 200 rows, offscreen at 1280 × 720: a keypad
// key, a method tap, an emission of the remainder and, in split mode, a
// stepper tap, each followed by the whole page painted, as a frame would be.
// Each must fit in one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QPromise>
#include <memory>
#include <utility>

#include "esiti/emissione.h"
#include "pittura.h"
#include "screens/conto/conto_screen.h"
#include "screens/conto/divisione.h"
#include "screens/conto/pagamento.h"
#include "servizi/servizi.h"
#include "ui/asincrono.h"
#include "ui/navigatore.h"
#include "ui/osservazione.h"
#include "ui/pendenti.h"

using namespace tavolex;
using namespace tavolex::esiti;
using namespace tavolex::ui;
using tavolex::bench::attendi;

namespace {

// The services over a temporary folder, an order of 200 rows (a gift and a
// priced child among them) and its bill page pushed on a navigator.
struct BancoConto {
    QTemporaryDir cartella;
    std::unique_ptr<Servizi> servizi;
    std::unique_ptr<Pendenti> pendenti;
    std::unique_ptr<Navigatore> navigatore;
    std::unique_ptr<Emissione> emissione;
    // The prints asked, answered by the benchmark itself: nothing reaches a printer.
    QList<std::shared_ptr<QPromise<RisultatoRt>>> stampe;
    ContoScreen* schermo = nullptr;
    QImage tela;

    BancoConto() {
        ServiziConfig config;
        config.posizione =
            DbLocation::inFolder(cartella.filePath(QStringLiteral("Documenti")), QDir::tempPath());
        servizi = std::make_unique<Servizi>(config);
        ZeltoRepo& repo = servizi->repo();
        repo.setOperatore(QStringLiteral("Banco"));
        const qint64 id = attendi(repo.apriComanda(4, 1));
        QList<qint64> righe;
        for (int i = 0; i < 200; ++i) {
            righe << attendi(repo.aggiungiVoceLibera(id, QStringLiteral("Voce %1").arg(i),
                                                     250 + 37 * i, 1 + i % 3));
        }
        attendi(repo.cambiaQuantita(righe[10], 1.5));
        attendi(repo.omaggio(righe[20], 1));
        pendenti = std::make_unique<Pendenti>();
        navigatore = std::make_unique<Navigatore>();
        navigatore->resize(1280, 720);
        navigatore->push(new QWidget);
        emissione = std::make_unique<Emissione>(ServiziEmissione{
            servizi->conto(),
            [this](qint64) {
                auto p = std::make_shared<QPromise<RisultatoRt>>();
                p->start();
                stampe << p;
                return p->future();
            },
            servizi->sessione(), *navigatore, *pendenti});
        schermo = new ContoScreen(id, {servizi->conto(), servizi->vies(), *emissione, *navigatore,
                                       [](Permesso) { return QtFuture::makeReadyFuture(true); },
                                       *pendenti});
        navigatore->push(schermo);
        navigatore->show();
        QElapsedTimer t;
        t.start();
        while (!schermo->calcolo() && t.elapsed() < 10000) QCoreApplication::processEvents();
        // Every line made before the timings: the ones beyond the first screen follow a frame.
        if (auto* lista = schermo->findChild<conto::ListaVoci*>()) lista->righe();
        tela = QImage(schermo->size(), QImage::Format_ARGB32_Premultiplied);
    }

    ~BancoConto() {
        emissione.reset();
        for (auto& p : stampe) p->finish();
        navigatore.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pendenti.reset();
        attendi(servizi->db().run([](Conn&) {}));
        servizi.reset();
    }

    QAbstractButton* tasto(const QString& nome) {
        for (auto* b : schermo->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->accessibleName() == nome) return b;
        }
        return nullptr;
    }

    void dipingi() {
        tela.fill(Qt::white);
        QPainter p(&tela);
        schermo->render(&p);
        p.end();
        benchmark::DoNotOptimize(tela.bits());
    }
};

void BM_ContoTastoDuecentoRighe(benchmark::State& state) {
    BancoConto b;
    QAbstractButton* cinque = b.tasto(QStringLiteral("5"));
    QAbstractButton* cancella = b.tasto(QStringLiteral("Cancella"));
    int giro = 0;
    for (auto _ : state) {
        (giro++ % 2 ? cancella : cinque)->click();
        b.dipingi();
    }
    state.counters["righe_parte"] = static_cast<double>(b.schermo->calcolo()->parte.righe.size());
}
BENCHMARK(BM_ContoTastoDuecentoRighe)->Unit(benchmark::kMillisecond);

void BM_ContoModalitaDuecentoRighe(benchmark::State& state) {
    BancoConto b;
    QAbstractButton* carta = b.tasto(QStringLiteral("Carta"));
    QAbstractButton* contanti = b.tasto(QStringLiteral("Contanti"));
    int giro = 0;
    for (auto _ : state) {
        (giro++ % 2 ? contanti : carta)->click();
        b.dipingi();
    }
}
BENCHMARK(BM_ContoModalitaDuecentoRighe)->Unit(benchmark::kMillisecond);

// A new remainder handed to the page as the watch would, alternating two
// values that differ in one row, then the page painted.
void BM_ContoEmissioneDuecentoRighe(benchmark::State& state) {
    BancoConto b;
    auto* osservazione =
        dynamic_cast<Osservazione<Residuo>*>(b.schermo->findChild<OsservazioneBase*>("residuo"));
    if (osservazione == nullptr || !osservazione->valore()) {
        state.SkipWithError("nessun residuo");
        return;
    }
    const Residuo a = *osservazione->valore();
    Residuo c = a;
    const qint64 riga = c.vista.righe[5].riga.id;
    c.qta[riga] = 0.0;
    c.importi[riga] = 0;
    const auto consegna = osservazione->suValore();
    int giro = 0;
    for (auto _ : state) {
        consegna(giro++ % 2 ? a : c);
        b.dipingi();
    }
}
BENCHMARK(BM_ContoEmissioneDuecentoRighe)->Unit(benchmark::kMillisecond);

// Split mode on: a stepper of a row in the middle of the list, up and down,
// then the page painted (the list, the part and the amount).
void BM_ContoSplitPassoDuecentoRighe(benchmark::State& state) {
    BancoConto b;
    b.tasto(QStringLiteral("Split conto"))->click();
    auto* lista = b.schermo->findChild<conto::ListaVoci*>();
    if (lista == nullptr || lista->righe().size() < 200) {
        state.SkipWithError("nessuna lista");
        return;
    }
    conto::RigaLista* riga = lista->righe()[100];
    int giro = 0;
    for (auto _ : state) {
        (giro++ % 2 ? riga->meno() : riga->piu())->click();
        b.dipingi();
    }
    state.counters["righe"] = static_cast<double>(lista->righe().size());
}
BENCHMARK(BM_ContoSplitPassoDuecentoRighe)->Unit(benchmark::kMillisecond);

// A tap on the issue button until the busy overlay is painted: the document
// is stored on the database worker and printed off the UI thread, so the tap
// itself only raises the busy flag. Between taps (not timed) the print answers
// an error and its dialog is closed, which clears the flag.
void BM_ContoTapEmettiVelo(benchmark::State& state) {
    BancoConto b;
    auto* azione = b.schermo->findChild<QAbstractButton*>(QStringLiteral("azione"));
    if (azione == nullptr || !azione->isEnabled()) {
        state.SkipWithError("nessun pulsante di emissione");
        return;
    }
    for (auto _ : state) {
        azione->click();
        b.dipingi();
        state.PauseTiming();
        if (!b.schermo->occupato()->attivo()) state.SkipWithError("il velo non si mostra");
        QElapsedTimer t;
        t.start();
        while (b.stampe.isEmpty() && t.elapsed() < 10000) QCoreApplication::processEvents();
        for (auto& p : std::exchange(b.stampe, {})) {
            p->addResult(RisultatoRt{EsitoRt::errore, QStringLiteral("Stampante spenta."), {}, {}});
            p->finish();
        }
        while (b.navigatore->inCima() == b.schermo && t.elapsed() < 10000) {
            QCoreApplication::processEvents();
        }
        b.navigatore->pop();
        while (b.schermo->occupato()->attivo() && t.elapsed() < 10000) {
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ContoTapEmettiVelo)->Unit(benchmark::kMillisecond);

}  // namespace
