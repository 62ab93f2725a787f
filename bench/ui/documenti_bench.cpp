// The documents archive on a year of history (50,000 receipts, about 140 a
// day): a day change (the new list delivered and drawn), a scroll step of the
// list and a selection's detail shown, each in UI-thread time with the whole
// page painted, as a frame would be; each must fit in one frame (16.7 ms).
// The worker's queries behind them are timed on their own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

#include "banco_storia.h"
#include "esiti/emissione.h"
#include "screens/documenti/dettaglio.h"
#include "screens/documenti/documenti_screen.h"
#include "screens/documenti/elenco_documenti.h"
#include "servizi/servizi.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

using namespace tavolex;
using namespace tavolex::esiti;
using namespace tavolex::ui;
using tavolex::bench::dipingi;
using tavolex::bench::HistoryDb;

namespace {

using tavolex::bench::await;

// The program's services over a copy of the history, its printers pointed
// at the loopback before anything could print, and the archive pushed on a
// navigator at 1280 × 720.
struct BancoDocumenti : tavolex::bench::BancoStoria {
    // As a member of the derived struct it is destroyed before the members of BancoStoria, so it
    // goes while the services, the navigator and the pending work it was built on still exist.
    std::unique_ptr<Emissione> emissione;
    DocumentiScreen* schermo = nullptr;
    // Today as the page reports it, not read from the system date here; the benchmarks count their
    // days back from it.
    QDate oggi;

    BancoDocumenti() {
        navigatore->push(new QWidget);
        // Held as a pointer so that the lambda below keeps its own copy: it is called long after
        // this constructor's locals are gone.
        StampaFiscale* stampa = &servizi->stampaFiscale();
        emissione = std::make_unique<Emissione>(
            ServiziEmissione{servizi->conto(), [stampa](qint64 id) { return stampa->emetti(id); },
                             servizi->sessione(), *navigatore, *pendenti});
        // The permission callback ignores which permission is asked and returns an already
        // finished future holding true, so no answer has to be awaited.
        schermo = new DocumentiScreen(
            {servizi->conto(), *emissione, servizi->stampaCucina(), *navigatore,
             [](Permesso) { return QtFuture::makeReadyFuture(true); }, config.clock});
        navigatore->push(schermo);
        navigatore->show();
        oggi = schermo->oggi();
        // The first list arrives asynchronously and elenco() holds no value until then; waiting
        // here keeps the opening of the page out of the benchmarks.
        tavolex::bench::pumpUntil([&] { return schermo->elenco().has_value(); });
        tela = QImage(schermo->size(), QImage::Format_ARGB32_Premultiplied);
    }

