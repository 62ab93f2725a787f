// Every statement the repositories send, held to a plan that never reads a
// table growing with the history in full: the order path, the bill, the
// documents, the watched streams and the settings, driven as the screens do.
#include <gtest/gtest.h>

#include "data/conto_fixture.h"
#include "support/query_plans.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

// The statements allowed to read a growing table whole, each with its reason.
const QList<Permesso> kPermessi = {
    {"FROM chiusure ORDER BY eseguita_il DESC LIMIT ",
     "one row per business day, read once by the access screen"},
    {"FROM \"clienti\" WHERE", "a customer search by any part of the name or numbers"},
    {"FROM \"documento_pagamenti\" WHERE \"documento_pagamenti\".\"modalita_id\" = ?",
     "retiring a payment method, a rare management step"},
    {"DELETE FROM \"modalita_pagamento\"", "the same step's delete, checked against payments"},
};

// The base class is built before the member, so the recorder starts only once the fixture's
// database is ready, and it is destroyed before that database is.
struct QueryPlans : ContoFixture {
    PianiRegistrati piani;

    // Reads the full row that aggiungiProdotto wants. The recorder is already watching, so this
    // lookup by key is held to the same rule as the repositories' statements.
    Prodotto prodotto(qint64 id) {
        return sql([&](Conn& c) {
            const Prodotti& p = db.prodotti();
            return p.select().where(p.id.equals(id)).getSingle(c);
        });
    }
    ModalitaPagamento modalita(qint64 id) {
        return sql([&](Conn& c) {
            const ModalitaPagamentoTable& m = db.modalitaPagamento();
            return m.select().where(m.id.equals(id)).getSingle(c);
        });
    }

    // A table's order with rows sent, a counter order, a printed receipt, a
    // void, a move, a merge and the streams the screens keep open.
    void percorso() {
        // Context of all the streams opened below. It lives until the end of percorso, so the
        // streams stay open while the later writes change the data they watch.
        QObject owner;
        zelto.setOperatore(QStringLiteral("Anna"));
        zelto.tavoli(&owner, 1, [](const QList<TavoloStato>&) {});
        zelto.tavoliAperti(&owner, [](const QList<TavoloStato>&) {});
        zelto.contiBancoAperti(&owner, [](const QList<ContoBanco>&) {});
        zelto.sale(&owner, [](const QList<Sala>&) {});
        zelto.categorie(&owner, [](const QList<Categoria>&) {});
        zelto.prodotti(&owner, std::nullopt, QStringLiteral("ris"),
                       [](const QList<ProdottoListino>&) {});
        zelto.variazioni(&owner, [](const QList<Variazione>&) {});
        conto.clienti(&owner, QStringLiteral("srl"), [](const QList<Cliente>&) {});
        conto.documentiDel(&owner, QStringLiteral("2026-06-01"),
                           [](const QList<DocumentoElenco>&) {});
        await(zelto.ultimaChiusura());

        const qint64 o = await(zelto.apriComanda(2, 1));
        zelto.comanda(&owner, o, [](const ComandaVista&) {});
        conto.residuoLive(&owner, o, [](const Residuo&) {});
        await(zelto.comandaApertaDi(1));
        const Prodotto risotto = prodotto(6);
        const qint64 r =
            await(zelto.aggiungiProdotto({.comandaId = o, .prodotto = risotto, .giro = 1}));
        await(zelto.aggiungiProdotto({.comandaId = o, .prodotto = risotto, .giro = 1}));
        const qint64 libera = await(zelto.aggiungiVoceLibera(o, QStringLiteral("Pane"), 200, 1));
        await(zelto.cambiaQuantita(r, 1));
        await(zelto.cambiaQuantita(r, -1));
        await(zelto.cambiaPrezzo(r, 1500));
        // omaggio returns the id that togliOmaggio needs to undo it, so the pair must run in this
        // order.
        const qint64 regalo = await(zelto.omaggio(r, 1));
        await(zelto.togliOmaggio(regalo));
        await(zelto.impostaNota(r, QStringLiteral("senza sale")));
        await(zelto.opzioniDi(r));
        await(zelto.spostaUscita(r, 2));
        await(zelto.quantitaPagata(r));
        await(zelto.haVociInviate(o));
        // The view is loaded before the rows are marked, because segnaInviate takes its rows. The
        // tickets still to send are asked for before the marking and those already sent after it,
        // so that both queries run at a fitting moment.
        const ComandaVista vista = await(zelto.caricaComanda(o));
        await(zelto.ticketDaInviare(o));
        await(zelto.segnaInviate(vista.righe));
        await(zelto.ticketGiaInviati(o));
        await(zelto.ticketUscita(o, 2));
        await(zelto.segnaMarcia(o, 2));
        await(zelto.stampantiUsate(o));
        await(zelto.setCoperti(o, 3));
        await(zelto.segnaPreconto(o));
        await(zelto.cambiaQuantita(libera, -1));

        // No table is given, so this is a counter order. It stays open until the failed receipt
        // below uses it.
        const qint64 banco = await(zelto.apriComanda(0));
        await(zelto.aggiungiVoceLibera(banco, QStringLiteral("Caffè"), 120, 1));
        const qint64 vuota = await(zelto.apriComanda(0));
        await(zelto.annullaSeVuota(vuota));
        // A second order, on table 2, moves to table 3 and is then merged into the first one; it
        // needs a row of its own so that the merge has something to carry over.
        const qint64 altra = await(zelto.apriComanda(2, 2));
        await(zelto.aggiungiProdotto({.comandaId = altra, .prodotto = risotto, .giro = 1}));
        await(zelto.spostaComanda(altra, 3));
        await(zelto.unisciComande(altra, o));

        await(conto.residuo(o));
        // A partial payment: the share of 1000 is covered by a single payment of the same amount.
        // The id returned drives the printing, journal and void steps, and the void comes last
        // because it acts on a printed document.
        const qint64 doc = await(conto.creaDocumento({.comandaId = o,
                                                      .pagamenti = {{modalita(1), 1000, 0}},
                                                      .importoQuota = 1000,
                                                      .tipo = QStringLiteral("COMMERCIALE")}));
        await(conto.segnaStampato(doc, 7, 3));
        await(conto.caricaDocumento(doc));
        await(conto.logRt(QStringLiteral("stampa"), QStringLiteral("OK"), std::nullopt, doc));
        await(conto.giornaleDocumento(doc));
        await(conto.giornaleRecente(512));
        await(conto.stampati({doc}));
        await(conto.registraAnnullo(doc, true));
        // Pays the counter order's only item, 120, in full, then follows the failure path: the
        // document is marked in error, the unprinted ones are discarded, and only then is the bill
        // deleted.
        const qint64 errato = await(conto.creaDocumento({.comandaId = banco,
                                                         .pagamenti = {{modalita(1), 120, 0}},
                                                         .tipo = QStringLiteral("COMMERCIALE")}));
        await(conto.segnaErrore(errato, QStringLiteral("carta finita")));
        await(conto.scartaNonStampati(banco));
        await(zelto.eliminaConto(banco));
        // An order opened just for this call, with no items, so there is nothing left to pay when
        // it is closed.
        await(conto.chiudiSaldato(await(zelto.apriComanda(0, 4))));
        // The method is created only to be deleted, so no payment refers to it. The delete still
        // has to look through the payments, which is what reaches the last two allowances.
        await(conto.eliminaModalita(await(conto.salvaModalita(
            true, QStringLiteral("Buono"), std::nullopt, false, QStringLiteral("TICKET")))));
        // Must come before owner goes out of scope, so that the streams are still open while the
        // database settles.
        settle(db);
    }
};

