// The order page over a year of history (50,000 receipts), offscreen at
// 1280 × 720: a tap on a dish with choices until its chooser is painted
// (goal: one frame, 16.7 ms), and a tap on "Conto" for an order of 100 rows
// until the window has painted the bill with its data (goal: 100 ms). Each
// figure is the wall time from the tap to the end of that paint; beside it
// the UI thread's own part (the tap, the event loop passes that did work,
// the paint) on the wall clock and on the thread's processor clock.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <memory>
#include <vector>

#include "banco_storia.h"
#include "db/watch.h"
#include "esiti/emissione.h"
#include "passate.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/comanda/listino.h"
#include "screens/comanda/prodotti_listino.h"
#include "screens/conto/conto_screen.h"
#include "screens/conto/divisione.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::await;
using tavolex::bench::cpuThreadMs;
using tavolex::bench::dipingi;
using tavolex::bench::mediana;

namespace {

// The bill pushed as the application's routes push it; nothing else opens.
struct RotteConto : Rotte {
    std::function<ContoScreen*(qint64)> crea;
    QPointer<ContoScreen> conto;
    Navigatore* navigatore = nullptr;

    QFuture<void> apriComanda(qint64) override { return QtFuture::makeReadyFuture(); }
    QFuture<bool> apriConto(qint64 comandaId) override {
        conto = crea(comandaId);
        navigatore->push(conto);
        return QtFuture::makeReadyFuture(false);
    }
    QFuture<void> apriBanco(QWidget*) override { return QtFuture::makeReadyFuture(); }
    QWidget* creaSezione(Sezione) override { return nullptr; }
    QWidget* creaImpostazioni() override { return nullptr; }
};

// A free table's order of 100 rows and its page, a choice "Cottura" linked
// to the first product of the catalogue's grid.
struct BancoComandaStoria : tavolex::bench::BancoStoria {
    RotteConto rotte;
    std::unique_ptr<Emissione> emissione;
    ComandaScreen* schermo = nullptr;
    qint64 prodottoId = 0;

    BancoComandaStoria() {
        ZeltoRepo& repo = servizi->repo();
        repo.setOperatore(QStringLiteral("Banco"));
        const qint64 id = await(repo.apriComanda(4, storia->info.tavoliLiberi.first()));
        for (int i = 0; i < 100; ++i) {
            await(repo.aggiungiVoceLibera(id, QStringLiteral("Voce %1").arg(i), 250 + 37 * i,
                                          1 + i % 4));
        }
        // Nothing is issued here: a print asked would wait for ever.
        emissione = std::make_unique<Emissione>(ServiziEmissione{
            servizi->conto(),
            [](qint64) {
                return QtFuture::makeReadyFuture(RisultatoRt{EsitoRt::errore, {}, {}, {}});
            },
            servizi->sessione(), *navigatore, *pendenti});
        const auto permesso = [](Permesso) { return QtFuture::makeReadyFuture(true); };
        rotte.navigatore = navigatore.get();
        rotte.crea = [this, permesso](qint64 comandaId) {
            return new ContoScreen(comandaId, {servizi->conto(), servizi->vies(), *emissione,
                                               *navigatore, permesso, *pendenti});
        };
        navigatore->push(new QWidget);
        schermo =
            new ComandaScreen({repo, servizi->listino(), servizi->conto(), servizi->stampaCucina(),
                               servizi->sessione(), *navigatore, permesso, *pendenti},
                              rotte, id);
        navigatore->push(schermo);
        navigatore->show();
        tavolex::bench::pumpUntil([&] { return primaTessera() != nullptr; });
        if (ProdottoTile* t = primaTessera()) prodottoId = t->prodotto().prodotto.id;
        await(servizi->listino().salvaScelta(true, QStringLiteral("Cottura"), std::nullopt,
                                             {{QStringLiteral("Al sangue"), std::nullopt, 0},
                                              {QStringLiteral("Media"), std::nullopt, 150},
                                              {QStringLiteral("Ben cotta"), std::nullopt, 0}},
                                             {prodottoId}));
        // The page's kept choices follow the change.
        worker();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        tela = QImage(navigatore->size(), QImage::Format_ARGB32_Premultiplied);
    }

    ~BancoComandaStoria() {
        // Before the navigator: it asks its questions there.
        emissione.reset();
        navigatore.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ProdottoTile* primaTessera() const {
        if (schermo->listino() == nullptr) return nullptr;
        for (ProdottoTile* t : schermo->listino()->griglia()->tiles()) {
            if (t->isVisible()) return t;
        }
        return nullptr;
    }
    ProdottoTile* tessera(qint64 id) const {
        for (ProdottoTile* t : schermo->listino()->griglia()->tiles()) {
            if (t->isVisible() && t->prodotto().prodotto.id == id) return t;
        }
        return nullptr;
    }
    QAbstractButton* pulsanteConto() const {
        for (auto* b : schermo->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->text() == QStringLiteral("Conto")) return b;
        }
        return nullptr;
    }
    bool sceltaAperta() const {
        return navigatore->voci() > 2 &&
               navigatore->inCima()->findChild<QWidget*>(QStringLiteral("chiedi_opzioni"));
    }
    // The paint of a frame: what is laid out late, then the whole window.
    void fotogramma() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dipingi(*navigatore, tela);
    }
};

std::unique_ptr<BancoComandaStoria>& fisso() {
    static std::unique_ptr<BancoComandaStoria> b;
    return b;
}

// Built at the first step; its widgets and services go while the
// application still exists.
BancoComandaStoria& banco() {
    if (!fisso()) {
        fisso() = std::make_unique<BancoComandaStoria>();
        qAddPostRoutine([] { fisso().reset(); });
    }
    return *fisso();
}