    // Hides the base version to fix its argument to this page; the nanoseconds it returns are
    // added by the callers to their own.
    qint64 consegnaEDipingi() { return BancoStoria::consegnaEDipingi(*schermo); }
};

// One bench for the whole run, built at the first call, which comes before the caller's timed
// loop. The page is shared, so the day one benchmark leaves selected is where the next one starts.
BancoDocumenti& banco() {
    static BancoDocumenti b;
    return b;
}

// The time is the sum of two stretches: the request made by _vai, then the delivery and painting.
// What happens between them is left out.
void BM_Documenti_CambioGiorno(benchmark::State& state) {
    BancoDocumenti& b = banco();
    int giro = 0;
    for (auto _ : state) {
        // Gives yesterday, the day before, yesterday again (giro 0, 1, 2), so each iteration asks
        // for a different day from the one before it.
        const QDate giorno = b.oggi.addDays(-(1 + giro++ % 2));
        QElapsedTimer t;
        t.start();
        b.schermo->_vai(giorno);
        qint64 ns = t.nsecsElapsed();
        // The clock was read just above, so the time spent in this call is not counted.
        b.worker();
        ns += b.consegnaEDipingi();
        // Without a filled list the painting would time an empty page. SkipWithError only marks
        // the run, so the break is what leaves the loop.
        if (!b.schermo->elenco() || b.schermo->elenco()->isEmpty()) {
            state.SkipWithError("no list delivered");
            break;
        }
        // Manual times are in seconds: 4,000,000 ns become 0.004, reported as 4 ms.
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    state.counters["documenti"] =
        b.schermo->elenco() ? static_cast<double>(b.schermo->elenco()->size()) : 0;
}
// Manual time makes the library use the values set in the loop; its own clock would include the
// worker's share.
BENCHMARK(BM_Documenti_CambioGiorno)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Documenti_Scorrimento(benchmark::State& state) {
    BancoDocumenti& b = banco();
    b.schermo->_vai(b.oggi.addDays(-1));
    tavolex::bench::pumpUntil([&] { return b.schermo->elenco().has_value(); });
    QScrollBar* barra = b.schermo->elencoDocumenti()->area()->verticalScrollBar();
    int verso = 1;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Steps of 76 pixels that bounce at the ends, so the list keeps moving. With a maximum of
        // 1000 the value climbs to 988; the next step would be 1064, so the direction flips and it
        // goes to 912.
        int valore = barra->value() + verso * 76;
        if (valore > barra->maximum() || valore < 0) {
            verso = -verso;
            valore = barra->value() + verso * 76;
        }
        barra->setValue(valore);
        dipingi(*b.schermo, b.tela);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_Documenti_Scorrimento)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Documenti_Dettaglio(benchmark::State& state) {
    BancoDocumenti& b = banco();
    b.schermo->_vai(b.oggi.addDays(-1));
    tavolex::bench::pumpUntil([&] { return b.schermo->elenco().has_value(); });
    // A copy, so that the reference taken in each iteration stays valid whatever the page does to
    // its own list. The index wraps, starting again from the first document after the last.
    const QList<DocumentoElenco> voci = *b.schermo->elenco();
    int i = 0;
    for (auto _ : state) {
        const DocumentoElenco& v = voci[i++ % voci.size()];
        QElapsedTimer t;
        t.start();
        b.schermo->_apri(v);
        qint64 ns = t.nsecsElapsed();
        b.worker();
        ns += b.consegnaEDipingi();
        _Dettaglio* d = b.schermo->dettaglio();
        // A missing detail, or one still without its data, would make the painting look cheaper
        // than it is.
        if (d == nullptr || !d->vista()) {
            state.SkipWithError("no detail delivered");
            break;
        }
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        // The previous detail's deferred deletion, off the clock.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_Documenti_Dettaglio)->UseManualTime()->Unit(benchmark::kMillisecond);

// The worker's side: the day's list and one document's load.
void BM_Documenti_QueryGiorno(benchmark::State& state) {
    BancoDocumenti& b = banco();
    // The key is derived from a moment rather than a date; noon is twelve hours from either
    // midnight.
    const QString chiave = ContoRepo::giornataContabile(QDateTime(b.oggi.addDays(-1), QTime(12, 0)));
    for (auto _ : state) {
        // The clock runs inside the job, so neither its wait in the queue nor the trip back to
        // this thread is counted. Only the elapsed nanoseconds are returned.
        const qint64 ns = await(b.servizi->db().run([&](Conn& c) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(b.servizi->conto().documentiDel(c, chiave));
            return t.nsecsElapsed();
        }));
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
}
BENCHMARK(BM_Documenti_QueryGiorno)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Documenti_QueryDocumento(benchmark::State& state) {
    BancoDocumenti& b = banco();
    // Read once on the UI thread, so the job below needs only the id and never touches the page's
    // list.
    const qint64 id = b.schermo->elenco()->first().documento.id;
    for (auto _ : state) {
        const qint64 ns = await(b.servizi->db().run([&](Conn& c) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(b.servizi->conto().caricaDocumento(c, id));
            return t.nsecsElapsed();
        }));
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
}
BENCHMARK(BM_Documenti_QueryDocumento)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
