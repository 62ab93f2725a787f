/*
 * Checks the sales analysis at three levels: the dates a period covers, the average per cover, and
 * the complete figures computed from stored documents. The first two call plain functions and need
 * no database; the rest load the fixture's set of documents, move its clock and compare with sums
 * worked out by hand. The last test follows a live analysis through two writes, on either side of
 * the 05:00 change of business day.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "data/analisi_fixture.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

TEST(AnalisiPeriodi, BoundsAreCalendarDatesOfTheBusinessDay) {
    // The daylight-saving cases below only mean something in this zone, so a wrong setting stops
    // the test here instead of failing case by case.
    ASSERT_EQ(QDateTime(QDate(2026, 3, 29), QTime(12, 0)).timeZone(),
              QTimeZone(QByteArrayLiteral("Europe/Rome")))
        << "the tests run with TZ=Europe/Rome";
    // Both bounds are inclusive ISO dates.
    struct Caso {
        const char* nome;
        QDateTime ora;
        Periodo periodo;
        const char* primo;
        const char* ultimo;
    };
    // A period ends on the current business day, which changes at 05:00. The week is that day and
    // the six before it, so 20 May goes back to 14 May; month and year start on their first day.
    // At 04:59 on 1 January the business day is 31 December, so the year is still the old one.
    const QList<Caso> casi = {
        {"today", ora(2025, 5, 20, 12), Periodo::oggi, "2025-05-20", "2025-05-20"},
        {"week", ora(2025, 5, 20, 12), Periodo::settimana, "2025-05-14", "2025-05-20"},
        {"month", ora(2025, 5, 20, 12), Periodo::mese, "2025-05-01", "2025-05-20"},
        {"year", ora(2025, 5, 20, 12), Periodo::anno, "2025-01-01", "2025-05-20"},
        {"03:00 is still the day before", ora(2025, 5, 21, 3), Periodo::oggi, "2025-05-20",
         "2025-05-20"},
        {"00:30 at a month end", ora(2026, 3, 1, 0, 30), Periodo::mese, "2026-02-01", "2026-02-28"},
        {"00:30 at a month end, week", ora(2026, 3, 1, 0, 30), Periodo::settimana, "2026-02-22",
         "2026-02-28"},
        {"week across a month end", ora(2026, 3, 3, 12), Periodo::settimana, "2026-02-25",
         "2026-03-03"},
        {"04:59 on New Year's Day", ora(2026, 1, 1, 4, 59), Periodo::anno, "2025-01-01",
         "2025-12-31"},
        {"04:59 on New Year's Day, month", ora(2026, 1, 1, 4, 59), Periodo::mese, "2025-12-01",
         "2025-12-31"},
        {"05:00 on New Year's Day", ora(2026, 1, 1, 5), Periodo::anno, "2026-01-01", "2026-01-01"},
        {"week across a year end", ora(2026, 1, 1, 5), Periodo::settimana, "2025-12-26",
         "2026-01-01"},
        // 29 March 2026 has 23 hours: six days of seconds before midnight
        // would reach back into 27 March.
        {"spring week", ora(2026, 4, 3, 12), Periodo::settimana, "2026-03-28", "2026-04-03"},
        {"spring week, night of the change", ora(2026, 3, 29, 3, 30), Periodo::settimana,
         "2026-03-22", "2026-03-28"},
        {"an hour the spring change skips", ora(2026, 3, 29, 2, 30), Periodo::oggi, "2026-03-28",
         "2026-03-28"},
        // 25 October 2026 has 25 hours.
        {"autumn week", ora(2026, 10, 30, 12), Periodo::settimana, "2026-10-24", "2026-10-30"},
        {"autumn night, the repeated hour", ora(2026, 10, 25, 2, 30), Periodo::settimana,
         "2026-10-18", "2026-10-24"},
    };
    for (const Caso& k : casi) {
        const auto [primo, ultimo] = AnalisiRepo::intervallo(k.periodo, k.ora);
        EXPECT_EQ(primo, QLatin1String(k.primo)) << k.nome;
        EXPECT_EQ(ultimo, QLatin1String(k.ultimo)) << k.nome;
    }
}

TEST(AnalisiFigure, AverageTicketRoundsHalfAwayFromZero) {
    struct Caso {
        qint64 incasso;
        qint64 coperti;
        qint64 medio;
    };
    // 1000 / 6 is 166.67 and gives 167; 5 / 2 is 2.5 and gives 3, and -5 / 2 gives -3. With zero
    // or negative covers, which returns can cause, the average is 0 rather than a division.
    const QList<Caso> casi = {{1000, 3, 333},   {1000, 6, 167}, {5, 2, 3},     {-5, 2, -3},
                              {-1000, 6, -167}, {1000, 0, 0},   {1000, -2, 0}, {0, 4, 0}};
    for (const Caso& k : casi) {
        Analisi a;
        a.incassoCent = k.incasso;
        a.coperti = k.coperti;
        EXPECT_EQ(a.medioCopertoCent(), k.medio) << k.incasso << " / " << k.coperti;
    }
}

// The documents are stored while the fixture is built, after the base class is complete, so each
// test starts from its own fresh set.
struct AnalisiGiornata : AnalisiFixture {
    Giornata g = giornata();
};

TEST_F(AnalisiGiornata, TodayFromPrintedDocumentsOnly) {
    // 02:00 of 2 June: business day 1 June. Counted: lunch receipt 65,00,
    // invoice 75,00 (4,00 discount), 00:40 receipt 22,50, return 18,50 at
    // 15:59, 16:00 receipt 11,00. Not counted: the voided receipt and its
    // void, the receipt still to print, the days before.
    const Analisi a = await(analisi.analisi(Periodo::oggi));

    Analisi atteso;
    atteso.incassoCent = 6500 + 7500 + 2250 - 1850 + 1100;
    // Nine net covers at 250 make 2250. The three of the 00:40 receipt count although their rate
    // is missing.
    atteso.incassoCopertiCent = 500 + 1000 + 750 - 250 + 250;
    // The return lowers the takings but is not counted as a document; the invoice is among the
    // four.
    atteso.documenti = 4;
    atteso.fatture = 1;
    atteso.coperti = 2 + 4 + 3 - 1 + 1;
    // Lunch takes the documents before 16:00. The 00:40 receipt counts as dinner, since it closes
    // the business day.
    atteso.copertiPranzo = 2 + 4 - 1;
    atteso.copertiCena = 3 + 1;
    atteso.bottiglie = 1;
    atteso.calici = 2 + 1;
    // Sorted by clock hour, so the 00:40 receipt comes first though it was the last of the day.
    // Hours without counted documents have no entry: 20:00 and 21:00 are missing.
    atteso.andamento = {
        {"0:00", 2250}, {"12:00", 6500}, {"13:00", 7500}, {"15:00", -1850}, {"16:00", 1100}};
    // Cash is net of change and of the refund: 6500 + 2500 + 2250 - 1850 = 9400. With 6100 by card
    // it matches the takings of 15500.
    atteso.pagamenti = {{"Contanti", 6500 + 2500 + 2250 - 1850}, {"Carta", 5000 + 1100}};
    // The Lugana by the bottle and by the glass is one entry; the gifted
    // water (no amount) and the sixth, the coffee, are left out.
    atteso.migliori = {{"Lugana", 4, 2800 + 1100 + 550},
                       {"Tagliata di manzo", 2, 4400},
                       {"Risotto all'Amarone", 1, 3200 - 1600},
                       {"Spritz", 3, 1500},
                       {"Tiramisù", 2, 1400}};
    EXPECT_EQ(a, atteso);
    // 15500 over 9 covers is 1722.2, rounded down.
    EXPECT_EQ(a.medioCopertoCent(), 1722);
}

TEST_F(AnalisiGiornata, TrendOfTheLongerPeriods) {
    struct Caso {
        Periodo periodo;
        qint64 incasso;
        qint64 documenti;
        QList<std::pair<QString, qint64>> andamento;
    };
    // The week runs from 26 May to 1 June and has one entry for each day with documents. The month
    // starts on 1 June and loses the two May receipts, while the year groups by month under
    // Italian short names.
    const QList<Caso> casi = {
        {Periodo::settimana, 19200, 6, {{"30/05", 1000}, {"31/05", 2700}, {"01/06", 15500}}},
        {Periodo::mese, 15500, 4, {{"01/06", 15500}}},
        {Periodo::anno, 19200, 6, {{"mag", 1000 + 2700}, {"giu", 15500}}},
    };
    for (const Caso& k : casi) {
        const Analisi a = await(analisi.analisi(k.periodo));
        EXPECT_EQ(a.incassoCent, k.incasso) << static_cast<int>(k.periodo);
        EXPECT_EQ(a.documenti, k.documenti) << static_cast<int>(k.periodo);
        EXPECT_EQ(a.andamento, k.andamento) << static_cast<int>(k.periodo);
    }
}

TEST_F(AnalisiGiornata, APeriodWithoutDocumentsIsAllZeros) {
    clock->set(ora(2026, 7, 10, 12));
    // The year is left out because it would still contain the documents of May and June.
    for (Periodo p : {Periodo::oggi, Periodo::settimana, Periodo::mese}) {
        const Analisi a = await(analisi.analisi(p));
        EXPECT_EQ(a, Analisi{}) << static_cast<int>(p);
        EXPECT_EQ(a.medioCopertoCent(), 0);
    }
}

TEST_F(AnalisiGiornata, LiveFiguresFollowDocumentsAndTheBusinessDay) {
    clock->set(ora(2026, 6, 1, 23, 59));
    QList<Analisi> emesse;
    // The first figures arrive without any write. The callback adds to a local list, so the test
    // has to pump until the expected number is there before reading the last one.
    analisi.analisiLive(owner.get(), Periodo::oggi, [&](const Analisi& a) { emesse << a; });
    ASSERT_TRUE(pumpUntil([&] { return emesse.size() == 1; }));
    EXPECT_EQ(emesse.last().incassoCent, 15500);

    // Past midnight, before 05:00: still 1 June.
    clock->set(ora(2026, 6, 2, 4, 59));
    // The clock is set before the write, because the write triggers the new computation and that
    // reads the current time. 15500 + 1000 gives 16500.
    documento({.emesso = ora(2026, 6, 2, 4, 50),
               .righe = {{kCaffe, "Caffè", 1, 1000, 1000}},
               .pagamenti = {{kContanti, 1000}}});
    ASSERT_TRUE(pumpUntil([&] { return emesse.size() == 2; }));
    EXPECT_EQ(emesse.last().incassoCent, 16500);
    // Hours after midnight come first.
    EXPECT_EQ(emesse.last().andamento.mid(0, 2),
              (QList<std::pair<QString, qint64>>{{"0:00", 2250}, {"4:00", 1000}}));

    // From 05:00 the next write shows 2 June alone.
    clock->set(ora(2026, 6, 2, 5));
    // This receipt belongs to 2 June, so the same subscription drops the 16500 of the day before
    // and shows 800 from one document.
    documento({.emesso = ora(2026, 6, 2, 5),
               .righe = {{kCaffe, "Caffè", 1, 800, 800}},
               .pagamenti = {{kCarta, 800}}});
    ASSERT_TRUE(pumpUntil([&] { return emesse.size() == 3; }));
    EXPECT_EQ(emesse.last().incassoCent, 800);
    EXPECT_EQ(emesse.last().documenti, 1);
    EXPECT_EQ(emesse.last().pagamenti, (QList<std::pair<QString, qint64>>{{"Carta", 800}}));
}

}  // namespace