// Checks the rule itself on hand-written plan steps, without running a query. The statement
// supplies the aliases: c stands for comande and d for documenti, which grow, while t stands for
// tavoli, which does not.
TEST(QueryPlansRules, AliasesAndStepsThatReadTheHistory) {
    const QString sql = QStringLiteral(
        "SELECT c.id FROM comande c JOIN tavoli t ON t.id = c.tavolo_id "
        "LEFT JOIN documenti AS d ON d.comanda_id = c.id WHERE c.stato = 'APERTA'");
    struct Caso {
        const char* dettaglio;
        bool storico;
    };
    // A SEARCH is not enough to pass: the index on stato_fiscale can match a large share of the
    // documents, and SQLite fills an automatic index by reading its source first. Conversely, a
    // SCAN passes on ux_comande_tavolo_aperta, while one over the table's full autoindex counts as
    // reading it whole.
    const QList<Caso> casi = {
        {"SCAN c", true},
        {"SCAN t", false},
        {"SCAN c USING INDEX ux_comande_tavolo_aperta", false},
        {"SCAN comande USING COVERING INDEX sqlite_autoindex_comande_1", true},
        {"SEARCH d USING INDEX ix_documenti_comanda (comanda_id=?)", false},
        {"SEARCH d USING INDEX ix_documenti_stato (stato_fiscale=?)", true},
        {"SEARCH pagati USING AUTOMATIC COVERING INDEX (comanda_id=?)", true},
        {"SEARCH c USING INTEGER PRIMARY KEY (rowid=?)", false},
    };
    for (const Caso& k : casi)
        EXPECT_EQ(!letturaStorica(sql, k.dettaglio).isEmpty(), k.storico) << k.dettaglio;
    // An UPDATE names its table without FROM or JOIN and in quotes, so the table must be
    // recognised there too.
    EXPECT_TRUE(letturaStorica(QStringLiteral("UPDATE \"rt_log\" SET \"esito\" = ?"),
                               QStringLiteral("SCAN rt_log"))
                    .size());
}

TEST_F(QueryPlans, NoStatementReadsAGrowingTableWhole) {
    percorso();
    // Recording ends here, so the plans judged below are those of the path alone.
    piani.ferma();

    QSet<QString> usati;
    const QStringList letture = piani.letture(kPermessi, &usati);
    EXPECT_TRUE(letture.isEmpty()) << letture.join("\n\n").toStdString();

    // The path reached the statements that matter most, and every allowance
    // is still needed.
    EXPECT_GE(piani.quanti(QStringLiteral("importo_vivo")), 3);
    // An allowance that no statement used fails here and prints its fragment, so the list cannot
    // keep entries that have lost their purpose.
    for (const Permesso& ok : kPermessi)
        EXPECT_TRUE(usati.contains(QLatin1String(ok.frammento))) << ok.frammento;
}

}  // namespace
