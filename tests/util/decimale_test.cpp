/*
 * Feeds decimaleDa a table of texts, each paired with the number it must give or with no value
 * when the text is not a plain decimal.
 */
#include "util/decimale.h"

#include <gtest/gtest.h>

using namespace tavolex;

namespace {

// Comma and dot are both decimal marks here, so "120,000" is 120 and not 120000, and a text
// holding both, such as "1.234,5", gives no value.
TEST(DecimaleDa, ReadsOnlyPlainDecimals) {
    const struct {
        const char16_t* text;
        std::optional<double> numero;
    } cases[] = {
        {u"12", 12.0},
        {u" 2,5 ", 2.5},
        {u"0.25", 0.25},
        {u"5,", 5.0},
        {u",5", 0.5},
        {u"-3", -3.0},
        {u"+4", 4.0},
        {u"120000", 120000.0},
        {u"120,000", 120.0},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u",", std::nullopt},
        {u"-", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"1e3", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1.234,5", std::nullopt},
        {u"1 000", std::nullopt},
        {u"2a", std::nullopt},
        {u"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(decimaleDa(text), c.numero) << text.toStdString();
    }
}

}  // namespace
