/*
 * Checks what is left of a bill after its orders, rows and documents have gone through the
 * database. The fixture's helpers insert an order and its rows, read the remainder back and store
 * computed parts as documents. Data runs in a loop: the remainder feeds ContoRepo::calcolaParte,
 * the part becomes a document, and the next reading must show that document subtracted. The order
 * of payments therefore matters, since each part is computed on what the printed ones before it
 * left. The last tests cover a missing order and the live reading, which reports again after
 * writes.
 */
#include <gtest/gtest.h>

#include "data/conto_fixture.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

struct ContoResiduo : ContoFixture {
    // The counter gives each order in a test its own text, "c-1", "c-2" and so on, and the
    // returned id ties rows and documents to it.
    qint64 nuovaComanda(qint64 coperti = 0, qint64 prezzoCoperto = 0,
                        std::optional<qint64> tavolo = std::nullopt) {
        return sql([&](Conn& c) {
            return db.comande().insert(
                c,
                ComandeCompanion::insert(
                    QStringLiteral("c-%1").arg(++_ordini),
                    {.tavoloId = tavolo, .coperti = coperti, .costoCopertoCent = prezzoCoperto}));
        });
    }

    // Quantity is the row's own, also for a child: an option of 2 at 150 under a parent of 2 costs
    // 300, not 600.
    qint64 riga(qint64 comanda, double quantita, qint64 prezzo,
                std::optional<qint64> padre = std::nullopt, qint64 omaggio = 0) {
        return sql([&](Conn& c) {
            return db.comandaRighe().insert(
                c, ComandaRigheCompanion::insert(
                       comanda, QStringLiteral("voce"), prezzo, 1000, 1,
                       {.rigaPadreId = padre, .quantita = quantita, .omaggio = omaggio}));
        });
    }

    Residuo residuo(qint64 comanda) { return await(conto.residuo(comanda)); }

    // The part as the bill screen would ask for it, stored as a document.
    Parte paga(qint64 comanda, std::optional<qint64> coperti, std::optional<QString> quota,
               std::optional<qint64> importo, std::optional<Selezione> selezione,
               const QString& stato = "STAMPATO", qint64 sconto = 0) {
        // The remainder is read afresh here, so a part never rests on a reading taken before an
        // earlier payment.
        const Parte p =
            ContoRepo::calcolaParte(residuo(comanda), coperti, quota, importo, selezione);
        // The discount goes to the document only, and the returned part keeps its full amounts.
        // With a state other than STAMPATO the part is stored but the next remainder is unchanged.
        documento(comanda, p, stato, sconto);
        return p;
    }

private:
    int _ordini = 0;
};

}  // namespace

TEST_F(ContoResiduo, AnOrderWithoutDocumentsHasEverythingLeft) {
    const qint64 id = nuovaComanda(4, 250, 3);
    const qint64 pasta = riga(id, 2, 1200);
    const qint64 extra = riga(id, 2, 150, pasta);
    const qint64 gratis = riga(id, 2, 0, pasta);
    // A child's own gift flag is not looked at: its parent's is.
    const qint64 figlioRegalato = riga(id, 2, 50, pasta, 1);
    const qint64 regalo = riga(id, 2, 800, std::nullopt, 1);
    const qint64 opzioneRegalo = riga(id, 2, 150, regalo);
    // 0.5 × 333 is 166.5 cents, which rounds up to 167.
    const qint64 mezza = riga(id, 0.5, 333);

    const Residuo r = residuo(id);
    EXPECT_EQ(r.vista.comanda.id, id);
    EXPECT_EQ(r.pagatoCent, 0);
    EXPECT_EQ(r.coperti, 4);
    EXPECT_EQ(r.copertoCent, 1000);
    const QMap<qint64, qint64> importi{{pasta, 2400}, {extra, 300},       {figlioRegalato, 100},
                                       {regalo, 0},   {opzioneRegalo, 0}, {mezza, 167}};
    EXPECT_EQ(r.importi, importi);
    // Gifted rows keep an entry at 0 cents because their quantity is still to be carried by a
    // document.
    EXPECT_EQ(r.qta.keys(), importi.keys());  // the free option has no entry
    EXPECT_FALSE(r.importi.contains(gratis));
    EXPECT_DOUBLE_EQ(r.qtaDi(regalo), 2);
    EXPECT_DOUBLE_EQ(r.qtaDi(mezza), 0.5);
    EXPECT_EQ(r.totaleCent(), 2400 + 300 + 100 + 167 + 1000);
    EXPECT_FALSE(r.saldato());
}

