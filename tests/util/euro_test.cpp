/*
 * Pins down how amounts, quantities, times and dates are written as text, and how a typed price
 * becomes cents. Money is a whole number of cents throughout; a double appears only as a quantity.
 * Apart from a few single checks, the tests walk tables of input and expected result, with the
 * case in the failure message. Reading is tested in two steps: first which texts are amounts at
 * all, then the upper limit and the message that goes with it.
 */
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

// The two ends of the range of cents. They are not symmetric: the absolute value of the lower end
// is one more than the upper end, so it does not fit in a qint64.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr double inf = std::numeric_limits<double>::infinity();
// Declared inside the namespaces, this hides the function of the same name from <cmath>.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The sign must come from the whole amount and not from the euros: -1 cent has 0 euros, since -1 /
// 100 is 0 in integer division, and still has to read "-0,01".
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
    // The greatest double is finite, but a hundred times it is not, so it has no hundredths to
    // round and gives empty text like the infinities.
    EXPECT_EQ(qta(std::numeric_limits<double>::max()), QString());
}

// Every price typed on a screen goes through this one reader.
TEST(CentDa, ReadsEveryTypedPriceByOneRule) {
    // Thousands groups need not have three digits: "1.2.3" drops its dots and is 123 euros, 12300
    // cents. They may not be empty before another mark, though, so "1..5" and "1.,5" are refused
    // while "5." is 5 euros.
    const struct {
        const char16_t* text;
        std::optional<qint64> cent;
    } cases[] = {
        // A comma is the decimal mark; dots before it are thousands marks.
        {u"12,50", 1250},
        {u"1.234,50", 123450},
        {u"1.234,5", 123450},
        {u"1.234.567,89", 123456789},
        {u",5", 50},
        {u"5,", 500},
        // A lone dot with one or two digits after it is the decimal mark.
        {u"12.50", 1250},
        {u"8.5", 850},
        {u".5", 50},
        {u"0.05", 5},
        // Any other dot is a thousands mark.
        {u"1.250", 125000},
        {u"1.000", 100000},
        {u"12.500", 1250000},
        {u"1.234.567", 123456700},
        {u"1.2.3", 12300},
        {u"5.", 500},
        // Signs, euro signs and spaces as the screens show amounts.
        {u"\u20AC 3", 300},
        {u"  1.000,00 \u20AC ", 100000},
        {u"-2,5", -250},
        {u"+7", 700},
        {u"-0", 0},
        {u"1 234,56", 123456},
        {u"1\u00A0234,56", 123456},  // no-break space as thousands mark
        // Half away from zero, decided by the third decimal, never by a double.
        {u"0,005", 1},
        {u"-0,005", -1},
        {u"0,004", 0},
        {u"1,005", 101},
        {u"1,0049", 100},
        {u"12,345", 1235},
        {u"007", 700},
        // Not an amount.
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"\u20AC", std::nullopt},
        {u"abc", std::nullopt},
        {u"12a", std::nullopt},
        {u"1,2,3", std::nullopt},
        {u"1,2.5", std::nullopt},
        {u"1..5", std::nullopt},
        {u"1.,5", std::nullopt},
        {u".", std::nullopt},
        {u",", std::nullopt},
        {u"-", std::nullopt},
        {u"--1", std::nullopt},
        {u"1-", std::nullopt},
        {u"12\t50", std::nullopt},
        {u"1_000", std::nullopt},
        {u"1e3", std::nullopt},
        {u"1,5e2", std::nullopt},
        {u"0x10", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"\u0661\u0662", std::nullopt},  // Arabic-Indic digits
        {u"\uFF11\uFF12", std::nullopt},  // full-width digits
    };
    for (const auto& c : cases) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(centDa(text), c.cent) << text.toStdString();
        // A text that is no amount must answer false here too; otherwise a typing mistake would be
        // reported as an amount too high.
        EXPECT_FALSE(oltreIlMassimo(text)) << text.toStdString();
    }
}

