// The wine cellar with 1,000 wines and a year of stock movements behind them
// (100 each, one every three or four days): a filter chip tapped, a scroll
// step of the tablet's table and of the phone's list, and the redraw after a
// new list arrives (a search character, a movement written), each in
// UI-thread time with the whole page painted, as a frame would be; each must
// fit in one frame (16.7 ms). The worker's requeries behind them are timed
// on their own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <memory>

#include "banco_storia.h"
#include "screens/cantina/cantina_screen.h"
#include "screens/cantina/tabella_vini.h"
#include "servizi/servizi.h"
#include "ui/chip.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::dipingi;
using tavolex::bench::HistoryDb;

namespace {

using tavolex::bench::await;

constexpr int kVini = 1000;
constexpr qint64 kPrimoVino = 100000;

// 1,000 wines of five types, a fifth of them with a minimum stock, each
// with 100 movements spread over the year before the service clock's day.
void cantina(Conn& c) {
    c.transaction([&] {
        c.execute(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, prezzo_cent, "
                      "iva_id, ordine) SELECT ? + i, lower(hex(randomblob(16))), 7, "
                      "'Vino ' || printf('%04d', i) || ' della cantina', 1500 + i, 2, i FROM n"),
                  {kVini - 1, kPrimoVino});
        c.execute(QStringLiteral(
            "INSERT INTO vini (prodotto_id, produttore, annata, tipologia, prezzo_calice_cent, "
            "scorta_minima) SELECT id, 'Produttore ' || (id % 97), 2015 + id % 10, "
            "CASE id % 5 WHEN 0 THEN 'Rosso' WHEN 1 THEN 'Bianco' WHEN 2 THEN 'Rosato' "
            "WHEN 3 THEN 'Bollicine' ELSE 'Dolce' END, "
            "CASE WHEN id % 3 = 0 THEN 500 END, CASE WHEN id % 5 = 0 THEN 60 ELSE 0 END "
            "FROM prodotti WHERE id >= ?"),
                  {kPrimoVino});
        c.execute(QStringLiteral(
                      "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 99) "
                      "INSERT INTO movimenti_magazzino (uuid, prodotto_id, data, tipo, quantita, "
                      "causale) SELECT lower(hex(randomblob(16))), p.id, "
                      "strftime('%Y-%m-%dT%H:%M:%S', '2025-12-15 12:00:00', "
                      "'+' || (k.j * 365 / 100) || ' days'), "
                      "CASE WHEN k.j % 3 = 0 THEN 'C' ELSE 'S' END, "
                      "CASE WHEN k.j % 3 = 0 THEN 6 ELSE 1 END, "
                      "CASE WHEN k.j % 3 = 0 THEN 'MANUALE' ELSE 'VENDITA' END "
                      "FROM prodotti p, k WHERE p.id >= ?"),
                  {kPrimoVino});
    });
}

// The program's services over a copy of the history with the cellar added,
// its printers pointed at the loopback, and the cellar pushed on a navigator
// at 1280 × 720 (tablet); the phone's (400 × 800) only while its own step
// runs, so the other steps time one screen.
struct BancoCantina : tavolex::bench::BancoStoria {
    CantinaScreen* schermo = nullptr;

