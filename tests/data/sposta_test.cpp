/*
 * Checks moving a table's open order to another table and merging one table's order into
 * another's, through the repository and its test database. Orders and rows are built with
 * repository calls, while raw SQL sets up closed orders and inactive tables. After an operation
 * the tests read the order, its rows and the table occupancy again, so they judge what was stored
 * and not just what the call returned. Refusals are compared by their message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/zelto_repo.h"
#include "righe_fixture.h"

namespace tavolex {
namespace {

using test::await;
using test::messaggioRifiuto;
using test::pumpUntil;
using test::settle;

// First data: tables 1 to 10 in room 1 "Sala interna", 11 to 13 in room 2
// "Dehors", each named by its number.
struct Sposta : test::RigheFixture {
    // Waits for the write and returns the new row's id, so the caller can go on to note or pay
    // that row.
    qint64 aggiungi(qint64 comandaId, qint64 prodottoId, const QList<OpzioneScelta>& scelte = {}) {
        return await(repo.aggiungiProdotto({.comandaId = comandaId,
                                            .prodotto = prodotto(prodottoId),
                                            .giro = 1,
                                            .opzioni = scelte}));
    }
};

TEST_F(Sposta, MoveKeepsStateCoversAndPriceAndNamesBothTables) {
    const qint64 id = await(repo.apriComanda(3, 2));
    aggiungi(id, 1);
    // 180 differs from the 250 cents a dinner order opens with, so a move that worked the cover
    // price out again would show up here.
    await(repo.setCostoCoperto(id, 180));
    await(repo.segnaPreconto(id));

    const CambioTavolo cambio = await(repo.spostaComanda(id, 12));
    EXPECT_EQ(cambio.da.id, 2);
    EXPECT_EQ(cambio.a.id, 12);
    EXPECT_EQ(cambio.a.descrizione, "12");
    EXPECT_EQ(cambio.salaDa, "Sala interna");
    EXPECT_EQ(cambio.salaA, "Dehors");

    const Comanda c = comandaRow(id);
    EXPECT_EQ(c.tavoloId, 12);
    EXPECT_EQ(c.stato, "PRECONTO");
    EXPECT_EQ(c.coperti, 3);
    EXPECT_EQ(c.costoCopertoCent, 180);
    EXPECT_EQ(righeDi(id).size(), 1);
    // The order is still PRECONTO here, so comandaApertaDi counts a pre-billed order as open.
    // Table 2 must come back empty.
    EXPECT_FALSE(await(repo.comandaApertaDi(2)));
    EXPECT_EQ(await(repo.comandaApertaDi(12)), id);
}

TEST_F(Sposta, MoveRefusalsInTheirOrderAndNothingWritten) {
    const QString soloTavolo = "Si può spostare solo il conto aperto di un tavolo.";
    const qint64 banco = await(repo.apriComanda(0));
    const qint64 chiusa = await(repo.apriComanda(2, 1));
    sql("UPDATE comande SET stato = 'CHIUSA' WHERE id = ?", {chiusa});
    const qint64 annullata = await(repo.apriComanda(2, 1));
    sql("UPDATE comande SET stato = 'ANNULLATA' WHERE id = ?", {annullata});
    const qint64 id = await(repo.apriComanda(2, 1));
    await(repo.apriComanda(2, 4));  // table 4 occupied
    // Table 6 is now inactive and free, table 4 inactive and occupied, which is what lets the
    // order of the last two checks be seen.
    sql("UPDATE tavoli SET attivo = 0 WHERE id IN (6, 4)");

    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(banco, 3)), soloTavolo);
    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(chiusa, 3)), soloTavolo);
    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(annullata, 3)), soloTavolo);
    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(id, 1)), "Il conto è già su questo tavolo.");
    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(id, 6)), "Il tavolo 6 non c'è più.");
    // Gone and occupied: gone is said first.
    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(id, 4)), "Il tavolo 4 non c'è più.");
    sql("UPDATE tavoli SET attivo = 1 WHERE id = 4");
    EXPECT_EQ(messaggioRifiuto(repo.spostaComanda(id, 4)),
              "Il tavolo 4 è occupato: scegli un tavolo libero.");
    EXPECT_EQ(comandaRow(id).tavoloId, 1);

    // Ids that match no order or table raise DbError and are not worded as refusals.
    EXPECT_THROW(await(repo.spostaComanda(999, 3)), DbError);
    EXPECT_THROW(await(repo.spostaComanda(id, 999)), DbError);
}

TEST_F(Sposta, MergeMovesRowsAndDocumentsAndAddsCovers) {
    const QList<OpzioneScelta> salsa = opzioni("Salsa", {150});
    // Source: 2 covers at 250 (dinner); destination: 3 covers at 200, pre-billed.
    const qint64 da = await(repo.apriComanda(2, 1));
    const qint64 a = await(repo.apriComanda(3, 5));
    // The destination's 200 must differ from the source's 250, or the test could not tell whose
    // cover price survives.
    await(repo.setCostoCoperto(a, 200));
    await(repo.segnaPreconto(a));
    const qint64 rigaDa = aggiungi(da, 1, salsa);
    await(repo.segnaInviate(await(repo.caricaComanda(da)).righe));
    await(repo.impostaNota(rigaDa, "piccante"));
    aggiungi(a, 22);
    paga(rigaDa, 1, "STAMPATO", 1000);
    // Taken before the merge so the later check measures exactly the 1000 cents that arrive with
    // the source's payment.
    const qint64 pagatoPrima = await(repo.caricaComanda(a)).pagatoCent;

    clock->set(QDateTime(QDate(2025, 5, 14), QTime(21, 15)));
    const CambioTavolo cambio = await(repo.unisciComande(da, a));
    EXPECT_EQ(cambio.da.id, 1);
    EXPECT_EQ(cambio.a.id, 5);
    EXPECT_EQ(cambio.salaDa, "Sala interna");
    EXPECT_EQ(cambio.salaA, "Sala interna");

    const Comanda dest = comandaRow(a);
    // Covers add up, 3 + 2 = 5, under the destination's single price of 200, and the pre-billed
    // destination goes back to APERTA.
    EXPECT_EQ(dest.coperti, 5);
    EXPECT_EQ(dest.costoCopertoCent, 200);
    EXPECT_EQ(dest.stato, "APERTA");
    const Comanda sorgente = comandaRow(da);
    // The source stays on record as ANNULLATA, with the merge time, a note naming the destination
    // table and its own 2 covers.
    EXPECT_EQ(sorgente.stato, "ANNULLATA");
    EXPECT_EQ(sorgente.chiusaIl, "2025-05-14T21:15:00");
    EXPECT_EQ(sorgente.nota, "Unito al tavolo 5");
    EXPECT_EQ(sorgente.coperti, 2);

    EXPECT_TRUE(righeDi(da).isEmpty());
    const RigaComanda spostata = riga(rigaDa);
    EXPECT_EQ(spostata.comandaId, a);
    EXPECT_EQ(spostata.nota, "piccante");
    EXPECT_TRUE(spostata.stampataIl);
    // An option is a row of its own with its own comandaId, so the merge has to update it along
    // with its parent.
    EXPECT_EQ(figli(rigaDa).at(0).comandaId, a);
    const ComandaVista vista = await(repo.caricaComanda(a));
    EXPECT_EQ(vista.righe.size(), 2);
    EXPECT_EQ(vista.pagatoCent, pagatoPrima + 1000);
    EXPECT_DOUBLE_EQ(await(repo.quantitaPagata(rigaDa)), 1);
    EXPECT_FALSE(await(repo.comandaApertaDi(1)));
}

TEST_F(Sposta, MergeRefusalsWriteNothing) {
    const QString soloTavoli = "Si possono unire solo conti aperti di tavoli.";
    const qint64 uno = await(repo.apriComanda(2, 1));
    const qint64 due = await(repo.apriComanda(2, 2));
    const qint64 banco = await(repo.apriComanda(0));
    aggiungi(uno, 1);

    EXPECT_EQ(messaggioRifiuto(repo.unisciComande(uno, uno)), "È lo stesso conto.");
    EXPECT_EQ(messaggioRifiuto(repo.unisciComande(999, 999)),
              "È lo stesso conto.");  // before any read
    // The order to merge is taken first: its refusal wins over a missing destination.
    EXPECT_EQ(messaggioRifiuto(repo.unisciComande(banco, 999)), soloTavoli);
    EXPECT_EQ(messaggioRifiuto(repo.unisciComande(banco, due)), soloTavoli);
    EXPECT_EQ(messaggioRifiuto(repo.unisciComande(uno, banco)), soloTavoli);
    // eliminaConto leaves an order that can still be found: merging into it is refused with a
    // message, whereas the missing id 999 below raises DbError.
    await(repo.eliminaConto(due));
    EXPECT_EQ(messaggioRifiuto(repo.unisciComande(uno, due)), soloTavoli);
    EXPECT_THROW(await(repo.unisciComande(uno, 999)), DbError);

    const Comanda c = comandaRow(uno);
    EXPECT_EQ(c.stato, "APERTA");
    EXPECT_EQ(c.coperti, 2);
    EXPECT_EQ(righeDi(uno).size(), 1);
}

TEST_F(Sposta, WatchedTablesFollowMovesAndMerges) {
    QObject owner;
    QHash<qint64, std::optional<qint64>> occupati;  // table -> order
    int emissioni = 0;
    repo.tavoli(&owner, 1, [&](const QList<TavoloStato>& l) {
        occupati.clear();
        for (const TavoloStato& s : l) occupati.insert(s.tavolo.id, s.comandaId);
        ++emissioni;
    });
    ASSERT_TRUE(pumpUntil([&] { return emissioni > 0; }));
    const qint64 id = await(repo.apriComanda(2, 1));
    const qint64 altra = await(repo.apriComanda(2, 3));
    // The waits test the resulting state and not a number of emissions, so it doesn't matter how
    // many a write causes.
    ASSERT_TRUE(pumpUntil([&] { return occupati.value(1) == id && occupati.value(3) == altra; }));

    await(repo.spostaComanda(id, 2));
    EXPECT_TRUE(pumpUntil([&] { return !occupati.value(1) && occupati.value(2) == id; }));
    await(repo.unisciComande(id, altra));
    EXPECT_TRUE(pumpUntil([&] { return !occupati.value(2) && occupati.value(3) == altra; }));
    settle(*t.db);
}

}  // namespace
}  // namespace tavolex