// No entry takes more than the printers' nine digits of cents.
TEST(CentDa, TakesNothingAboveWhatThePrinterCarries) {
    // 999999999 cents are the 9.999.999,99 euros of the message. Both are written out, so that a
    // change to either one alone fails here.
    EXPECT_EQ(kImportoMassimoCent, 999999999);
    EXPECT_EQ(importoTroppoAlto(),
              QStringLiteral("Importo troppo alto: al massimo 9.999.999,99 \u20AC."));
    // The limit holds for the rounded cents, not for the typed text: "9.999.999,994" comes down to
    // 999999999 and passes. Nor does the number of digits decide, since leading zeros are
    // harmless: the row with twenty of them is 1 euro, 100 cents. The longest row would not fit in
    // 64 bits and must still be reported as too high.
    const struct {
        const char16_t* text;
        std::optional<qint64> cent;
        bool oltre;
    } cases[] = {
        {u"9.999.999,99", 999999999, false},
        {u"9999999,99", 999999999, false},
        {u"9999999.99", 999999999, false},
        {u"9.999.999,994", 999999999, false},
        {u"-9.999.999,99", -999999999, false},
        {u"9.999.999,995", std::nullopt, true},  // rounds up to the next cent
        {u"10.000.000,00", std::nullopt, true},
        {u"10000000", std::nullopt, true},
        {u"10.000.000", std::nullopt, true},
        {u"99.999.999.999,00", std::nullopt, true},
        {u"000000000000000000001,00", 100, false},
        {u"92233720368547758079223372036854775807", std::nullopt, true},
        // A negative amount beyond it is no amount, not a "too high" one.
        {u"-10000000", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(centDa(text), c.cent) << text.toStdString();
        EXPECT_EQ(oltreIlMassimo(text), c.oltre) << text.toStdString();
        // The caller's own message comes back for every text that is not too high, good amounts
        // included, so the answer does not tell whether the text was accepted; centDa does.
        EXPECT_EQ(rifiutoImporto(text, QStringLiteral("x")),
                  c.oltre ? importoTroppoAlto() : QStringLiteral("x"))
            << text.toStdString();
    }
}

// A stamp needs 10 characters of date, the T and 5 of time, 16 in all. "2024-05-01T12:3" has 15
// and gives empty text, not half a time.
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
        // An absent stamp has no text to print, so the message says "null" for it; reading the
        // empty optional directly would throw.
        EXPECT_EQ(oraDa(c.stamp), QString::fromLatin1(c.text))
            << c.stamp.value_or("null").toStdString();
    }
}

// The fraction is dropped, not rounded: 7.999 seconds stay 07. The year is padded to four digits,
// which keeps stamps in date order when they are compared as text. An invalid time gives empty
// text.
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

// The second check fails if the time of the first call is kept: the clock has to be read anew each
// time.
TEST(AdessoIso, ReadsTheInjectedClock) {
    FixedClock clock(QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7, 123)));
    EXPECT_EQ(adessoIso(clock), QStringLiteral("2025-03-03T09:05:07"));
    clock.set(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 500)));
    EXPECT_EQ(adessoIso(clock), QStringLiteral("2025-12-31T23:59:59"));
}

// Price and quantity may each carry the sign, and ties go away from zero either way: 333 x -0.5 is
// -166.5 and becomes -167. The last row, 1000000000 x 1000, needs more than 32 bits.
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

// The upper bound needs care in doubles: int64Max converted to double is already 2^63, one more
// than a qint64 holds. The range therefore includes -2^63 but excludes 2^63, which is why int64Min
// x 1 is kept and int64Min x -1 counts as zero.
TEST(ImportoRiga, AnAmountOutOfRangeCountsAsZero) {
    EXPECT_EQ(importoRiga(100, nan), 0);
    EXPECT_EQ(importoRiga(100, inf), 0);
    EXPECT_EQ(importoRiga(100, -inf), 0);
    EXPECT_EQ(importoRiga(int64Max, 2.0), 0);
    EXPECT_EQ(importoRiga(int64Min, 1.0), int64Min);  // -2^63 itself still fits
    EXPECT_EQ(importoRiga(int64Min, -1.0), 0);
}

// 1 February tells day and month apart, which a date like 2 February would not. Year 999 stays
// "999" here, while adessoIso pads it to "0999".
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