    BancoCantina() : BancoStoria(cantina) {
        schermo = new CantinaScreen(
            {servizi->cantina(), servizi->listino(), *navigatore, *pendenti});
        navigatore->push(schermo);
        navigatore->show();
        tavolex::bench::pumpUntil([&] { return schermo->vini().size() > kVini; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        tela = QImage(schermo->size(), QImage::Format_ARGB32_Premultiplied);
    }

    qint64 consegnaEDipingi() { return BancoStoria::consegnaEDipingi(*schermo); }

    Chip* chip(const QString& testo) const {
        for (Chip* c : schermo->findChildren<Chip*>()) {
            if (c->isVisible() && c->text() == testo) return c;
        }
        return nullptr;
    }
};

std::unique_ptr<BancoCantina>& fissa() {
    static std::unique_ptr<BancoCantina> b;
    return b;
}

// Built at the first step; its widgets and services go while the
// application still exists.
BancoCantina& banco() {
    if (!fissa()) {
        fissa() = std::make_unique<BancoCantina>();
        qAddPostRoutine([] { fissa().reset(); });
    }
    return *fissa();
}

void BM_Cantina_TapChip(benchmark::State& state) {
    BancoCantina& b = banco();
    int giro = 0;
    for (auto _ : state) {
        Chip* chip = b.chip(giro++ % 2 ? QStringLiteral("Tutti") : QStringLiteral("Rosso"));
        if (chip == nullptr) {
            state.SkipWithError("no chip");
            break;
        }
        QElapsedTimer t;
        t.start();
        chip->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dipingi(*b.schermo, b.tela);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["righe"] = b.schermo->modello()->rowCount();
}
BENCHMARK(BM_Cantina_TapChip)->UseManualTime()->Unit(benchmark::kMillisecond);

void scorri(benchmark::State& state, CantinaScreen& schermo, QListView& vista, QImage& tela,
            int passo) {
    QScrollBar* barra = vista.verticalScrollBar();
    int verso = 1;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        int valore = barra->value() + verso * passo;
        if (valore > barra->maximum() || valore < 0) {
            verso = -verso;
            valore = barra->value() + verso * passo;
        }
        barra->setValue(valore);
        dipingi(schermo, tela);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    state.counters["righe"] = vista.model()->rowCount();
}

void BM_Cantina_ScorrimentoTabella(benchmark::State& state) {
    BancoCantina& b = banco();
    if (Chip* tutti = b.chip(QStringLiteral("Tutti"))) tutti->click();
    auto* vista = b.schermo->findChild<QListView*>(QStringLiteral("righe_vini"));
    scorri(state, *b.schermo, *vista, b.tela, DelegatoTabella::kAltezza);
}
BENCHMARK(BM_Cantina_ScorrimentoTabella)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Cantina_ScorrimentoTelefono(benchmark::State& state) {
    BancoCantina& b = banco();
    Navigatore telefono;
    telefono.resize(400, 800);
    auto* schermo =
        new CantinaScreen({b.servizi->cantina(), b.servizi->listino(), telefono, *b.pendenti});
    telefono.push(schermo);
    telefono.show();
    tavolex::bench::pumpUntil([&] { return schermo->vini().size() > kVini; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage tela(schermo->size(), QImage::Format_ARGB32_Premultiplied);
    auto* vista = schermo->findChild<QListView*>(QStringLiteral("schede_vini"));
    scorri(state, *schermo, *vista, tela, DelegatoScheda::kAltezza);
}
BENCHMARK(BM_Cantina_ScorrimentoTelefono)->UseManualTime()->Unit(benchmark::kMillisecond);

// A character typed in the search: the new watch asked for (UI), then its
// list delivered and drawn (UI); the worker's query in between is off the clock.
void BM_Cantina_NuovoElencoRicerca(benchmark::State& state) {
    BancoCantina& b = banco();
    auto* campo = b.schermo->findChild<QLineEdit*>(QStringLiteral("cerca"));
    int giro = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        campo->setText(giro++ % 2 ? QString() : QStringLiteral("v"));
        qint64 ns = t.nsecsElapsed();
        b.worker();
        ns += b.consegnaEDipingi();
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    campo->setText(QString());
    b.worker();
    b.consegnaEDipingi();
    state.counters["vini"] = static_cast<double>(b.schermo->vini().size());
}
BENCHMARK(BM_Cantina_NuovoElencoRicerca)->UseManualTime()->Unit(benchmark::kMillisecond);

// A movement written elsewhere: the list's requery and the shown wine's
// movements run on the worker off the clock; delivering both and drawing is timed.
void BM_Cantina_NuovoElencoMovimento(benchmark::State& state) {
    BancoCantina& b = banco();
    int giro = 0;
    for (auto _ : state) {
        await(b.servizi->cantina().movimento(kPrimoVino + giro++ % kVini, std::nullopt, 1,
                                             QStringLiteral("C")));
        // The write's watches requery in jobs of their own.
        b.worker();
        b.worker();
        state.SetIterationTime(static_cast<double>(b.consegnaEDipingi()) / 1e9);
    }
}
BENCHMARK(BM_Cantina_NuovoElencoMovimento)->UseManualTime()->Unit(benchmark::kMillisecond);

// The worker's side: the whole list with its stocks, and one wine's movements.
void BM_Cantina_QueryVini(benchmark::State& state) {
    BancoCantina& b = banco();
    for (auto _ : state) {
        const qint64 ns = await(b.servizi->db().run([&](Conn& c) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(b.servizi->cantina().vini(c, QString()));
            return t.nsecsElapsed();
        }));
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
}
BENCHMARK(BM_Cantina_QueryVini)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Cantina_QueryMovimenti(benchmark::State& state) {
    BancoCantina& b = banco();
    for (auto _ : state) {
        const qint64 ns = await(b.servizi->db().run([&](Conn& c) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(b.servizi->cantina().movimenti(c, kPrimoVino + 7));
            return t.nsecsElapsed();
        }));
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
}
BENCHMARK(BM_Cantina_QueryMovimenti)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
