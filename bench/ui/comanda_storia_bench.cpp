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
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <memory>
#include <utility>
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
using namespace tavolex::esiti;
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
    QFuture<void> sostituisciComanda(QWidget*, qint64) override {
        return QtFuture::makeReadyFuture();
    }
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

// Times the window's own repaints after a tap on "Conto", as the user sees
// them: each repaint request of the window is delivered here, so its end
// (the widgets painted into the backing store and flushed) is known. The
// bill is shown with its data once a repaint painted a line of its item
// list while the page held its data (the page's paint without data shows
// only its waiting circle); it is settled at the first such repaint after
// which the list's frame (its viewport's width, its scroll bar) no longer
// changed: a scroll bar that turns up later moves the amounts' column.
class SpiaPitturaConto : public QObject {
public:
    SpiaPitturaConto(RotteConto& rotte, QWidget& finestra, const QElapsedTimer& orologio)
        : _rotte(rotte), _finestra(finestra), _orologio(orologio) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SpiaPitturaConto() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool dipinto() const { return !_pitture.empty(); }
    // When the first repaint that showed the bill with its data ended, and
    // the UI thread's processor clock then.
    double dipintoMs() const { return _pitture.front().fineMs; }
    // The list's frame as it is now.
    std::pair<int, bool> cornice() const {
        auto* area = _rotte.conto
                         ? _rotte.conto->findChild<QScrollArea*>(QStringLiteral("scorrimento_voci"))
                         : nullptr;
        if (area == nullptr) return {-1, false};
        return {area->viewport()->width(), area->verticalScrollBar()->isVisible()};
    }
    // The repaint that showed the bill as it stays: the first one with its
    // data after the last one that painted another frame than the final one.
    struct Pittura {
        double fineMs = 0;
        double cpuMs = 0;
        std::pair<int, bool> cornice;
    };
    const Pittura& assestata() const {
        const std::pair<int, bool> finale = cornice();
        std::size_t i = _pitture.size() - 1;
        while (i > 0 && _pitture[i - 1].cornice == finale) --i;
        return _pitture[i];
    }
    int pitture() const { return static_cast<int>(_pitture.size()); }
    // When the first repaint that painted the page, with its data or not, ended.
    double paginaMs() const { return _paginaMs; }
    // When the last answer of the page's watches before the first repaint
    // with data started its delivery on this thread.
    double datiMs() const { return _datiMs; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && oggetto == &_finestra) {
            _pagina = false;
            _righe = false;
            oggetto->event(event);
            const double fine = ms();
            if (_pagina && _paginaMs == 0) _paginaMs = fine;
            if (_righe) _pitture.push_back({fine, cpuThreadMs(), cornice()});
            return true;
        }
        if (!_rotte.conto) return false;
        if (event->type() == QEvent::Paint) {
            if (oggetto == _rotte.conto) _pagina = true;
            auto* riga = qobject_cast<conto::RigaLista*>(oggetto);
            if (riga != nullptr && _rotte.conto->calcolo() && _rotte.conto->isAncestorOf(riga)) {
                _righe = true;
            }
        } else if (!dipinto() && dynamic_cast<WatchHandle*>(oggetto) != nullptr) {
            for (QObject* o = oggetto->parent(); o != nullptr; o = o->parent()) {
                if (o == _rotte.conto) {
                    _datiMs = ms();
                    break;
                }
            }
        }
        return false;
    }

private:
    double ms() const { return static_cast<double>(_orologio.nsecsElapsed()) / 1e6; }

    RotteConto& _rotte;
    QWidget& _finestra;
    const QElapsedTimer& _orologio;
    bool _pagina = false;
    bool _righe = false;
    double _paginaMs = 0;
    double _datiMs = 0;
    std::vector<Pittura> _pitture;
};

// From the tap to the end of the window's repaint that showed the bill with
// its data as it stays: the page made and pushed, its first paint, the
// worker's answers, the lines made and laid out and that repaint (and any
// later one that moved the list's frame). Beside it the UI thread's
// processor time over the same span, and when the first repaint with data
// ended.
void BM_ComandaStoriaToccoContoCentoRighe(benchmark::State& state) {
    BancoComandaStoria& b = banco();
    QAbstractButton* conto = b.pulsanteConto();
    if (conto == nullptr) {
        state.SkipWithError("no Conto button");
        return;
    }
    std::vector<double> cpu;
    std::vector<double> pagina;
    std::vector<double> dati;
    std::vector<double> primaPittura;
    std::vector<double> assestata;
    double primo = 0;
    int mostrati = 0;
    int pitture = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        SpiaPitturaConto spia(b.rotte, *b.navigatore, t);
        const double cpu0 = cpuThreadMs();
        t.start();
        conto->click();
        while (!spia.dipinto() && t.elapsed() < 10000) QCoreApplication::processEvents();
        // Until the list holds every line and the window painted them: what
        // the page still changes shows in the repaints the spy keeps.
        const auto completa = [&] {
            if (!b.rotte.conto) return true;
            auto* lista = b.rotte.conto->findChild<conto::ListaVoci*>();
            return lista != nullptr && lista->findChildren<conto::RigaLista*>().size() >= 101;
        };
        while (spia.dipinto() && !completa() && t.elapsed() < 10000) {
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        const bool dipinto = spia.dipinto();
        const double ms = dipinto ? spia.assestata().fineMs : static_cast<double>(t.elapsed());
        state.SetIterationTime(ms / 1e3);
        assestata.push_back(ms);
        // The first bill of the process: the fonts and pictures it alone uses are new.
        if (primo == 0) primo = ms;
        if (dipinto) {
            cpu.push_back(spia.assestata().cpuMs - cpu0);
            primaPittura.push_back(spia.dipintoMs());
            pitture = std::max(pitture, spia.pitture());
        }
        pagina.push_back(spia.paginaMs());
        dati.push_back(spia.datiMs());
        if (dipinto) {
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
    state.counters["ui_cpu_ms"] = mediana(cpu);
    state.counters["pagina_ms"] = mediana(pagina);
    state.counters["dati_ms"] = mediana(dati);
    state.counters["primo_ms"] = primo;
    state.counters["prima_pittura_ms"] = mediana(primaPittura);
    state.counters["assestata_ms"] = mediana(assestata);
    state.counters["oltre_100_ms"] = static_cast<double>(
        std::count_if(assestata.begin(), assestata.end(), [](double v) { return v > 100; }));
    state.counters["pitture_con_righe"] = pitture;
}
// Enough rounds for a median whatever the machine's load.
BENCHMARK(BM_ComandaStoriaToccoContoCentoRighe)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
