/*
 * Tests the cover charge ZeltoRepo gives for a moment in time, the service windows it reads and
 * the weekly prices it writes. SetUp gives each weekday two prices and the company row a third, so
 * a wrong day, service or fallback shows in the number itself. A test then changes the stored
 * state through the repo or by raw SQL, moves the shared clock, and reads the price or the week
 * back. Rows and clock must be set before the read, because the price follows from both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "data/zelto_repo.h"
#include "support/pump.h"
#include "support/test_db.h"
#include "util/clock.h"

namespace tavolex {
namespace {

using test::await;
using test::pumpUntil;
using test::settle;
using test::TempDb;

// Lies outside 101 to 107 and 201 to 207, so the company price cannot be mistaken for a weekday's.
constexpr qint64 kFuoriOrario = 999;

// Lunch costs 100 + weekday, dinner 200 + weekday, so every answer names its day.
struct CopertoTest : ::testing::Test {
    TempDb t;
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(QDateTime(QDate(2025, 5, 14), QTime(12, 0)));
    // Built from the two members above, so it must stay declared after them; it holds the same
    // clock the tests move.
    ZeltoRepo repo{*t.db, clock};

    void SetUp() override {
        for (qint64 giorno = 1; giorno <= 7; ++giorno) {
            // The flag picks the service: true writes lunch, false dinner. Days run from 1,
            // Monday, to 7, Sunday.
            await(repo.salvaCopertoServizio({giorno}, 100 + giorno, true));
            await(repo.salvaCopertoServizio({giorno}, 200 + giorno, false));
        }
        await(repo.salvaCopertoFuoriOrario(kFuoriOrario));
    }
    void TearDown() override { settle(*t.db); }

    // costoCoperto takes no time of its own, so the clock has to be moved before the call.
    qint64 alle(const QDate& data, const QTime& ora) {
        clock->set(QDateTime(data, ora));
        return await(repo.costoCoperto());
    }

    // Writes past the repo, which lets a test store windows that salvaOrariCoperto would refuse.
    // The job copies the text and the parameters, so it does not lean on the caller's variables.
    void sql(const QString& text, const QVariantList& params = {}) {
        await(t.db->run([=](Conn& c) { c.execute(text, params); }));
    }

    // Takes dinner first, then lunch. An empty answer means both were accepted; an exception other
    // than Rifiuto goes through and fails the test.
    QString rifiuto(const QString& cena, const QString& pranzo) {
        try {
            await(repo.salvaOrariCoperto(cena, pranzo));
        } catch (const Rifiuto& r) {
            return r.messaggio();
        }
        return {};
    }

    // Ordered by weekday from Monday, so index 3 is Thursday.
    QList<CopertoGiorno> settimana() {
        return await(t.db->run([&](Conn& c) { return repo.copertoSettimana(c); }));
    }
};

// Wednesday and Thursday of an ordinary week.
const QDate kMer(2025, 5, 14);
const QDate kGio(2025, 5, 15);

// A window includes its start and excludes its end: with lunch 11:00-16:00, 15:59 costs 103 and
// 16:00 already 999. The weekday is that of the business day, which changes at 05:00, so Thursday
// at 04:59 still takes Wednesday's price.
TEST_F(CopertoTest, PriceFromTheServiceWindows) {
    struct Caso {
        QString pranzo;
        QString cena;
        QDate data;
        QTime ora;
        qint64 atteso;
    };
    const QString P = "11:00-16:00";
    const QString C = "18:00-02:00";
    const QList<Caso> casi = {
        {P, C, kMer, QTime(11, 0), 103},
        {P, C, kMer, QTime(15, 59), 103},
        {P, C, kMer, QTime(16, 0), kFuoriOrario},
        {P, C, kMer, QTime(17, 59), kFuoriOrario},
        {P, C, kMer, QTime(18, 0), 203},
        {P, C, kMer, QTime(23, 59), 203},
        {P, C, kGio, QTime(0, 0), 203},  // dinner across midnight: still Wednesday's
        {P, C, kGio, QTime(1, 59), 203},
        {P, C, kGio, QTime(2, 0), kFuoriOrario},
        {P, "18:00-05:00", kGio, QTime(4, 30), 203},
        {P, "18:00-05:00", kGio, QTime(4, 59), 203},
        {"04:00-06:00", C, kGio, QTime(4, 59), 103},  // lunch before 05:00: the day before
        {"04:00-06:00", C, kGio, QTime(5, 0), 104},
        // Overlapping windows: lunch is tested first.
        {P, "15:00-23:00", kMer, QTime(15, 30), 103},
        {P, "15:00-23:00", kMer, QTime(16, 0), 203},
        // A window whose start equals its end never holds.
        {"12:00-12:00", C, kMer, QTime(12, 0), kFuoriOrario},
        // A stored value that is no window never holds.
        {"mezzogiorno", C, kMer, QTime(12, 0), kFuoriOrario},
        {"11:00-13:00-15:00", C, kMer, QTime(12, 0), kFuoriOrario},
    };
    // Both windows are written for each case, so none inherits the one before. UPDATE changes
    // existing rows only, so this relies on a new database already holding both keys.
    for (const Caso& caso : casi) {
        sql("UPDATE impostazioni SET valore = ? WHERE chiave = 'coperto_pranzo'", {caso.pranzo});
        sql("UPDATE impostazioni SET valore = ? WHERE chiave = 'coperto_cena'", {caso.cena});
        EXPECT_EQ(alle(caso.data, caso.ora), caso.atteso)
            << caso.pranzo.toStdString() << " " << caso.cena.toStdString() << " "
            << caso.data.toString(Qt::ISODate).toStdString() << " "
            << caso.ora.toString().toStdString();
    }
}

// A price of std::nullopt closes a service. On Wednesday at 15:30 both windows hold; lunch is
// picked first and is closed, so the answer is 999 and not dinner's 203.
TEST_F(CopertoTest, ClosedServicesTakeThePriceOutsideTheHours) {
    await(repo.salvaCopertoServizio({3}, std::nullopt, true));
    sql("UPDATE impostazioni SET valore = '15:00-23:00' WHERE chiave = 'coperto_cena'");
    // A closed lunch does not fall through to dinner.
    EXPECT_EQ(alle(kMer, QTime(15, 30)), kFuoriOrario);
    EXPECT_EQ(alle(kMer, QTime(16, 30)), 203);

    await(repo.salvaCopertoServizio({3}, std::nullopt, false));
    EXPECT_EQ(alle(kMer, QTime(20, 0)), kFuoriOrario);
    EXPECT_EQ(alle(kGio, QTime(20, 0)), 204);

    // Without a company row the price is 0; a missing weekday row too.
    sql("DELETE FROM coperto_settimana WHERE giorno = 4");
    sql("DELETE FROM azienda");
    // 17:00 lies in Wednesday's closed dinner, which would cost the company's 999; with that row
    // gone the price is 0.
    EXPECT_EQ(alle(kMer, QTime(17, 0)), 0);
    EXPECT_EQ(alle(kGio, QTime(20, 0)), 0);
    // An open service needs no company row: Friday's lunch still costs 105.
    EXPECT_EQ(alle(QDate(2025, 5, 16), QTime(12, 0)), 105);
}

// Dinner is stretched to 05:00 so that the hours tested after midnight fall inside it and the
// price tells which weekday was charged. The times are in the machine's local zone.
TEST_F(CopertoTest, BusinessDayAcrossDaylightSavingNights) {
    sql("UPDATE impostazioni SET valore = '18:00-05:00' WHERE chiave = 'coperto_cena'");
    // Spring forward: Sunday 30 March 2025 has 23 hours. Monday at 00:30 is still
    // Sunday's dinner, though 24 hours earlier was Saturday evening.
    EXPECT_EQ(alle(QDate(2025, 3, 31), QTime(0, 30)), 207);
    EXPECT_EQ(alle(QDate(2025, 3, 31), QTime(4, 59)), 207);
    EXPECT_EQ(alle(QDate(2025, 3, 30), QTime(3, 30)), 206);  // just after the jump
    EXPECT_EQ(alle(QDate(2025, 3, 30), QTime(1, 30)), 206);
    // Fall back: Sunday 26 October 2025 has 25 hours.
    EXPECT_EQ(alle(QDate(2025, 10, 26), QTime(2, 30)), 206);
    EXPECT_EQ(alle(QDate(2025, 10, 27), QTime(0, 30)), 207);
    EXPECT_EQ(alle(QDate(2025, 10, 26), QTime(23, 30)), 207);
}

TEST_F(CopertoTest, ServiceWindows) {
    EXPECT_EQ(await(repo.orariCoperto()), (OrariCoperto{"18:00-02:00", "11:00-16:00"}));

    // Missing keys and null values read as the defaults.
    sql("DELETE FROM impostazioni WHERE chiave = 'coperto_cena'");
    sql("UPDATE impostazioni SET valore = NULL WHERE chiave = 'coperto_pranzo'");
    EXPECT_EQ(await(repo.orariCoperto()), (OrariCoperto{"18:00-02:00", "11:00-16:00"}));

    // The dinner row is gone and the lunch value is NULL at this point, so the save must put a
    // missing row back as well as change one.
    EXPECT_EQ(rifiuto("19:00-01:00", "12:00-15:00"), QString());
    EXPECT_EQ(await(repo.orariCoperto()), (OrariCoperto{"19:00-01:00", "12:00-15:00"}));

    // Lunch is stored before the dinner window is refused.
    EXPECT_EQ(rifiuto("7:00-11:00", "10:30-14:30"), "Orario non valido: 7:00-11:00");
    EXPECT_EQ(await(repo.orariCoperto()), (OrariCoperto{"19:00-01:00", "10:30-14:30"}));
    // A wrong lunch stores nothing.
    EXPECT_EQ(rifiuto("20:00-23:00", "12-15"), "Orario non valido: 12-15");
    EXPECT_EQ(await(repo.orariCoperto()), (OrariCoperto{"19:00-01:00", "10:30-14:30"}));

    // Each dinner misses the form by little: a final newline, a leading space, an en dash, a
    // letter, a third time, or nothing at all. The message must repeat the input exactly as given.
    for (const QString cattivo :
         {"11:00-16:00\n", " 11:00-16:00", "11:00–16:00", "1a:00-16:00", "11:00-16:00-17:00", ""})
        EXPECT_EQ(rifiuto(cattivo, "11:00-16:00"), "Orario non valido: " + cattivo)
            << cattivo.toStdString();
    // Only the form is checked.
    EXPECT_EQ(rifiuto("25:00-26:00", "11:00-16:00"), QString());
}

TEST_F(CopertoTest, WeeklyPricesAndThePriceOutsideTheHours) {
    await(repo.salvaCopertoServizio({1, 2, 3, 4, 5, 6, 7}, 300, false));
    await(repo.salvaCopertoServizio({6, 7}, std::nullopt, true));
    // An empty list of days must change nothing; read as the whole week, it would turn the lunches
    // below into 1.
    await(repo.salvaCopertoServizio({}, 1, true));
    const QList<CopertoGiorno> s = settimana();
    ASSERT_EQ(s.size(), 7);
    for (const CopertoGiorno& g : s) {
        EXPECT_EQ(g.cenaCent, 300);
        EXPECT_EQ(g.pranzoCent,
                  g.giorno >= 6 ? std::nullopt : std::optional<qint64>(100 + g.giorno));
    }

    // The whole row is compared before and after, which shows that the save touches coperto_cent
    // alone.
    const auto prima = await(
        t.db->run([](Conn& c) { return c.select("SELECT * FROM azienda WHERE id = 1").first(); }));
    await(repo.salvaCopertoFuoriOrario(180));
    const auto dopo = await(
        t.db->run([](Conn& c) { return c.select("SELECT * FROM azienda WHERE id = 1").first(); }));
    for (auto it = prima.cbegin(); it != prima.cend(); ++it) {
        if (it.key() == "coperto_cent") continue;
        EXPECT_EQ(dopo.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(dopo.value("coperto_cent").toLongLong(), 180);

    // Nothing happens without a company row.
    sql("DELETE FROM azienda");
    await(repo.salvaCopertoFuoriOrario(50));
}

TEST_F(CopertoTest, ClosingAndReopeningAWeekday) {
    // Thursday is left out because it is the day closed and reopened below; its new prices are
    // taken from these other days.
    const QList<std::pair<qint64, std::optional<qint64>>> pranzi = {
        {1, 200}, {2, 250}, {3, 250}, {5, 200}, {6, std::nullopt}, {7, std::nullopt}};
    for (const auto& [giorno, prezzo] : pranzi)
        await(repo.salvaCopertoServizio({giorno}, prezzo, true));
    await(repo.salvaCopertoServizio({1, 2, 3, 5, 6, 7}, std::nullopt, false));

    await(repo.chiudiGiorno(4, true));
    EXPECT_EQ(settimana()[3].pranzoCent, std::nullopt);
    EXPECT_EQ(settimana()[3].cenaCent, std::nullopt);

    // Two against two: Monday's 200 is met first. No open dinner: the company price.
    await(repo.chiudiGiorno(4, false));
    EXPECT_EQ(settimana()[3].pranzoCent, 200);
    EXPECT_EQ(settimana()[3].cenaCent, kFuoriOrario);

    // A clear majority wins over the first met.
    await(repo.salvaCopertoServizio({7}, 250, true));
    await(repo.salvaCopertoServizio({2}, 260, false));
    // Thursday's own price does not count. The others hold 250 three times (2, 3, 7) and 200 twice
    // (1, 5); adding Thursday's 200 would make three each, and Monday's 200, met first, would win.
    await(repo.chiudiGiorno(4, false));
    EXPECT_EQ(settimana()[3].pranzoCent, 250);
    EXPECT_EQ(settimana()[3].cenaCent, 260);

    sql("DELETE FROM azienda");
    await(repo.salvaCopertoServizio({1, 2, 3, 5, 6, 7}, std::nullopt, false));
    await(repo.chiudiGiorno(4, false));
    EXPECT_EQ(settimana()[3].cenaCent, 0);
}

TEST_F(CopertoTest, NewTableOrdersTakeThePriceOfTheirMoment) {
    clock->set(QDateTime(kGio, QTime(1, 0)));
    const qint64 notte = await(repo.apriComanda(2, 3));
    clock->set(QDateTime(kGio, QTime(17, 0)));
    const qint64 pomeriggio = await(repo.apriComanda(2, 4));
    const qint64 banco = await(repo.apriComanda(2));
    const auto costi = await(t.db->run([&](Conn& c) {
        QList<qint64> out;
        for (qint64 id : {notte, pomeriggio, banco})
            out << c.select("SELECT costo_coperto_cent AS k FROM comande WHERE id = ?", {id})
                       .first()
                       .value("k")
                       .toLongLong();
        return out;
    }));
    // Thursday at 01:00 is still Wednesday's dinner, 203; 17:00 lies between the windows, 999; the
    // order opened without a second argument pays no cover charge.
    EXPECT_EQ(costi, (QList<qint64>{203, kFuoriOrario, 0}));
}

TEST_F(CopertoTest, TheWeeklyListFollowsItsWrites) {
    QObject owner;
    QList<QList<CopertoGiorno>> viste;
    repo.copertoSettimana(&owner, [&](const QList<CopertoGiorno>& l) { viste << l; });
    ASSERT_TRUE(pumpUntil([&] { return viste.size() == 1; }));
    EXPECT_EQ(viste.last()[0].giorno, 1);
    await(repo.chiudiGiorno(2, true));
    // Waits for the content of the latest list and not for a count, so it does not matter how many
    // lists a write sends.
    ASSERT_TRUE(pumpUntil([&] { return !viste.last()[1].pranzoCent; }));
    await(repo.salvaCopertoServizio({2}, 333, true));
    ASSERT_TRUE(pumpUntil([&] { return viste.last()[1].pranzoCent == 333; }));
}

}  // namespace
}  // namespace tavolex
