// A receipt's whole list through the fiscal service against the Custom
// printer's stand-in on 127.0.0.1, over a year of history with the printer's
// journal of that year; and the journal writes of one list alone, as they go
// now (rows before the first command, replies before the closing and at the
// end) beside one transaction at the list's end.
#include <benchmark/benchmark.h>

#include <map>

#include "bench_support.h"
#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "doubles/custom_double.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/stampa_fiscale.h"
#include "history.h"

using namespace tavolex;
using tavolex::bench::await;
using tavolex::bench::HistoryDb;
using tavolex::bench::report;
using tavolex::bench::Samples;
using tavolex::bench::serviceClock;
using tavolex::bench::timed;

namespace {

// The rows a receipt leaves in the printer's journal: the state, the
// counters, ten lines, the payment, the footer, the closing, its number.
constexpr int kRigheGiornalePerDocumento = 20;

struct Cassa {
    HistoryDb h;
    ZeltoRepo repo;
    ContoRepo conto;

    explicit Cassa(qint64 documenti)
        : h(documenti), repo(*h.db, serviceClock()), conto(*h.db, repo, serviceClock()) {
        repo.setOperatore(QStringLiteral("Bench"));
        // The journal of the history's documents.
        await(h.db->run([](Conn& c) {
            c.transaction([&] {
                c.execute(
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < ?) "
                                   "INSERT INTO rt_log (documento_id, eseguito_il, comando, "
                                   "risposta, esito) "
                                   "SELECT d.id, '2026-12-15T12:00:00.000', '3101' || n.i, "
                                   "'3101', 'OK' FROM documenti d, n"),
                    {kRigheGiornalePerDocumento - 1});
            });
        }));
    }
    TavolexDb& db() { return *h.db; }
};

// A printed document of 10 lines paid cash, stored and waiting to be issued.
qint64 scontrino(Cassa& s, qint64 tavolo, const ModalitaPagamento& contanti) {
    const qint64 id = await(s.repo.apriComanda(2, tavolo));
    for (qint64 p = 1; p <= 10; ++p) {
        const Prodotto prodotto = await(s.db().run([&s, p](Conn& c) {
            const Prodotti& t = s.db().prodotti();
            return t.select().where(t.id.equals(p)).getSingle(c);
        }));
        await(s.repo.aggiungiProdotto({.comandaId = id, .prodotto = prodotto, .giro = 1}));
    }
    const Residuo residuo = await(s.conto.residuo(id));
    return await(
        s.conto.creaDocumento({.comandaId = id,
                               .pagamenti = {PagamentoConto{contanti, residuo.totaleCent(), 0}},
                               .tipo = QStringLiteral("COMMERCIALE")}));
}

void BM_ScontrinoCustomHistory(benchmark::State& state) {
    Cassa s(state.range(0));
    test::CustomDouble rt;
    rt.impostaZ(41);
    rt.impostaDocumento(6);
    await(s.conto.salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"), rt.porta()));
    StampaFiscale stampa(s.conto);
    const ModalitaPagamento contanti =
        await(s.db().run([&s](Conn& c) { return s.conto.modalita(c).first(); }));
    const QList<qint64>& liberi = s.h.info.tavoliLiberi;

    std::map<std::string, Samples> ops;
    qint64 round = 0;
    for (auto _ : state) {
        const qint64 id = scontrino(s, liberi.at(round % liberi.size()), contanti);
        const RisultatoRt r = timed(ops["emetti"], [&] { return await(stampa.emetti(id)); });
        if (r.esito != EsitoRt::ok) {
            state.SkipWithError(r.messaggio.toStdString().c_str());
            break;
        }
        ++round;
    }
    report(state, ops);
}
BENCHMARK(BM_ScontrinoCustomHistory)->Arg(5000)->Iterations(100)->Unit(benchmark::kMillisecond);

// The journal of one receipt's list of 18 commands, written as it is sent
// (3 transactions) or at its end (1), from the printer thread's side.
void BM_GiornaleLista(benchmark::State& state) {
    Cassa s(5000);
    const bool comeInviato = state.range(0) == 1;
    const qint64 documento = s.h.info.documentiStorici.first();
    QStringList lista;
    QStringList risposte;
    for (int i = 0; i < 18; ++i) {
        lista << QStringLiteral("3101%1").arg(i);
        risposte << QStringLiteral("OK%1").arg(i);
    }
    const qsizetype chiusura = lista.size() - 2;
    Samples scrittura;
    for (auto _ : state) {
        timed(scrittura, [&] {
            if (comeInviato) {
                GiornaleInCorso g(s.conto, lista, documento);
                g.rispondi(0, risposte.mid(0, chiusura));
                g.rispondi(chiusura, risposte.mid(chiusura));
                return;
            }
            ContoRepo& conto = s.conto;
            await(s.db().run([&](Conn& c) {
                c.transaction([&] {
                    for (qsizetype i = 0; i < lista.size(); ++i)
                        conto.logRt(c, lista.at(i), QStringLiteral("OK"), risposte.at(i),
                                    documento);
                });
            }));
        });
    }
    report(state, scrittura);
}
BENCHMARK(BM_GiornaleLista)
    ->ArgName("come_inviato")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
