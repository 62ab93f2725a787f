// The analysis dashboard over the year of history (bench/history.*), with the
// program's services, offscreen at 1280 × 800: the UI thread's time to take
// the year's figures when they arrive and repaint, to switch the period, and
// the longest stretch the UI thread is busy while the worker computes a year
// from nothing (the window keeps painting a frame every 16 ms meanwhile).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "bench_support.h"
#include "esiti/chiusura_giornaliera.h"
#include "history.h"
#include "passate.h"
#include "screens/analisi/analisi_screen.h"
#include "screens/analisi/pezzi_analisi.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "servizi/servizi.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"
#include "ui/strati.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::esiti;
using namespace tavolex::ui;
using tavolex::bench::await;
using tavolex::bench::HistoryDb;
using tavolex::bench::serviceClock;

namespace {

using tavolex::bench::misuraPassate;
using tavolex::bench::TempoUi;

// The program's services over a copy of the history, the dashboard on a
// window of 1280 × 800.
struct Cruscotto {
    HistoryDb storia{50000};
    std::unique_ptr<Servizi> servizi;
    std::unique_ptr<Pendenti> pendenti;
    std::unique_ptr<FinestraPrincipale> finestra;
    std::unique_ptr<ChiusuraGiornaliera> chiusura;
    std::unique_ptr<AnalisiRepo> analisi;
    AnalisiScreen* schermo = nullptr;
    qint64 scontrini = 0;

    Cruscotto() {
        // The services open the file themselves.
        await(storia.db->close());
        storia.db.reset();
        ServiziConfig config;
        config.posizione = DbLocation::inFolder(storia.dir.filePath(QStringLiteral("Documenti")),
                                                QDir::tempPath());
        config.clock = serviceClock();
        servizi = std::make_unique<Servizi>(config);
        pendenti = std::make_unique<Pendenti>();
        finestra = std::make_unique<FinestraPrincipale>();
        finestra->resize(1280, 800);
        chiusura = std::make_unique<ChiusuraGiornaliera>(ServiziChiusuraGiornaliera{
            servizi->stampaFiscale(), servizi->analisi(), servizi->posizione(), nullptr,
            *pendenti, *finestra->navigatore()});
        finestra->show();
    }
    ~Cruscotto() {
        finestra->navigatore()->popToFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        finestra.reset();
        chiusura.reset();
        pendenti.reset();
        await(servizi->db().run([](Conn&) {}));
        analisi.reset();
        servizi.reset();
    }

