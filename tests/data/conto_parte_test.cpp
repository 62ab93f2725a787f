#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <cmath>
#include <optional>

#include "data/conto_repo.h"

using namespace tavolex;

namespace {

RigaComanda riga(qint64 id, double quantita, qint64 prezzo, std::optional<qint64> padre = {},
                 qint64 omaggio = 0) {
    RigaComanda r;
    r.id = id;
    r.comandaId = 1;
    r.rigaPadreId = padre;
    r.descrizione = QStringLiteral("riga %1").arg(id);
    r.quantita = quantita;
    r.prezzoCent = prezzo;
    r.omaggio = omaggio;
    return r;
}

// What is left of one row: its id with quantity and cents still to pay.
struct Resto {
    qint64 id;
    double qta;
    qint64 cent;
};

// A remainder written out by hand: the order view's
// rows, what is left of each, and what is left of the covers.
Residuo residuo(const QList<RigaVista>& righe, const QList<Resto>& resti, qint64 coperti = 0,
                qint64 copertoCent = 0, qint64 prezzoCoperto = 0) {
    Residuo r;
    r.vista.comanda.id = 1;
    r.vista.comanda.coperti = coperti;
    r.vista.comanda.costoCopertoCent = prezzoCoperto;
    r.vista.righe = righe;
    for (const Resto& x : resti) {
        r.qta.insert(x.id, x.qta);
        r.importi.insert(x.id, x.cent);
    }
    r.coperti = coperti;
    r.copertoCent = copertoCent;
    return r;
}

RigaVista sola(qint64 id, double quantita, qint64 prezzo) {
    return RigaVista{riga(id, quantita, prezzo), {}};
}

// Cents of each row of the part (row id -> cents), in part order.
QList<std::pair<qint64, qint64>> centDi(const Parte& p) {
    QList<std::pair<qint64, qint64>> out;
    for (const RigaParte& r : p.righe) out.append({r.riga.id, r.importoCent});
    return out;
}

using Centi = QList<std::pair<qint64, qint64>>;

// Subtracts a printed part from a remainder, as the printed document would.
void paga(Residuo& r, const Parte& p) {
    for (const RigaParte& rp : p.righe) {
        const double q = r.qta.value(rp.riga.id) - rp.qta;
        r.qta[rp.riga.id] = q >= 1e-9 ? q : 0.0;
        r.importi[rp.riga.id] = std::max<qint64>(0, r.importi.value(rp.riga.id) - rp.importoCent);
    }
    r.coperti = std::max<qint64>(0, r.coperti - p.coperti);
    r.copertoCent = std::max<qint64>(0, r.copertoCent - p.copertoCent);
}

qint64 arrotonda(double x) {
    return static_cast<qint64>(std::llround(x));
}

}  // namespace

