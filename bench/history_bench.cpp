// The order path and the watched statements over a year of history (argument:
// the number of printed documents), beside the machine's own cost of one
// commit and of one thread wake-up, measured in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "bench_support.h"
#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "history.h"

using namespace tavolex;
using tavolex::bench::await;
using tavolex::bench::HistoryDb;
using tavolex::bench::HistoryInfo;
using tavolex::bench::pumpUntil;
using tavolex::bench::report;
using tavolex::bench::Samples;
using tavolex::bench::serviceClock;
using tavolex::bench::timed;

namespace {

// The two repositories over a fresh copy of a history.
struct Servizio {
    HistoryDb h;
    ZeltoRepo repo;
    ContoRepo conto;
    const HistoryInfo& info;

    explicit Servizio(qint64 documenti)
        : h(documenti),
          repo(*h.db, serviceClock()),
          conto(*h.db, repo, serviceClock()),
          info(h.info) {
        repo.setOperatore(QStringLiteral("Bench"));
    }
    TavolexDb& db() { return *h.db; }

    Prodotto prodotto(qint64 id) {
        return await(db().run([this, id](Conn& c) {
            const Prodotti& p = db().prodotti();
            return p.select().where(p.id.equals(id)).getSingle(c);
        }));
    }
};

QString statoDi(TavolexDb& db, qint64 comanda) {
    return await(db.run([comanda](Conn& c) {
        return c.select(QStringLiteral("SELECT stato FROM comande WHERE id = ?"), {comanda})
            .first()
            .value("stato")
            .toString();
    }));
}

// One round: a table's whole life from opening to its printed receipt, an
// empty order cancelled, two orders merged, a printed receipt viewed. The
// round's orders and documents are then deleted, so every round starts from
// the built history (numbers and ids are given again).
void BM_OrderPathHistory(benchmark::State& state) {
    Servizio s(state.range(0));
    ZeltoRepo& repo = s.repo;
    ContoRepo& conto = s.conto;
    const Prodotto antipasto = s.prodotto(1);
    const Prodotto bigoli = s.prodotto(5);
    const Prodotto tiramisu = s.prodotto(19);
    const ModalitaPagamento contanti =
        await(s.db().run([&conto](Conn& c) { return conto.modalita(c).first(); }));
    const QList<qint64>& liberi = s.info.tavoliLiberi;
    const QList<qint64>& storici = s.info.documentiStorici;
    const auto aggiungi = [&repo](qint64 comanda, const Prodotto& p) {
        return await(repo.aggiungiProdotto({.comandaId = comanda, .prodotto = p, .giro = 1}));
    };

    std::map<std::string, Samples> ops;
    qint64 round = 0;
    for (auto _ : state) {
        try {
            const qint64 tavolo = liberi.at(round % liberi.size());
            const qint64 id =
                timed(ops["01_apri"], [&] { return await(repo.apriComanda(2, tavolo)); });
            const qint64 a = timed(ops["02_aggiungi"], [&] { return aggiungi(id, antipasto); });
            const qint64 b = timed(ops["02_aggiungi"], [&] { return aggiungi(id, bigoli); });
            // The same product again merges into the first row.
            timed(ops["03_aggiungi_uguale"], [&] { return aggiungi(id, antipasto); });
            timed(ops["04_quantita_piu"], [&] { await(repo.cambiaQuantita(a, 1)); });
            timed(ops["05_quantita_meno"], [&] { await(repo.cambiaQuantita(a, -1)); });
            const qint64 c = aggiungi(id, tiramisu);
            timed(ops["06_togli"], [&] { await(repo.cambiaQuantita(c, -1)); });
            timed(ops["07_prezzo"], [&] { await(repo.cambiaPrezzo(b, 1250)); });
            timed(ops["08_omaggio"], [&] { return await(repo.omaggio(a, 1)); });
            timed(ops["09_uscita"], [&] { await(repo.spostaUscita(b, 2)); });
            timed(ops["10_invia"], [&] {
                for (const TicketCucina& t : await(repo.ticketDaInviare(id)))
                    await(repo.segnaInviate(t.righe));
            });
            const Residuo residuo =
                timed(ops["11_residuo"], [&] { return await(conto.residuo(id)); });
            const qint64 doc = timed(ops["12_documento"], [&] {
                return await(conto.creaDocumento(
                    {.comandaId = id,
                     .pagamenti = {PagamentoConto{contanti, residuo.totaleCent(), 0}},
                     .tipo = QStringLiteral("COMMERCIALE")}));
            });
            timed(ops["13_stampato"], [&] { await(conto.segnaStampato(doc, round + 1, 1)); });

            const qint64 altro = liberi.at((round + 1) % liberi.size());
            const qint64 terzo = liberi.at((round + 2) % liberi.size());
            const qint64 vuota = await(repo.apriComanda(2, altro));
            timed(ops["14_annulla_vuota"], [&] { await(repo.annullaSeVuota(vuota)); });
            const qint64 da = await(repo.apriComanda(2, altro));
            aggiungi(da, antipasto);
            const qint64 in = await(repo.apriComanda(3, terzo));
            aggiungi(in, bigoli);
            timed(ops["15_unisci"], [&] { return await(repo.unisciComande(da, in)); });
            await(repo.eliminaConto(in));

            const qint64 vista = storici.at((round * 37) % storici.size());
            timed(ops["16_vedi_documento"], [&] { return await(conto.caricaDocumento(vista)); });

            if (round == 0 && (statoDi(s.db(), id) != QStringLiteral("CHIUSA") ||
                               statoDi(s.db(), vuota) != QStringLiteral("ANNULLATA"))) {
                state.SkipWithError("the round did not close its orders");
                break;
            }
            await(s.db().run([&s](Conn& conn) { s.h.ripristina(conn); }));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        ++round;
    }
    report(state, ops);
}
BENCHMARK(BM_OrderPathHistory)
    ->Arg(5000)
    ->Arg(50000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// ---- Watched statements ----

// Both sizes of history, each run a fixed number of times so that one run
// copies the file once.
void dueStorie(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(50000)->Iterations(200)->Unit(benchmark::kMillisecond);
}

// An open order of 1,000 rows on a free table of the room.
qint64 ordineGrande(Servizio& s) {
    const qint64 tavolo = s.info.tavoliLiberi.first();
    return await(s.db().run([tavolo](Conn& c) {
        return c.transaction([&] {
            c.execute(QStringLiteral("INSERT INTO comande (uuid, tavolo_id, coperti, "
                                     "costo_coperto_cent, aperta_il) "
                                     "VALUES ('grande', ?, 40, 250, '2026-12-15T19:00:00')"),
                      {tavolo});
            const qint64 id = c.lastInsertRowId();
            for (int i = 0; i < 1000; ++i)
                c.execute(QStringLiteral("INSERT INTO comanda_righe (comanda_id, prodotto_id, "
                                         "descrizione, prezzo_cent, aliquota_bp, reparto_rt, giro) "
                                         "SELECT ?, id, descrizione, prezzo_cent, 1000, 1, ? "
                                         "FROM prodotti WHERE id = ?"),
                          {id, 1 + i % 4, 1 + i % 26});
            return id;
        });
    }));
}

enum class Vista { Sala, Comanda, ComandaGrande };

// The order a watch looks at: a partly paid one of the room, or one of 1,000 rows.
qint64 ordineDi(Servizio& s, Vista v) {
    return v == Vista::ComandaGrande ? ordineGrande(s) : s.info.apertePagateInParte.first();
}

// The watch's query alone, on the worker, without the hop.
void BM_WatchRequery(benchmark::State& state, Vista v) {
    Servizio s(state.range(0));
    const qint64 ordine = ordineDi(s, v);
    await(s.db().run([&](Conn& c) {
        for (auto _ : state) {
            if (v == Vista::Sala)
                benchmark::DoNotOptimize(s.repo.tavoli(c, s.info.sala).size());
            else
                benchmark::DoNotOptimize(s.repo.caricaComanda(c, ordine).righe.size());
        }
    }));
}
BENCHMARK_CAPTURE(BM_WatchRequery, sala, Vista::Sala)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_WatchRequery, comanda, Vista::Comanda)->Apply(dueStorie);
BENCHMARK_CAPTURE(BM_WatchRequery, comanda1000, Vista::ComandaGrande)->Apply(dueStorie);

// A free item added to an order and the watch's new result delivered on this
// thread: the time is that span alone. The item is then removed, its own
// emission awaited untimed, so every iteration sees the same database. The
// room's watch cycles through its open orders.
void BM_WatchAfterWrite(benchmark::State& state, Vista v) {
    Servizio s(state.range(0));
    const qint64 ordine = ordineDi(s, v);
    QObject owner;
    int emissioni = 0;
    if (v == Vista::Sala)
        s.repo.tavoli(&owner, s.info.sala, [&](const QList<TavoloStato>&) { ++emissioni; });
    else
        s.repo.comanda(&owner, ordine, [&](const ComandaVista&) { ++emissioni; });
    const auto emessa = [&](int prima) { return pumpUntil([&] { return emissioni > prima; }); };
    if (!emessa(0)) {
        state.SkipWithError("the watch never delivered");
        return;
    }

    Samples tempi;
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 dove =
            v == Vista::Sala ? s.info.aperte.at(i++ % s.info.aperte.size()) : ordine;
        QElapsedTimer t;
        t.start();
        int prima = emissioni;
        QFuture<qint64> riga = s.repo.aggiungiVoceLibera(dove, QStringLiteral("Pane"), 100, 1);
        if (!emessa(prima)) {
            state.SkipWithError("the watch did not deliver the write");
            break;
        }
        const qint64 ns = t.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        tempi.us.push_back(static_cast<double>(ns) / 1000.0);
        prima = emissioni;
        s.repo.cambiaQuantita(await(riga), -1);
        if (!emessa(prima)) {
            state.SkipWithError("the watch did not deliver the removal");
            break;
        }
    }
    report(state, tempi);
}
BENCHMARK_CAPTURE(BM_WatchAfterWrite, sala, Vista::Sala)->Apply(dueStorie)->UseManualTime();
BENCHMARK_CAPTURE(BM_WatchAfterWrite, comanda, Vista::Comanda)->Apply(dueStorie)->UseManualTime();
BENCHMARK_CAPTURE(BM_WatchAfterWrite, comanda1000, Vista::ComandaGrande)
    ->Apply(dueStorie)
    ->UseManualTime();

// ---- The machine's own costs ----

// One raw commit: a one-row insert in its own transaction, with the SQLite C
// API, on a file in the same temporary folder and with the program's pragmas.
void BM_RawCommit(benchmark::State& state) {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open_v2(dir.filePath(QStringLiteral("commit.sqlite")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES ('commit')", -1, &s, nullptr);
    // Quantiles as for the order path: a busy disk skews the mean.
    Samples tempi;
    for (auto _ : state) {
        const int rc = timed(tempi, [s] {
            const int esito = sqlite3_step(s);
            sqlite3_reset(s);
            return esito;
        });
        if (rc != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    report(state, tempi);
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_RawCommit)->Unit(benchmark::kMicrosecond);

// The machine's cost of a commit on the history file itself, through the raw
// C API and without the worker: one order row, and one receipt with its 10
// rows and its payment (what creaDocumento writes). The baseline for the
// order path's writes, whose cost grows with the depth of the file's trees.
void BM_RawCommitHistory(benchmark::State& state) {
    HistoryDb h(state.range(0));
    const QString path = h.db->filePath();
    const qint64 ordine = h.info.aperte.first();
    h.db.reset();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    auto prepara = [db](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    sqlite3_stmt* riga = prepara(
        "INSERT INTO comanda_righe (comanda_id, descrizione, prezzo_cent, aliquota_bp, "
        "reparto_rt) VALUES (?, 'Raw', 800, 1000, 1)");
    sqlite3_stmt* documento = prepara(
        "INSERT INTO documenti (uuid, comanda_id, numero, anno, emesso_il, data_contabile, "
        "totale_cent) VALUES (lower(hex(randomblob(16))), ?, ?, 2026, '2026-12-15T21:00:00', "
        "'2026-12-15', 8000)");
    sqlite3_stmt* rigaDoc = prepara(
        "INSERT INTO documento_righe (documento_id, descrizione, quantita, prezzo_cent, "
        "importo_cent, aliquota_bp, reparto_rt) VALUES (?, 'Raw', 1, 800, 800, 1000, 1)");
    sqlite3_stmt* pagamento = prepara(
        "INSERT INTO documento_pagamenti (documento_id, modalita_id, importo_cent) "
        "VALUES (?, 1, 8000)");
    auto passo = [](sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    std::map<std::string, Samples> ops;
    qint64 numero = 1000000000;
    for (auto _ : state) {
        timed(ops["riga"], [&] {
            sqlite3_bind_int64(riga, 1, ordine);
            passo(riga);
        });
        timed(ops["documento"], [&] {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_int64(documento, 1, ordine);
            sqlite3_bind_int64(documento, 2, ++numero);
            passo(documento);
            const qint64 id = sqlite3_last_insert_rowid(db);
            for (int i = 0; i < 10; ++i) {
                sqlite3_bind_int64(rigaDoc, 1, id);
                passo(rigaDoc);
            }
            sqlite3_bind_int64(pagamento, 1, id);
            passo(pagamento);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    report(state, ops);
    for (sqlite3_stmt* s : {riga, documento, rigaDoc, pagamento}) sqlite3_finalize(s);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_RawCommitHistory)
    ->Arg(5000)
    ->Arg(50000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// Two thread wake-ups: a condition-variable ping-pong, one round trip per
// iteration (as many wake-ups as a job posted to the worker and awaited).
void BM_ThreadPingPong(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    bool palla = false;  // true while the other thread has the turn
    bool fine = false;
    std::thread altro([&] {
        std::unique_lock lock(m);
        while (true) {
            cv.wait(lock, [&] { return palla || fine; });
            if (fine) return;
            palla = false;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(m);
        palla = true;
        cv.notify_all();
        cv.wait(lock, [&] { return !palla; });
    }
    {
        std::lock_guard lock(m);
        fine = true;
    }
    cv.notify_all();
    altro.join();
}
BENCHMARK(BM_ThreadPingPong)->Unit(benchmark::kMicrosecond);

}  // namespace