TEST_F(ContoResiduo, OnlyPrintedDocumentsCountAndADiscountCountsAsPaid) {
    const qint64 id = nuovaComanda(2, 250);
    const qint64 a = riga(id, 2, 1000);
    riga(id, 1, 500);

    // Each of these parts is worth 1000 cents, yet the remainder must stay at 2000 + 500 for the
    // rows and 500 for the covers.
    paga(id, 0, std::nullopt, std::nullopt, Selezione{{a, 1}}, "ERRORE");
    paga(id, 0, std::nullopt, std::nullopt, Selezione{{a, 1}}, "DA_STAMPARE");
    EXPECT_EQ(residuo(id).totaleCent(), 3000);

    // Printed with 100 cents of discount: 1000 carried, 900 + 100 paid.
    const Parte p = paga(id, 1, std::nullopt, std::nullopt, Selezione{{a, 1}}, "STAMPATO", 100);
    // One unit at 1000 plus one cover at 250. The remainder then falls by this full amount, 3000
    // to 1750, although 100 cents of it were discounted.
    EXPECT_EQ(p.totaleCent(), 1250);
    Residuo r = residuo(id);
    EXPECT_EQ(r.pagatoCent, 1250);
    EXPECT_EQ(r.vista.pagatoCent, 1250);
    EXPECT_DOUBLE_EQ(r.qtaDi(a), 1);
    EXPECT_EQ(r.importoDi(a), 1000);
    EXPECT_EQ(r.coperti, 1);
    EXPECT_EQ(r.copertoCent, 250);
    EXPECT_EQ(r.totaleCent(), 1750);

    // A voided receipt no longer counts.
    sql([](Conn& c) {
        c.execute(
            "UPDATE documenti SET stato_fiscale = 'ANNULLATO' WHERE stato_fiscale = 'STAMPATO'");
    });
    r = residuo(id);
    EXPECT_EQ(r.pagatoCent, 0);
    EXPECT_EQ(r.totaleCent(), 3000);
}

TEST_F(ContoResiduo, APartialQuantityCostsItsPriceAndTheLastTakesWhatIsLeft) {
    const qint64 id = nuovaComanda();
    const qint64 mezza = riga(id, 0.5, 333);  // 167 cents
    // 0.25 × 333 is 83.25, so 83 cents are taken and 84 of the 167 stay. Pricing the second
    // quarter the same way would leave one cent unpaid, so it takes the 84.
    EXPECT_EQ(paga(id, 0, {}, {}, Selezione{{mezza, 0.25}}).totaleCent(), 83);
    Residuo r = residuo(id);
    EXPECT_NEAR(r.qtaDi(mezza), 0.25, 1e-9);
    EXPECT_EQ(r.importoDi(mezza), 84);
    EXPECT_EQ(paga(id, 0, {}, {}, Selezione{{mezza, 0.25}}).totaleCent(), 84);
    r = residuo(id);
    EXPECT_EQ(r.qtaDi(mezza), 0.0);
    EXPECT_TRUE(r.saldato());
}

TEST_F(ContoResiduo, AQuotaLeavesTheRestOfEachQuantityAndTheCoverCentsWithoutCovers) {
    const qint64 id = nuovaComanda(4, 250);
    const qint64 terzi = riga(id, 3, 333);
    // The 666 cents are shared over 999 of the row and 1000 of covers: 332.83 and 333.17. Rounding
    // down gives 332 and 333, and the missing cent goes to the larger fraction, the row's. Both
    // pay 333, leaving 666 and 667.
    const Parte quota = paga(id, std::nullopt, std::nullopt, 333 + 333, std::nullopt);
    EXPECT_EQ(quota.totaleCent(), 666);
    EXPECT_EQ(quota.coperti, 4);
    Residuo r = residuo(id);
    EXPECT_EQ(r.importoDi(terzi), 999 - quota.righe[0].importoCent);
    EXPECT_NEAR(r.qtaDi(terzi) + quota.righe[0].qta, 3.0, 1e-9);
    // Covers all taken, a share of their cents still due.
    EXPECT_EQ(r.coperti, 0);
    EXPECT_EQ(r.copertoCent, 1000 - quota.copertoCent);
    EXPECT_GT(r.copertoCent, 0);
    // Any later selection carries those cents, whatever covers it asks for.
    const Parte dopo = ContoRepo::calcolaParte(r, 3, {}, {}, Selezione{{terzi, 1}});
    EXPECT_EQ(dopo.coperti, 0);
    EXPECT_EQ(dopo.copertoCent, r.copertoCent);
}

TEST_F(ContoResiduo, AQuotaOfOneRowLeavesTwoThirds) {
    const qint64 id = nuovaComanda();
    const qint64 terzi = riga(id, 3, 333);
    // With no covers the row bears the whole amount: 333 of 999 cents is one unit of three.
    paga(id, std::nullopt, std::nullopt, 333, std::nullopt);
    const Residuo r = residuo(id);
    EXPECT_EQ(r.importoDi(terzi), 666);
    EXPECT_NEAR(r.qtaDi(terzi), 2.0, 1e-9);
}

