// The order path as the screens drive it (every call through the worker and
// its future), and the room's live amounts over a long history.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "db/database_g.h"
#include "util/clock.h"

using namespace tavolex;
using tavolex::bench::await;
using tavolex::bench::BenchDb;
using tavolex::bench::report;
using tavolex::bench::Samples;
using tavolex::bench::serviceClock;
using tavolex::bench::timed;

namespace {

void BM_OrderPath(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    ZeltoRepo repo(db, serviceClock());
    ContoRepo conto(db, repo, serviceClock());
    repo.setOperatore(QStringLiteral("Bench"));
    const QList<Prodotto> prodotti = await(db.run([&db](Conn& c) {
        const Prodotti& p = db.prodotti();
        return p.select().where(p.attivo.equals(1)).orderBy({p.id.asc()}).limit(10).get(c);
    }));
    const ModalitaPagamento contanti =
        await(db.run([&conto](Conn& c) { return conto.modalita(c).first(); }));
    const QList<qint64> tavoli = await(db.run([&db](Conn& c) {
        QList<qint64> ids;
        for (const auto& t : db.tavoli().select().get(c)) ids << t.id;
        return ids;
    }));

    std::map<std::string, Samples> ops;
    int round = 0;
    for (auto _ : state) {
        const qint64 tavolo = tavoli.at(round++ % tavoli.size());
        const qint64 id = timed(ops["1_apri"], [&] { return await(repo.apriComanda(2, tavolo)); });
        for (const Prodotto& p : prodotti)
            timed(ops["2_aggiungi"], [&] {
                return await(repo.aggiungiProdotto({.comandaId = id, .prodotto = p, .giro = 1}));
            });
        timed(ops["3_invia"], [&] {
            for (const TicketCucina& t : await(repo.ticketDaInviare(id)))
                await(repo.segnaInviate(t.righe));
        });
        const Residuo residuo = timed(ops["4_residuo"], [&] { return await(conto.residuo(id)); });
        timed(ops["5_quota"], [&] {
            return ContoRepo::calcolaParte(residuo, std::nullopt, QStringLiteral("1/2"),
                                           residuo.totaleCent() / 2, std::nullopt);
        });
        const qint64 doc = timed(ops["6_documento"], [&] {
            return await(conto.creaDocumento(
                {.comandaId = id,
                 .pagamenti = {PagamentoConto{contanti, residuo.totaleCent(), 0}},
                 .tipo = QStringLiteral("COMMERCIALE")}));
        });
        timed(ops["7_stampato"], [&] { await(conto.segnaStampato(doc, round, 1)); });
    }
    report(state, ops);
}
BENCHMARK(BM_OrderPath)->Iterations(300)->Unit(benchmark::kMillisecond);

// A room of 100 tables, 60 of them open, over a history of closed orders and
// printed documents. Argument: the number of printed documents.
struct History {
    BenchDb b;
    std::unique_ptr<ZeltoRepo> repo;
    qint64 sala = 0;
    qint64 apertaConRighe = 0;

    explicit History(qint64 documenti) {
        TavolexDb& db = *b.db;
        repo = std::make_unique<ZeltoRepo>(db, serviceClock());
        const qint64 righeStoriche = 200000;
        await(db.run([&](Conn& c) {
            c.transaction([&] {
                c.execute("INSERT INTO sale (descrizione, ordine) VALUES ('Grande', 99)");
                sala = c.lastInsertRowId();
                c.execute(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                    "INSERT INTO tavoli (sala_id, descrizione, coperti) "
                    "SELECT ?, 'T' || i, 4 FROM n",
                    {sala});
                // History: closed orders, each with 10 rows, and printed documents.
                c.execute(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO comande (uuid, tavolo_id, coperti, stato, aperta_il, chiusa_il) "
                    "SELECT lower(hex(randomblob(16))), (SELECT MIN(id) FROM tavoli WHERE sala_id "
                    "= ?) + i % 100, "
                    "2, 'CHIUSA', '2026-01-01T20:00:00', '2026-01-01T22:00:00' FROM n",
                    {righeStoriche / 10, sala});
                c.execute(
                    "INSERT INTO comanda_righe (comanda_id, prodotto_id, descrizione, quantita, "
                    "prezzo_cent, aliquota_bp, reparto_rt, stampata_il) "
                    "SELECT c.id, 1, 'Storico', 1, 800, 1000, 1, '2026-01-01T20:05:00' "
                    "FROM comande c, (WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM "
                    "k WHERE j < 10) SELECT j FROM k)");
                c.execute(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO documenti (uuid, tipo, comanda_id, numero, anno, emesso_il, "
                    "data_contabile, totale_cent, stato_fiscale) "
                    "SELECT lower(hex(randomblob(16))), 'COMMERCIALE', 1 + i % ?, i, 2026, "
                    "'2026-01-01T21:00:00', '2026-01-01', 8000, 'STAMPATO' FROM n",
                    {documenti, righeStoriche / 10});
            });
        }));
        // 60 open orders with 10 rows each.
        const QList<Prodotto> prodotti = await(db.run([&db](Conn& c) {
            const Prodotti& p = db.prodotti();
            return p.select().where(p.attivo.equals(1)).limit(10).get(c);
        }));
        const QList<qint64> tavoli = await(db.run([&](Conn& c) {
            QList<qint64> ids;
            for (const SqlRow& r :
                 c.select("SELECT id FROM tavoli WHERE sala_id = ? ORDER BY id LIMIT 60", {sala}))
                ids << r.value("id").toLongLong();
            return ids;
        }));
        for (qint64 t : tavoli) {
            const qint64 id = await(repo->apriComanda(2, t));
            for (const Prodotto& p : prodotti)
                await(repo->aggiungiProdotto({.comandaId = id, .prodotto = p, .giro = 1}));
            apertaConRighe = id;
        }
    }
};

void BM_RoomLiveAmounts(benchmark::State& state) {
    History h(state.range(0));
    TavolexDb& db = *h.b.db;
    for (auto _ : state) {
        auto stati = await(db.run([&h](Conn& c) { return h.repo->tavoli(c, h.sala); }));
        benchmark::DoNotOptimize(stati.size());
    }
}
BENCHMARK(BM_RoomLiveAmounts)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One row added to an open order, and the watched order view delivered again.
void BM_WatchedOrderAfterOneRow(benchmark::State& state) {
    History h(state.range(0));
    TavolexDb& db = *h.b.db;
    const Prodotto p = await(db.run([&db](Conn& c) {
        const Prodotti& t = db.prodotti();
        return t.select().where(t.id.equals(2)).getSingle(c);
    }));
    QObject owner;
    int emissions = 0;
    h.repo->comanda(&owner, h.apertaConRighe, [&emissions](const ComandaVista&) { ++emissions; });
    while (emissions < 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    for (auto _ : state) {
        const int before = emissions;
        h.repo->aggiungiVoceLibera(h.apertaConRighe, QStringLiteral("Pane"), 100, 1);
        while (emissions == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    benchmark::DoNotOptimize(p.id);
}
BENCHMARK(BM_WatchedOrderAfterOneRow)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
