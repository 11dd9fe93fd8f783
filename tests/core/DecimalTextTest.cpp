// Numbers as the user types them and as parameter files store them.
#include "core/DecimalText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct DecimalCase {
    const char* text;
    std::optional<double> whole;    // ParseDecimal
    std::optional<double> leading;  // ParseLeadingDecimal
};

class DecimalTexts : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTexts, ParseAsWrittenOrTyped)
{
    const DecimalCase& c = GetParam();
    EXPECT_EQ(ParseDecimal(QString::fromLatin1(c.text)), c.whole) << c.text;
    EXPECT_EQ(ParseLeadingDecimal(QString::fromLatin1(c.text)), c.leading) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalTexts,
    ::testing::Values(DecimalCase{"400", 400.0, 400.0}, DecimalCase{"400abc", std::nullopt, 400.0},
                      DecimalCase{"  12.5 mm", std::nullopt, 12.5}, DecimalCase{" 12.5 ", 12.5, 12.5},
                      DecimalCase{"-12,3", -12.3, -12.0},  // a typed comma counts only for whole texts
                      DecimalCase{"+.5", 0.5, 0.5}, DecimalCase{"1e3x", std::nullopt, 1000.0},
                      DecimalCase{"0", 0.0, 0.0},
                      DecimalCase{"1,000.5", std::nullopt, 1.0},  // digit grouping is not a number
                      DecimalCase{"abc", std::nullopt, std::nullopt}, DecimalCase{"", std::nullopt, std::nullopt},
                      DecimalCase{"inf", std::nullopt, std::nullopt}, DecimalCase{"nan", std::nullopt, std::nullopt}));

}  // namespace