    // A fresh dashboard with a repository of its own that has kept nothing.
    void apri() {
        if (schermo != nullptr) {
            finestra->navigatore()->popToFirst();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        await(servizi->db().run([](Conn&) {}));
        analisi = std::make_unique<AnalisiRepo>(servizi->db(), serviceClock());
        schermo = new AnalisiScreen({*analisi, *chiusura, *finestra->navigatore()});
        finestra->navigatore()->push(schermo);
        misuraPassate([&] { return schermo->box() != nullptr && schermo->box()->isVisible(); });
    }

    QString incasso() const { return schermo->kpi()[0]->valore(); }

    // Switches the period and waits for its figures.
    TempoUi scegli(int indice) {
        const QString prima = incasso();
        schermo->segmenti()->segmento(indice)->click();
        return misuraPassate([&] { return schermo->periodo() == Periodo(indice) && incasso() != prima; });
    }

    // A receipt of 30,00 € printed today.
    void scontrino() {
        const qint64 n = ++scontrini;
        await(servizi->db().run([n](Conn& c) {
            c.transaction([&] {
                const QString ora =
                    serviceClock()->now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                c.execute(QStringLiteral("INSERT INTO documenti (uuid, tipo, numero, anno, "
                                         "emesso_il, data_contabile, coperti, totale_cent, "
                                         "stato_fiscale) VALUES (?, 'COMMERCIALE', ?, 2026, ?, "
                                         "?, 2, 3000, 'STAMPATO')"),
                          {QStringLiteral("bench-ui-%1").arg(n), 800000 + n, ora,
                           serviceClock()->now().date().toString(Qt::ISODate)});
                const qint64 id = c.lastInsertRowId();
                c.execute(QStringLiteral("INSERT INTO documento_righe (documento_id, prodotto_id, "
                                         "descrizione, quantita, prezzo_cent, importo_cent, "
                                         "aliquota_bp, reparto_rt) VALUES (?, 6, 'Risotto', 2, "
                                         "1500, 3000, 1000, 1)"),
                          {id});
                c.execute(QStringLiteral("INSERT INTO documento_pagamenti (documento_id, "
                                         "modalita_id, importo_cent) VALUES (?, 1, 3000)"),
                          {id});
                // Written as SQL text: the watches hear of it as the bill's writes are heard.
                c.reportWrite(QStringLiteral("documenti"));
            });
        }));
    }
};

void riporta(benchmark::State& state, const std::vector<TempoUi>& tempi, const std::string& nome) {
    std::vector<double> totali;
    double massimo = 0;
    double massimoCpu = 0;
    for (const TempoUi& t : tempi) {
        totali.push_back(t.totaleMs);
        massimo = std::max(massimo, t.massimoMs);
        massimoCpu = std::max(massimoCpu, t.massimoCpuMs);
    }
    state.counters[nome + "_ui_ms"] = tavolex::bench::mediana(totali);
    state.counters[nome + "_passo_max_ms"] = massimo;
    state.counters[nome + "_passo_max_cpu_ms"] = massimoCpu;
}

// The year shown: a receipt is printed and the year's figures arrive again
// (the worker reads only today); the UI thread's time to take them and
// repaint.
void BM_CruscottoArrivoAnno(benchmark::State& state) {
    Cruscotto c;
    c.apri();
    c.scegli(3);
    std::vector<TempoUi> tempi;
    for (auto _ : state) {
        const QString prima = c.incasso();
        c.scontrino();
        const TempoUi t = misuraPassate([&] { return c.incasso() != prima; });
        tempi.push_back(t);
    }
    riporta(state, tempi, "arrivo");
}
BENCHMARK(BM_CruscottoArrivoAnno)->Iterations(20)->Unit(benchmark::kMillisecond);

// Switching between the periods once each has been computed: the tap, the
// new subscription, the figures' arrival and the repaint.
void BM_CruscottoCambioPeriodo(benchmark::State& state) {
    Cruscotto c;
    c.apri();
    for (int i : {3, 2, 1, 0}) c.scegli(i);
    std::vector<TempoUi> tempi;
    int giro = 0;
    for (auto _ : state) {
        const TempoUi t = c.scegli(giro++ % 2 == 0 ? 3 : 0);
        tempi.push_back(t);
    }
    riporta(state, tempi, "cambio");
}
BENCHMARK(BM_CruscottoCambioPeriodo)->Iterations(20)->Unit(benchmark::kMillisecond);

// The year computed from nothing on the worker, the window repainting every
// 16 ms meanwhile: the longest the UI thread was busy in one pass.
void BM_CruscottoPrimoAnno(benchmark::State& state) {
    Cruscotto c;
    std::vector<TempoUi> tempi;
    for (auto _ : state) {
        state.PauseTiming();
        c.apri();
        QTimer fotogrammi;
        fotogrammi.setInterval(16);
        QObject::connect(&fotogrammi, &QTimer::timeout, c.schermo, [&c] { c.schermo->update(); });
        fotogrammi.start();
        state.ResumeTiming();
        const TempoUi t = c.scegli(3);
        tempi.push_back(t);
        state.counters["passate"] = t.passate;
    }
    riporta(state, tempi, "primo_anno");
}
BENCHMARK(BM_CruscottoPrimoAnno)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
