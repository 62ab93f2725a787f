// The order path as the screens drive it on the first data (every call
// through the worker and its future).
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

// Each iteration takes one order from opening to its printed receipt. Nothing is deleted in
// between, so the database grows by one order and one document per round, and later rounds run on
// slightly more data than the first.
void BM_OrderPath(benchmark::State& state) {
    BenchDb b;
    TavolexDb& db = *b.db;
    ZeltoRepo repo(db, serviceClock());
    ContoRepo conto(db, repo, serviceClock());
    repo.setOperatore(QStringLiteral("Bench"));
    // The products, the payment method and the table ids are read once, before the loop, so that
    // these reads stay out of the times.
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

    // A std::map is sorted by key, so the leading digit of each name keeps the operations in the
    // order they run.
    std::map<std::string, Samples> ops;
    int round = 0;
    for (auto _ : state) {
        // The tables are used in turn. An order is paid in full within its round, before its table
        // comes up again. The increment happens here, so the first round takes table 0 but passes
        // 1 to segnaStampato below.
        const qint64 tavolo = tavoli.at(round++ % tavoli.size());
        const qint64 id = timed(ops["1_apri"], [&] { return await(repo.apriComanda(2, tavolo)); });
        // Up to ten different products, each call adding a sample of its own to the same entry.
        for (const Prodotto& p : prodotti)
            timed(ops["2_aggiungi"], [&] {
                return await(repo.aggiungiProdotto({.comandaId = id, .prodotto = p, .giro = 1}));
            });
        timed(ops["3_invia"], [&] {
            for (const TicketCucina& t : await(repo.ticketDaInviare(id)))
                await(repo.segnaInviate(t.righe));
        });
        const Residuo residuo = timed(ops["4_residuo"], [&] { return await(conto.residuo(id)); });
        // A plain calculation without the worker, so there is nothing to await. Half the total is
        // an integer division (4001 cents give 2000), and the result is only timed: the document
        // below still pays the whole residue.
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

}  // namespace