void BM_ComandaStoriaToccoPiattoConScelte(benchmark::State& state) {
    BancoComandaStoria& b = banco();
    ProdottoTile* tessera = b.tessera(b.prodottoId);
    if (tessera == nullptr) {
        state.SkipWithError("no dish tile");
        return;
    }
    std::vector<double> cpu;
    int passateAttese = 0;
    int aperte = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu0 = cpuThreadMs();
        t.start();
        tessera->click();
        // Opened in the tap itself; a pass of the event loop only if it had to wait.
        while (!b.sceltaAperta() && t.elapsed() < 10000) {
            QCoreApplication::processEvents();
            ++passateAttese;
        }
        b.fotogramma();
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        cpu.push_back(cpuThreadMs() - cpu0);
        if (b.sceltaAperta()) ++aperte;
        b.navigatore->chiudi(b.navigatore->inCima());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["aperte"] = aperte;
    state.counters["passate_attese"] = passateAttese;
    state.counters["ui_cpu_ms"] = mediana(cpu);
}
BENCHMARK(BM_ComandaStoriaToccoPiattoConScelte)->UseManualTime()->Unit(benchmark::kMillisecond);

// Notes the window's own paint of the bill's item lines, as the user sees
// it: a paint of a line of the bill's list delivered while the bill holds
// its data (the page's paint without data shows only its waiting circle).
class SpiaPitturaConto : public QObject {
public:
    SpiaPitturaConto(RotteConto& rotte, const QElapsedTimer& orologio)
        : _rotte(rotte), _orologio(orologio) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SpiaPitturaConto() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool dipinto() const { return _dipinto; }
    // The page painted at all, with its data or not.
    bool paginaDipinta() const { return _pagina; }
    // When the last answer of the page's watches before that paint started
    // its delivery on this thread, in ms on the clock given.
    double datiMs() const { return _datiMs; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (event->type() == QEvent::Paint && oggetto == _rotte.conto) _pagina = true;
        if (!_dipinto && _rotte.conto && dynamic_cast<WatchHandle*>(oggetto) != nullptr) {
            for (QObject* o = oggetto->parent(); o != nullptr; o = o->parent()) {
                if (o == _rotte.conto) {
                    _datiMs = static_cast<double>(_orologio.nsecsElapsed()) / 1e6;
                    break;
                }
            }
        }
        if (!_dipinto && event->type() == QEvent::Paint && _rotte.conto &&
            _rotte.conto->calcolo().has_value()) {
            auto* riga = qobject_cast<conto::RigaLista*>(oggetto);
            _dipinto = riga != nullptr && _rotte.conto->isAncestorOf(riga);
        }
        return false;
    }

private:
    RotteConto& _rotte;
    const QElapsedTimer& _orologio;
    bool _dipinto = false;
    bool _pagina = false;
    double _datiMs = 0;
};

// From the tap to the end of the event loop pass in which the window painted
// the bill with its data: the page made and pushed, its first paint, the
// worker's answers, the lines made and laid out and that paint. Beside it
// the UI thread's own part of it (the passes that did some work) on the
// wall clock and on the thread's processor clock.
void BM_ComandaStoriaToccoContoCentoRighe(benchmark::State& state) {
    BancoComandaStoria& b = banco();
    QAbstractButton* conto = b.pulsanteConto();
    if (conto == nullptr) {
        state.SkipWithError("no Conto button");
        return;
    }
    std::vector<double> ui;
    std::vector<double> cpu;
    std::vector<double> pagina;
    std::vector<double> dati;
    double primo = 0;
    int mostrati = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        SpiaPitturaConto spia(b.rotte, t);
        const double cpu0 = cpuThreadMs();
        t.start();
        conto->click();
        double uiMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        double uiCpuMs = cpuThreadMs() - cpu0;
        // When the pass that first painted the page ended.
        double primaPittura = 0;
        while (!spia.dipinto() && t.elapsed() < 10000) {
            QElapsedTimer passo;
            const double cpuPasso = cpuThreadMs();
            passo.start();
            QCoreApplication::processEvents();
            const double ms = static_cast<double>(passo.nsecsElapsed()) / 1e6;
            if (ms > 0.05) {
                uiMs += ms;
                uiCpuMs += cpuThreadMs() - cpuPasso;
            }
            if (primaPittura == 0 && spia.paginaDipinta()) {
                primaPittura = static_cast<double>(t.nsecsElapsed()) / 1e6;
            }
        }
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        // The first bill of the process: the fonts and pictures it alone uses are new.
        if (primo == 0) primo = ms;
        ui.push_back(uiMs);
        cpu.push_back(uiCpuMs);
        pagina.push_back(primaPittura);
        dati.push_back(spia.datiMs());
        if (spia.dipinto()) {
            ++mostrati;
            state.counters["righe_parte"] =
                static_cast<double>(b.rotte.conto->calcolo()->parte.righe.size());
        }
        // Off the clock: the bill closed, the order page back and painted, the worker idle.
        if (b.rotte.conto) b.navigatore->chiudi(b.rotte.conto);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        b.worker();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    state.counters["mostrati"] = mostrati;
    state.counters["ui_ms"] = mediana(ui);
    state.counters["ui_cpu_ms"] = mediana(cpu);
    state.counters["pagina_ms"] = mediana(pagina);
    state.counters["dati_ms"] = mediana(dati);
    state.counters["primo_ms"] = primo;
}
// Enough rounds for a median whatever the machine's load.
BENCHMARK(BM_ComandaStoriaToccoContoCentoRighe)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
