#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>

#include "util/clock.h"

namespace tavolex {
namespace {

QDateTime local(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The wall time reached from a UTC instant: tells apart the two 02:30 of the
// autumn night.
QDateTime fromUtc(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toLocalTime();
}

// The daylight-saving cases mean nothing unless the tests run on Italian time.
TEST(BusinessDate, RunsInRomeTime) {
    ASSERT_EQ(local(2025, 3, 30, 1, 30).offsetFromUtc(), 3600);
    ASSERT_EQ(local(2025, 3, 30, 5, 30).offsetFromUtc(), 7200);
    ASSERT_EQ(fromUtc(2025, 10, 26, 0, 30).time(), QTime(2, 30));
    ASSERT_EQ(fromUtc(2025, 10, 26, 1, 30).time(), QTime(2, 30));
}

TEST(BusinessDate, DayStartsAtFive) {
    const struct {
        QDateTime ora;
        QDate day;
    } cases[] = {
        {local(2024, 5, 1, 0, 0), QDate(2024, 4, 30)},
        {local(2024, 5, 1, 0, 30), QDate(2024, 4, 30)},
        {local(2024, 5, 1, 4, 59, 59), QDate(2024, 4, 30)},
        {local(2024, 5, 1, 5, 0), QDate(2024, 5, 1)},
        {local(2024, 5, 1, 23, 59, 59), QDate(2024, 5, 1)},
        {local(2024, 3, 1, 4, 59), QDate(2024, 2, 29)},  // leap year
        {local(2025, 3, 1, 4, 59), QDate(2025, 2, 28)},
        {local(2025, 3, 1, 5, 0), QDate(2025, 3, 1)},
        {local(2025, 1, 1, 2, 0), QDate(2024, 12, 31)},  // year boundary
    };
    for (const auto& c : cases) {
        EXPECT_EQ(businessDate(c.ora), c.day) << c.ora.toString(Qt::ISODate).toStdString();
    }
}

// On the 23-hour and 25-hour nights, shifting by 5 hours or by 86,400 seconds
// lands on the wrong date; the calendar does not.
TEST(BusinessDate, HoldsAcrossDaylightSavingNights) {
    const struct {
        QDateTime ora;
        QDate day;
    } cases[] = {
        // Spring: 02:00 CET jumps to 03:00 CEST on 30 March 2025.
        {local(2025, 3, 30, 1, 30), QDate(2025, 3, 29)},
        {local(2025, 3, 30, 3, 30), QDate(2025, 3, 29)},
        {local(2025, 3, 30, 4, 59), QDate(2025, 3, 29)},
        {local(2025, 3, 30, 5, 0), QDate(2025, 3, 30)},
        {local(2025, 3, 30, 5, 30), QDate(2025, 3, 30)},
        {local(2025, 3, 31, 0, 30), QDate(2025, 3, 30)},
        {local(2025, 3, 31, 4, 59), QDate(2025, 3, 30)},
        // A wall time inside the gap is not a valid instant, but still has a day.
        {local(2025, 3, 30, 2, 30), QDate(2025, 3, 29)},
        // Autumn: 03:00 CEST goes back to 02:00 CET on 26 October 2025.
        {fromUtc(2025, 10, 26, 0, 30), QDate(2025, 10, 25)},  // first 02:30
        {fromUtc(2025, 10, 26, 1, 30), QDate(2025, 10, 25)},  // second 02:30
        {local(2025, 10, 26, 4, 30), QDate(2025, 10, 25)},
        {local(2025, 10, 26, 5, 0), QDate(2025, 10, 26)},
        {local(2025, 10, 27, 0, 30), QDate(2025, 10, 26)},
        {local(2025, 10, 27, 4, 59), QDate(2025, 10, 26)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(businessDate(c.ora), c.day) << c.ora.date().toString(Qt::ISODate).toStdString()
                                              << " " << c.ora.time().toString().toStdString();
    }
}

TEST(BusinessDate, UnusableTimeGivesInvalidDate) {
    EXPECT_FALSE(businessDate(QDateTime()).isValid());
}

TEST(FixedClock, MovesOnlyWhenTold) {
    FixedClock clock(local(2025, 3, 30, 1, 30));
    EXPECT_EQ(clock.now(), local(2025, 3, 30, 1, 30));
    EXPECT_EQ(clock.now(), local(2025, 3, 30, 1, 30));

    // Advancing is elapsed time: one hour past 01:30 on the spring night is 03:30.
    clock.advance(std::chrono::hours(1));
    EXPECT_EQ(clock.now().time(), QTime(3, 30));
    EXPECT_EQ(businessDate(clock.now()), QDate(2025, 3, 29));

    clock.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(clock.now().time(), QTime(3, 30, 1, 500));

    clock.set(local(2025, 10, 26, 5, 0));
    EXPECT_EQ(businessDate(clock.now()), QDate(2025, 10, 26));
}

TEST(SystemClock, GivesLocalTime) {
    const Clock& clock = *systemClock();
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.now();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_LE(before, now);
}

}  // namespace
}  // namespace tavolex
