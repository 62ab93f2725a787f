#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cmath>
#include <limits>
#include <optional>

#include "util/clock.h"
#include "util/euro.h"

namespace tavolex {
namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Euro, FormatsCentsWithGroupsAndTwoDecimals) {
    const struct {
        qint64 cent;
        const char* text;
    } cases[] = {
        {0, "0,00"},
        {5, "0,05"},
        {99, "0,99"},
        {250, "2,50"},
        {-1, "-0,01"},
        {-250, "-2,50"},
        {99999, "999,99"},
        {100000, "1.000,00"},
        {123450, "1.234,50"},
        {1000000, "10.000,00"},
        {-123456789, "-1.234.567,89"},
        {100000000000, "1.000.000.000,00"},
        // Beyond the exact range of doubles the cents must still be right.
        {int64Max, "92.233.720.368.547.758,07"},
        {int64Min, "-92.233.720.368.547.758,08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(euro(c.cent), QString::fromLatin1(c.text)) << c.cent;
    }
}

TEST(Qta, RoundsToHundredthsAndTrimsOneZero) {
    const struct {
        double quantita;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {0.0, "0"},
        {-3.0, "-3"},
        {10.0, "10"},
        {100.0, "100"},
        {1.5, "1,5"},
        {1.10, "1,1"},
        {0.25, "0,25"},
        {2.333, "2,33"},
        {-0.5, "-0,5"},
        {0.999, "1"},
        {-0.999, "-1"},
        {0.125, "0,13"},  // exactly half a hundredth: away from zero
        {-0.125, "-0,13"},
        {0.05, "0,05"},
        {1234.5, "1234,5"},  // no thousands mark
        {-0.001, "0"},       // never "-0"
        {1e15, "1000000000000000"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qta(c.quantita), QString::fromLatin1(c.text)) << c.quantita;
    }
}

TEST(Qta, NonFiniteGivesEmptyText) {
    EXPECT_EQ(qta(nan), QString());
    EXPECT_EQ(qta(inf), QString());
    EXPECT_EQ(qta(-inf), QString());
    EXPECT_EQ(qta(std::numeric_limits<double>::max()), QString());
}

TEST(CentDa, ReadsTypedAmounts) {
    const struct {
        const char16_t* text;
        std::optional<qint64> cent;
    } cases[] = {
        {u"12,50", 1250},
        {u"1.234,5", 123450},
        {u"1.234.567,89", 123456789},
        {u"12.5", 1250},
        {u"1.234", 123},  // without a comma the point is the decimal mark
        {u"1.000", 100},
        {u"\u20AC 3", 300},
        {u"  1.000,00 \u20AC ", 100000},
        {u"-2,5", -250},
        {u"+7", 700},
        {u"1 234,56", 123456},
        {u"1\u00A0234,56", 123456},  // no-break space as thousands mark
        {u",5", 50},
        {u"5,", 500},
        {u"0,005", 1},  // half a cent, away from zero
        {u"-0,005", -1},
        {u"0,004", 0},
        // The x100 is a double product: 1234.5 exactly, but 100.49999999999999.
        {u"12,345", 1235},
        {u"1,005", 100},
        {u"1e3", 100000},
        {u"1,5e2", 15000},
        {u"2,5E-1", 25},
        {u"90000000000000000", 9000000000000000000},
    };
    for (const auto& c : cases) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(centDa(text), c.cent) << text.toStdString();
    }
}

TEST(CentDa, RefusesWhatIsNotAFiniteAmountInRange) {
    const char16_t* cases[] = {
        u"",
        u"   ",
        u"\u20AC",
        u"abc",
        u"1,2,3",
        u"1..5",
        u".",
        u"-",
        u"+",
        u"1e",
        u"e5",
        u"1e+",
        u"--1",
        u"1-",
        u"12\t50",
        u"1_000",
        u"0x10",
        u"0X1p3",
        u"inf",
        u"-inf",
        u"nan",
        u"NaN",
        u"Infinity",
        u"1e400",
        u"-1e400",
        u"1e-400",
        u"1e17",
        u"-1e17",
        u"92233720368547758",
        u"1e99999999999999999999",
        u"\u0661\u0662",  // Arabic-Indic digits
        u"\uFF11\uFF12",  // full-width digits
    };
    for (const char16_t* c : cases) {
        const QString text = QStringView(c).toString();
        EXPECT_EQ(centDa(text), std::nullopt) << text.toStdString();
    }
}

