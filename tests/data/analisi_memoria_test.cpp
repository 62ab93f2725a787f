// The analysis keeps its sums per business day between runs: after every kind
// of write the figures of every period are those a repository that kept
// nothing computes.
#include <gtest/gtest.h>

#include "data/analisi_fixture.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

constexpr Periodo kPeriodi[] = {Periodo::oggi, Periodo::settimana, Periodo::mese, Periodo::anno};

struct AnalisiMemoria : AnalisiFixture {
    Giornata g = giornata();
    // A second repository on the same file that keeps its own sums.
    AnalisiRepo altra{db, clock};

    AnalisiMemoria() {
        // Both have computed every period once: from here on they keep.
        for (Periodo p : kPeriodi) {
            await(analisi.analisi(p));
            await(altra.analisi(p));
        }
    }

    // Every period as kept by both against a computation from nothing.
    void identiche(const char* dopo) {
        SCOPED_TRACE(dopo);
        AnalisiRepo fresca(db, clock);
        for (Periodo p : kPeriodi) {
            const Analisi attesa = await(fresca.analisi(p));
            EXPECT_EQ(await(analisi.analisi(p)), attesa) << static_cast<int>(p);
            EXPECT_EQ(await(altra.analisi(p)), attesa) << static_cast<int>(p);
        }
    }

    qint64 incasso(Periodo p) { return await(analisi.analisi(p)).incassoCent; }
};

TEST_F(AnalisiMemoria, KeptFiguresFollowEveryWrite) {
    const qint64 oggiPrima = incasso(Periodo::oggi);
    const qint64 annoPrima = incasso(Periodo::anno);

    // A receipt today and one on a day already kept (28 May, in the week).
    documento({.emesso = ora(2026, 6, 1, 21, 5),
               .coperti = 2,
               .righe = {{kLugana, "Lugana", 2, 2800, 5600}},
               .pagamenti = {{kCarta, 6100}}});
    documento({.emesso = ora(2026, 5, 28, 13),
               .righe = {{kCaffe, "Caffè", 3, 150, 450}},
               .pagamenti = {{kContanti, 450}}});
    EXPECT_EQ(incasso(Periodo::oggi), oggiPrima + 6100);
    EXPECT_EQ(incasso(Periodo::anno), annoPrima + 6100 + 450);
    identiche("receipts today and on an earlier day");

    // A return, a row and a payment changed on a day already kept.
    documento({.tipo = QStringLiteral("RESO"),
               .emesso = ora(2026, 5, 31, 21),
               .righe = {{kTagliata, "Tagliata di manzo", 1, 2200, 2200}},
               .pagamenti = {{kContanti, 2200}}});
    eseguiSql(db, QStringLiteral("UPDATE documento_righe SET quantita = 0.5, importo_cent = 1100 "
                                 "WHERE documento_id = ?"),
              {g.ieri});
    eseguiSql(db, QStringLiteral("UPDATE documento_pagamenti SET modalita_id = ? "
                                 "WHERE documento_id = ?"),
              {kCarta, g.ieri});
    identiche("a return, a row and a payment of 31 May");

    // A void of the 31 May receipt recorded today: its own day loses it.
    const qint64 annoAnnullo = incasso(Periodo::anno);
    await(conto.registraAnnullo(g.ieri, false));
    EXPECT_EQ(incasso(Periodo::anno), annoAnnullo - 2700);
    identiche("a void of an earlier day");

    // The close links the documents: the figures stay as they were.
    const Analisi primaDellaChiusura = await(analisi.analisi(Periodo::anno));
    await(analisi.registraChiusura(212, std::nullopt));
    EXPECT_EQ(await(analisi.analisi(Periodo::anno)), primaDellaChiusura);
    identiche("a close");

    // A document printed after being stored, a deletion, a payment method renamed.
    const qint64 attesa = documento({.emesso = ora(2026, 6, 1, 22),
                                     .stato = QStringLiteral("DA_STAMPARE"),
                                     .righe = {{kTiramisu, "Tiramisù", 1, 700, 700}},
                                     .pagamenti = {{kContanti, 700}}});
    identiche("a document still to print");
    await(conto.segnaStampato(attesa, 7, 212));
    identiche("the same document printed");
    eseguiSql(db, QStringLiteral("DELETE FROM documenti WHERE id = ?"), {g.chiuso});
    eseguiSql(db, QStringLiteral("UPDATE modalita_pagamento SET descrizione = 'Bancomat' "
                                 "WHERE id = ?"),
              {kCarta});
    identiche("a deletion and a renamed method");
}

TEST_F(AnalisiMemoria, TheKeptDaysFollowTheBusinessDayAndTheCalendar) {
    // Into the next business day, then the next month: the kept days of the
    // old periods stay right for the new ones.
    clock->set(ora(2026, 6, 2, 12));
    documento({.emesso = ora(2026, 6, 2, 12),
               .righe = {{kSpritz, "Spritz", 2, 500, 1000}},
               .pagamenti = {{kContanti, 1000}}});
    identiche("the next business day");
    clock->set(ora(2026, 7, 1, 6));
    identiche("the next month");
    clock->set(ora(2027, 1, 1, 6));
    identiche("the next year");
}

TEST_F(AnalisiMemoria, AWriteRolledBackChangesNothing) {
    const Analisi prima = await(analisi.analisi(Periodo::anno));
    EXPECT_THROW(sql([&](Conn& c) {
                     c.transaction([&] {
                         c.execute(QStringLiteral("UPDATE documenti SET totale_cent = 1 "
                                                  "WHERE id = ?"),
                                   {g.pranzo});
                         throw Rifiuto(QStringLiteral("annullata"));
                     });
                 }),
                 Rifiuto);
    EXPECT_EQ(await(analisi.analisi(Periodo::anno)), prima);
    identiche("a rolled-back write");
}

}  // namespace