TEST(CalcolaParte, AllThatIsLeftOfAGiftedRowCarriesQuantitiesAtNoCentsAndSkipsFreeOptions) {
    // 2 × 800 gifted, an option of 2 × 150, a free option at 0 (no entry).
    const RigaVista regalata{riga(1, 2, 800, {}, 1), {riga(2, 2, 150, 1), riga(3, 2, 0, 1)}};
    const Residuo r = residuo({regalata}, {{1, 2, 0}, {2, 2, 0}});
    const Parte p =
        ContoRepo::calcolaParte(r, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(p.righe.size(), 2);
    EXPECT_EQ(p.righe[0].riga.id, 1);
    EXPECT_DOUBLE_EQ(p.righe[0].qta, 2);
    EXPECT_EQ(p.righe[0].padre, std::nullopt);
    EXPECT_EQ(p.righe[1].riga.id, 2);
    EXPECT_DOUBLE_EQ(p.righe[1].qta, 2);
    ASSERT_TRUE(p.righe[1].padre.has_value());
    EXPECT_EQ(p.righe[1].padre->id, 1);
    EXPECT_EQ(p.totaleCent(), 0);
    EXPECT_EQ(p.quota, std::nullopt);
}

TEST(CalcolaParte, SelectionsOfQuantities) {
    struct Caso {
        const char* nome;
        Residuo residuo;
        Selezione selezione;
        std::optional<qint64> coperti;
        Centi centi;
        QList<double> qta;
        qint64 coperto;
    };
    const RigaVista mezza = sola(1, 0.5, 333);
    const RigaVista conOpzione{riga(1, 3, 1000), {riga(2, 3, 200, 1), riga(3, 3, 0, 1)}};
    const QList<Caso> casi{
        // A partial quantity costs its own price...
        {"quarter of 0.5 x 333",
         residuo({mezza}, {{1, 0.5, 167}}),
         {{1, 0.25}},
         {},
         {{1, 83}},
         {0.25},
         0},
        // ...and the last quantity takes exactly what is left, not its price.
        {"last quarter takes 84",
         residuo({mezza}, {{1, 0.25, 84}}),
         {{1, 0.25}},
         {},
         {{1, 84}},
         {0.25},
         0},
        // A selection above what is left is cut to it.
        {"selection cut to the remainder",
         residuo({mezza}, {{1, 0.25, 84}}),
         {{1, 5}},
         {},
         {{1, 84}},
         {0.25},
         0},
        // A child follows its parent's part quantity; free children never appear.
        {"child follows parent",
         residuo({conOpzione}, {{1, 3, 3000}, {2, 3, 600}}),
         {{1, 1}},
         {},
         {{1, 1000}, {2, 200}},
         {1, 1},
         0},
        // An unselected parent takes its children with it.
        {"parent not selected",
         residuo({conOpzione, sola(4, 1, 500)}, {{1, 3, 3000}, {2, 3, 600}, {4, 1, 500}}),
         {{4, 1}},
         {},
         {{4, 500}},
         {1},
         0},
        // With a selection, cents without quantity are not taken.
        {"no quantity left, selected",
         residuo({sola(1, 1, 500)}, {{1, 0, 3}}),
         {{1, 1}},
         {},
         {},
         {},
         0},
        // A partial price above what is left is capped at what is left.
        {"partial price capped",
         residuo({sola(1, 2, 500)}, {{1, 1.5, 600}}),
         {{1, 1.4}},
         {},
         {{1, 600}},
         {1.4},
         0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Parte p =
            ContoRepo::calcolaParte(c.residuo, c.coperti, std::nullopt, std::nullopt, c.selezione);
        EXPECT_EQ(centDi(p), c.centi);
        ASSERT_EQ(p.righe.size(), c.qta.size());
        for (qsizetype i = 0; i < c.qta.size(); ++i) EXPECT_NEAR(p.righe[i].qta, c.qta[i], 1e-9);
        EXPECT_EQ(p.copertoCent, c.coperto);
        EXPECT_EQ(p.quota, std::nullopt);
    }
}

TEST(CalcolaParte, CoversWithASelection) {
    struct Caso {
        const char* nome;
        qint64 copertiRimasti;
        qint64 centRimasti;
        std::optional<qint64> scelti;
        qint64 coperti;
        qint64 cent;
    };
    const QList<Caso> casi{
        {"1 of 4 at 250", 4, 1000, 1, 1, 250},
        {"all 4 take the whole charge", 4, 1000, 4, 4, 1000},
        {"more than left are clamped", 4, 1000, 9, 4, 1000},
        {"none chosen", 4, 1000, std::nullopt, 0, 0},
        {"negative chosen", 4, 1000, -2, 0, 0},
        // After a quota: covers paid, cents of cover charge still left.
        {"0 of 0 takes the cents left", 0, 400, std::nullopt, 0, 400},
        {"2 asked of 0 left", 0, 400, 2, 0, 400},
        // n × price above the cents left is capped at them.
        {"3 of 4 capped at the cents left", 4, 600, 3, 3, 600},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Residuo r =
            residuo({sola(1, 1, 900)}, {{1, 1, 900}}, c.copertiRimasti, c.centRimasti, 250);
        const Parte p =
            ContoRepo::calcolaParte(r, c.scelti, std::nullopt, std::nullopt, Selezione{{1, 1}});
        EXPECT_EQ(p.coperti, c.coperti);
        EXPECT_EQ(p.copertoCent, c.cent);
        EXPECT_EQ(p.totaleCent(), 900 + c.cent);
    }
}

TEST(CalcolaParte, AllThatIsLeftTakesRowsWithCentsButNoQuantityAndEveryCover) {
    const Residuo r = residuo({sola(1, 1, 500), sola(2, 2, 300), sola(3, 1, 100)},
                              {{1, 0, 3}, {2, 2, 600}, {3, 0, 0}}, 2, 500, 250);
    const Parte p =
        ContoRepo::calcolaParte(r, 1, QStringLiteral("2/3"), std::nullopt, std::nullopt);
    EXPECT_EQ(centDi(p), (Centi{{1, 3}, {2, 600}}));
    EXPECT_DOUBLE_EQ(p.righe[0].qta, 0);
    EXPECT_EQ(p.coperti, 2);  // without a selection the chosen covers are ignored
    EXPECT_EQ(p.copertoCent, 500);
    EXPECT_EQ(p.totaleCent(), r.totaleCent());
    EXPECT_EQ(p.quota, std::nullopt);  // a label without an amount is no quota
}

TEST(CalcolaParte, AmountsSplitByLargestRemainder) {
    struct Caso {
        const char* nome;
        Residuo residuo;
        qint64 importo;
        std::optional<QString> etichetta;
        Centi centi;
        qint64 coperto;
        QString quota;
    };
    const QList<Caso> casi{
        // 555.56, 277.78, 0 and 166.67 become 555, 278, 0, 167; the paid row
        // with no quantity left yields no row.
        {"four entries",
         residuo({sola(1, 2, 500), sola(2, 1, 500), sola(3, 1, 200)},
                 {{1, 2, 1000}, {2, 1, 500}, {3, 0, 0}}, 2, 300, 150),
         1000,
         std::nullopt,
         {{1, 555}, {2, 278}},
         167,
         "LIBERA"},
        // The same with quantity left of the paid row (a gifted one): it comes at 0.
        {"paid row with quantity left",
         residuo({sola(1, 2, 500), sola(2, 1, 500), sola(3, 1, 200)},
                 {{1, 2, 1000}, {2, 1, 500}, {3, 1, 0}}, 2, 300, 150),
         1000,
         std::nullopt,
         {{1, 555}, {2, 278}, {3, 0}},
         167,
         "LIBERA"},
        // 166.5, 166.5 and 167: the missing cent goes to the first row.
        {"equal fractions keep list order",
         residuo({sola(1, 1, 333), sola(2, 1, 333)}, {{1, 1, 333}, {2, 1, 333}}, 2, 334, 167),
         500,
         "1/2",
         {{1, 167}, {2, 166}},
         167,
         "1/2"},
        // Exact shares 0.2, 0.4 and 1.4: the 0.4 of the row and of the cover are
        // equal, so the row (first in the list) gets the cent. Real arithmetic
        // would see 1.4000000000000001 and give it to the cover.
        {"exact remainders",
         residuo({sola(1, 1, 1), sola(2, 1, 2)}, {{1, 1, 1}, {2, 1, 2}}, 1, 7, 7),
         2,
         std::nullopt,
         {{1, 0}, {2, 1}},
         1,
         "LIBERA"},
        // Children are entries after their parent, before the next row.
        {"children in order",
         residuo({RigaVista{riga(1, 1, 600), {riga(2, 1, 200, 1)}}, sola(3, 1, 200)},
                 {{1, 1, 600}, {2, 1, 200}, {3, 1, 200}}),
         500,
         std::nullopt,
         {{1, 300}, {2, 100}, {3, 100}},
         0,
         "LIBERA"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Parte p = ContoRepo::calcolaParte(c.residuo, 1, c.etichetta, c.importo, std::nullopt);
        EXPECT_EQ(centDi(p), c.centi);
        EXPECT_EQ(p.copertoCent, c.coperto);
        EXPECT_EQ(p.coperti, c.residuo.coperti);  // a quota takes every cover left
        EXPECT_EQ(p.quota, c.quota);
        EXPECT_EQ(p.totaleCent(), c.importo);
    }
}

TEST(CalcolaParte, AQuotaCarriesAProportionOfEachQuantityAndItsParent) {
    // 3 × 333 paid first by 333 cents: quantity 1, 333 cents.
    const Residuo r = residuo({sola(1, 3, 333)}, {{1, 3, 999}});
    const Parte p = ContoRepo::calcolaParte(r, std::nullopt, std::nullopt, 333, std::nullopt);
    ASSERT_EQ(p.righe.size(), 1);
    EXPECT_NEAR(p.righe[0].qta, 1.0, 1e-9);
    EXPECT_EQ(p.righe[0].importoCent, 333);

    const Residuo conFiglio =
        residuo({RigaVista{riga(1, 2, 400), {riga(2, 2, 100, 1)}}}, {{1, 2, 800}, {2, 2, 200}});
    const Parte q =
        ContoRepo::calcolaParte(conFiglio, std::nullopt, std::nullopt, 500, std::nullopt);
    ASSERT_EQ(q.righe.size(), 2);
    EXPECT_NEAR(q.righe[1].qta, 1.0, 1e-9);
    ASSERT_TRUE(q.righe[1].padre.has_value());
    EXPECT_EQ(q.righe[1].padre->id, 1);
}

TEST(CalcolaParte, ARowWithCentsButNoQuantityStillCarriesItsShareOfAQuota) {
    // Stored data a bill would not leave: its share keeps the part at the amount.
    const Residuo r = residuo({sola(1, 1, 500), sola(2, 1, 500)}, {{1, 0, 500}, {2, 1, 500}});
    const Parte p = ContoRepo::calcolaParte(r, std::nullopt, std::nullopt, 400, std::nullopt);
    EXPECT_EQ(centDi(p), (Centi{{1, 200}, {2, 200}}));
    EXPECT_DOUBLE_EQ(p.righe[0].qta, 0);
    EXPECT_EQ(p.totaleCent(), 400);
}

TEST(CalcolaParte, AnAmountAtOrAboveTheRemainderIsAllThatIsLeftStillLabelled) {
    const Residuo r = residuo({sola(1, 2, 450)}, {{1, 2, 900}}, 2, 500, 250);
    for (qint64 importo : {1400, 1401, 99999}) {
        SCOPED_TRACE(importo);
        const Parte libera =
            ContoRepo::calcolaParte(r, std::nullopt, std::nullopt, importo, std::nullopt);
        EXPECT_EQ(libera.totaleCent(), 1400);
        EXPECT_EQ(libera.coperti, 2);
        EXPECT_DOUBLE_EQ(libera.righe.value(0).qta, 2);
        EXPECT_EQ(libera.quota, QStringLiteral("LIBERA"));
        const Parte ultima =
            ContoRepo::calcolaParte(r, std::nullopt, QStringLiteral("3/3"), importo, std::nullopt);
        EXPECT_EQ(ultima.quota, QStringLiteral("3/3"));
        EXPECT_EQ(ultima.totaleCent(), 1400);
    }
}

TEST(CalcolaParte, EqualSharesSumToTheTotalAndTheLastTakesWhatIsLeft) {
    struct Caso {
        const char* nome;
        Residuo residuo;
        int n;
        QList<qint64> quote;
    };
    const QList<Caso> casi{
        {"1000 in 3", residuo({sola(1, 1, 1000)}, {{1, 1, 1000}}), 3, {333, 334, 333}},
        {"rows and covers in 4",
         residuo({sola(1, 3, 333), RigaVista{riga(2, 1, 1250), {riga(3, 1, 150, 2)}}},
                 {{1, 3, 999}, {2, 1, 1250}, {3, 1, 150}}, 3, 750, 250),
         4,
         {787, 787, 788, 787}},
        {"fewer cents than shares", residuo({sola(1, 1, 2)}, {{1, 1, 2}}), 3, {1, 1, 0}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Residuo r = c.residuo;
        const qint64 totale = r.totaleCent();
        qint64 somma = 0;
        QList<qint64> quote;
        for (int k = 1; k <= c.n; ++k) {
            // The bill screen's amount: what is left over the shares still to pay.
            const qint64 importo = arrotonda(static_cast<double>(r.totaleCent()) / (c.n - k + 1));
            const QString etichetta = QStringLiteral("%1/%2").arg(k).arg(c.n);
            const Parte p =
                ContoRepo::calcolaParte(r, std::nullopt, etichetta, importo, std::nullopt);
            EXPECT_EQ(p.quota, etichetta);
            quote.append(p.totaleCent());
            somma += p.totaleCent();
            paga(r, p);
        }
        EXPECT_EQ(quote, c.quote);
        EXPECT_EQ(somma, totale);
        EXPECT_TRUE(r.saldato());
        // Every quantity has been paid in full as well.
        for (double q : r.qta) EXPECT_NEAR(q, 0.0, 1e-9);
    }
}

TEST(CalcolaParte, NothingToShareOrNothingAskedGivesAnEmptyPart) {
    const Residuo pieno = residuo({sola(1, 1, 1000)}, {{1, 1, 1000}}, 2, 500, 250);
    // All gifted: a remainder of 0, quantities still there.
    const Residuo vuoto = residuo({RigaVista{riga(1, 1, 800, {}, 1), {}}}, {{1, 1, 0}});
    struct Caso {
        const char* nome;
        const Residuo& residuo;
        qint64 importo;
        std::optional<QString> etichetta;
    };
    const QList<Caso> casi{
        {"amount 0", pieno, 0, std::nullopt},
        {"negative amount", pieno, -300, QStringLiteral("1/2")},
        {"remainder 0, amount 0", vuoto, 0, QStringLiteral("1/3")},
        {"remainder 0, positive amount", vuoto, 500, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Parte p =
            ContoRepo::calcolaParte(c.residuo, 1, c.etichetta, c.importo, Selezione{{1, 1}});
        EXPECT_TRUE(p.righe.isEmpty());
        EXPECT_EQ(p.coperti, 0);
        EXPECT_EQ(p.totaleCent(), 0);
        EXPECT_EQ(p.quota, c.etichetta.value_or(QStringLiteral("LIBERA")));
    }
}

TEST(CalcolaParte, HugeAmountsSplitExactlyWithoutOverflow) {
    // amount × entry is far beyond 64 bits; the shares are still exact.
    const qint64 e = 3'000'000'000'000'000'000LL;
    const Residuo r =
        residuo({sola(1, 1, e), sola(2, 1, e + 1)}, {{1, 1, e}, {2, 1, e + 1}}, 1, 7, 7);
    const qint64 importo = 5'000'000'000'000'000'000LL;
    const Parte p = ContoRepo::calcolaParte(r, std::nullopt, std::nullopt, importo, std::nullopt);
    EXPECT_EQ(centDi(p),
              (Centi{{1, 2'499'999'999'999'999'997LL}, {2, 2'499'999'999'999'999'997LL}}));
    EXPECT_EQ(p.copertoCent, 6);
    EXPECT_EQ(p.totaleCent(), importo);

    // One cent less than everything: every entry loses at most one cent.
    const Parte quasi =
        ContoRepo::calcolaParte(r, std::nullopt, std::nullopt, r.totaleCent() - 1, std::nullopt);
    EXPECT_EQ(quasi.totaleCent(), r.totaleCent() - 1);
    for (const RigaParte& rp : quasi.righe) EXPECT_GE(rp.importoCent, r.importoDi(rp.riga.id) - 1);
}