TEST(CentDecimale, ReadsOnlyPlainDecimalsExactly) {
    const struct {
        const char16_t* text;
        std::optional<qint64> cent;
    } cases[] = {
        {u"12", 1200},
        {u" 12,5 ", 1250},
        {u"12.50", 1250},
        {u"5,", 500},
        {u",5", 50},
        {u"-3,20", -320},
        {u"+7", 700},
        {u"0", 0},
        // Half away from zero, decided by the third decimal and not by a double.
        {u"1,005", 101},
        {u"1,0049", 100},
        {u"-0,005", -1},
        {u"0,004", 0},
        {u"9999999999999,99", 999999999999999},
        // No amount.
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u".", std::nullopt},
        {u"-", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"1e3", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1.234,50", std::nullopt},
        {u"1 234", std::nullopt},
        {u"12€", std::nullopt},
        {u"--1", std::nullopt},
        {u"1,2,3", std::nullopt},
        {u"\u0661\u0662", std::nullopt},  // digits of another script
        {u"10000000000000", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(centDecimale(text), c.cent) << text.toStdString();
    }
}

TEST(OraDa, TakesHoursAndMinutesOfAStamp) {
    const struct {
        std::optional<QString> stamp;
        const char* text;
    } cases[] = {
        {QStringLiteral("2024-05-01T12:34:56"), "12:34"},
        {QStringLiteral("2024-05-01T12:34:56.789"), "12:34"},
        {QStringLiteral("2024-05-01T12:34"), "12:34"},  // 16 characters are enough
        {QStringLiteral("2024-05-01T12:3"), ""},
        {QStringLiteral("2024-05-01"), ""},
        {QString(), ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oraDa(c.stamp), QString::fromLatin1(c.text))
            << c.stamp.value_or("null").toStdString();
    }
}

TEST(AdessoIso, WritesLocalStampTruncatedToTheSecond) {
    const struct {
        QDateTime ora;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7, 123)), "2025-03-03T09:05:07"},
        {QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7, 999)), "2025-03-03T09:05:07"},
        {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024-02-29T00:00:00"},
        {QDateTime(QDate(999, 12, 31), QTime(23, 59, 59)), "0999-12-31T23:59:59"},
        {QDateTime(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adessoIso(c.ora), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(AdessoIso, ReadsTheInjectedClock) {
    FixedClock clock(QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7, 123)));
    EXPECT_EQ(adessoIso(clock), QStringLiteral("2025-03-03T09:05:07"));
    clock.set(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 500)));
    EXPECT_EQ(adessoIso(clock), QStringLiteral("2025-12-31T23:59:59"));
}

TEST(ImportoRiga, MultipliesAndRoundsHalfAwayFromZero) {
    const struct {
        qint64 prezzoCent;
        double quantita;
        qint64 cent;
    } cases[] = {
        {333, 1.5, 500},  // 499.5
        {333, 0.5, 167},  // 166.5
        {450, 2.0, 900},  {333, -0.5, -167}, {-333, 0.5, -167},
        {199, 0.333, 66}, {1, 0.5, 1},       {-1, 0.5, -1},
        {0, 3.0, 0},      {100, 0.0, 0},     {1000000000, 1000.0, 1000000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importoRiga(c.prezzoCent, c.quantita), c.cent)
            << c.prezzoCent << " x " << c.quantita;
    }
}

TEST(ImportoRiga, AnAmountOutOfRangeCountsAsZero) {
    EXPECT_EQ(importoRiga(100, nan), 0);
    EXPECT_EQ(importoRiga(100, inf), 0);
    EXPECT_EQ(importoRiga(100, -inf), 0);
    EXPECT_EQ(importoRiga(int64Max, 2.0), 0);
    EXPECT_EQ(importoRiga(int64Min, 1.0), int64Min);  // -2^63 itself still fits
    EXPECT_EQ(importoRiga(int64Min, -1.0), 0);
}

TEST(FormatoData, DayMonthPaddedYearUnpadded) {
    EXPECT_EQ(formatoData(QDateTime(QDate(2024, 2, 1), QTime(13, 0))),
              QStringLiteral("01/02/2024"));
    EXPECT_EQ(formatoData(QDateTime(QDate(2025, 10, 26), QTime(2, 30))),
              QStringLiteral("26/10/2025"));
    EXPECT_EQ(formatoData(QDateTime(QDate(999, 12, 31), QTime(0, 0))), QStringLiteral("31/12/999"));
    EXPECT_EQ(formatoData(QDateTime()), QString());
}

}  // namespace
}  // namespace tavolex