TEST_F(ContoResiduo, EqualSharesSettleTheBillExactly) {
    const qint64 id = nuovaComanda(3, 250, 5);
    const qint64 primo = riga(id, 3, 1150);
    riga(id, 3, 120, primo);
    riga(id, 1, 0, primo);
    riga(id, 2, 450, std::nullopt, 1);
    riga(id, 0.75, 1333);
    const qint64 totale = residuo(id).totaleCent();
    // 0.75 × 1333 is 999.75, rounded to 1000, and 750 is the three covers. The gifted row and the
    // free option add nothing.
    ASSERT_EQ(totale, 3450 + 360 + 1000 + 750);
    const int n = 3;
    qint64 somma = 0;
    for (int k = 1; k <= n; ++k) {
        const qint64 resto = residuo(id).totaleCent();
        // Dividing what is left by the shares still to pay absorbs the rounding: 5560 gives 1853,
        // then 3707 / 2 gives 1854, then the last divisor is 1 and takes the remaining 1853.
        const qint64 importo = std::llround(static_cast<double>(resto) / (n - k + 1));
        somma +=
            paga(id, std::nullopt, QStringLiteral("%1/%2").arg(k).arg(n), importo, std::nullopt)
                .totaleCent();
    }
    EXPECT_EQ(somma, totale);
    const Residuo r = residuo(id);
    EXPECT_TRUE(r.saldato());
    EXPECT_EQ(r.pagatoCent, totale);
    // Compared exactly, without a tolerance: paying by thirds must leave no tiny residue of
    // quantity, on the gifted row either.
    for (double q : r.qta) EXPECT_EQ(q, 0.0);
    EXPECT_EQ(r.coperti, 0);
    EXPECT_EQ(r.copertoCent, 0);
}

TEST_F(ContoResiduo, OverpaidRowsAndCoversStayAtZero) {
    const qint64 id = nuovaComanda(1, 300);
    const qint64 a = riga(id, 1, 500);
    // Written by hand because calcolaParte cuts a part to what is left and could not overpay.
    documento(
        id, Parte{.righe = {RigaParte{.riga = RigaComanda{.id = a}, .qta = 2, .importoCent = 900}},
                  .coperti = 3,
                  .copertoCent = 700});
    const Residuo r = residuo(id);
    EXPECT_EQ(r.qtaDi(a), 0.0);
    EXPECT_EQ(r.importoDi(a), 0);
    EXPECT_EQ(r.coperti, 0);
    EXPECT_EQ(r.copertoCent, 0);
    // The paid sum is not clamped: 900 + 700 is reported although only 800 was due.
    EXPECT_EQ(r.pagatoCent, 1600);
}

TEST_F(ContoResiduo, AMissingOrderFailsWithTheDatabaseError) {
    EXPECT_THROW(residuo(4242), DbError);
    QStringList errori;
    // The live reading must hand the failure to its error callback, once, and never call the value
    // callback.
    conto.residuoLive(
        owner.get(), 4242, [](const Residuo&) { ADD_FAILURE(); },
        [&](const Errore& e) { errori << e.testo(); });
    ASSERT_TRUE(pumpUntil([&] { return errori.size() == 1; }));
}

TEST_F(ContoResiduo, ResiduoLiveFollowsOrdersRowsAndDocumentsInOrder) {
    const qint64 id = nuovaComanda(2, 250);
    const qint64 a = riga(id, 2, 1000);
    QList<qint64> totali;
    conto.residuoLive(owner.get(), id, [&](const Residuo& r) { totali << r.totaleCent(); });
    // Waiting for the first value before writing keeps 2500 as a result of its own, ahead of the
    // changes below.
    ASSERT_TRUE(pumpUntil([&] { return totali.size() == 1; }));
    EXPECT_EQ(totali, QList<qint64>{2500});

    riga(id, 1, 300);          // comanda_righe
    sql([this, id](Conn& c) {  // comande
        const Comande& co = db.comande();
        co.updateWhere(c, ComandeCompanion{.coperti = 3}, co.id.equals(id));
    });
    // One unit without covers takes 1000 cents, 3050 to 2050; the document and its rows together
    // give a single new value.
    paga(id, 0, std::nullopt, std::nullopt, Selezione{{a, 1}});  // documenti, documento_righe
    // documento_righe alone
    sql([this, a](Conn& c) {
        const DocumentoRighe& dr = db.documentoRighe();
        // Lowering the carried amount from 1000 to 900 makes 100 cents due again, 2050 to 2150.
        dr.updateWhere(c, DocumentoRigheCompanion{.importoCent = 900}, dr.comandaRigaId.equals(a));
    });
    // A write to another order wakes it too; the result is the same.
    riga(nuovaComanda(), 1, 100);
    settle(db);
    // Five values come from this order, and two more from the other order's insert and its row.
    ASSERT_TRUE(pumpUntil([&] { return totali.size() == 7; }));
    EXPECT_EQ(totali.mid(0, 5), (QList<qint64>{2500, 2800, 3050, 2050, 2150}));
    EXPECT_EQ(totali.last(), 2150);
}
