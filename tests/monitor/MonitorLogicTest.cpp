/*
 * Checks MonitorLogic's helpers on their own, with no drive, window or event loop: the scale-edit
 * rules, the relative position readout, the steps-per-unit filter, the Hall trace levels, the
 * monitor list rows built from each register's access, the refresh rates and the automatic axis
 * range. The parameterized suites take each case's test name from its name field, so a failure
 * reports by that name. BuildRows is given the access lookup as a function and writes the count of
 * undefined registers to its out parameter.
 */
#include "comm/RegisterImage.h"
#include "monitor/MonitorLogic.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>

using namespace MonitorLogic;

namespace {

// One scale edit case: the texts in the maximum and minimum edits, which edit was applied, and the
// limits and edit texts expected afterwards.
struct ScaleCase {
    const char* name;
    const char* maxText;
    const char* minText;
    ScaleEdit applied;
    double max;
    double min;
    const char* maxShown;
    const char* minShown;
};

class ScaleEditTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleEditTest, KeepsMinimumBelowMaximum)
{
    const ScaleCase& c = GetParam();
    const ScaleLimits limits =
        ApplyScaleEdits(QString::fromLatin1(c.maxText), QString::fromLatin1(c.minText), c.applied);
    EXPECT_DOUBLE_EQ(limits.max, c.max);
    EXPECT_DOUBLE_EQ(limits.min, c.min);
    EXPECT_EQ(limits.maxText, QString::fromLatin1(c.maxShown));
    EXPECT_EQ(limits.minText, QString::fromLatin1(c.minShown));
}

// When the applied edit would cross the other limit, that other limit moves to one unit beyond it.
// Minimum 10 over maximum 5 makes the maximum 11, maximum 5 under minimum 10 makes the minimum 4,
// and maximum 0.5 under minimum 0.75 makes the minimum -0.5. Text that is not wholly a number
// falls back to 50 for the maximum or -50 for the minimum. A comma is read as the decimal point,
// while the text stays as it was typed.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScaleEditTest,
    ::testing::Values(ScaleCase{"MinAboveMaxMovesMax", "5", "10", ScaleEdit::Min, 11, 10, "11", "10"},
                      ScaleCase{"MaxBelowMinMovesMin", "5", "10", ScaleEdit::Max, 5, 4, "5", "4"},
                      ScaleCase{"MaxNotANumber", "abc", "-50", ScaleEdit::Max, 50, -50, "50", "-50"},
                      ScaleCase{"MinNotANumber", "20", "", ScaleEdit::Min, 20, -50, "20", "-50"},
                      ScaleCase{"TrailingLettersAreNotANumber", "12x", "0", ScaleEdit::Max, 50, 0, "50", "0"},
                      ScaleCase{"EqualIsAccepted", "7", "7", ScaleEdit::Min, 7, 7, "7", "7"},
                      ScaleCase{"CommaAsDecimalSeparator", "2,5", "-1.5", ScaleEdit::Max, 2.5, -1.5, "2,5", "-1.5"},
                      ScaleCase{"FractionalMove", "0.5", "0.75", ScaleEdit::Max, 0.5, -0.5, "0.5", "-0.5"}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// One readout case: the raw counter position, the zero offset, the steps per unit and the expected
// text.
struct PositionCase {
    const char* name;
    std::int32_t position;
    std::int32_t zero;
    double steps;
    const char* text;
};

class RelativePositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(RelativePositionTest, FormatsUserUnits)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(FormatRelativePosition(c.position, c.zero, c.steps), QString::fromLatin1(c.text));
}

// The readout is (position minus zero) divided by steps, signed and with four decimals: (1200 -
// 200) / 400 = 2.5 gives +2.5000. A steps value of zero gives dashes instead of a division.
INSTANTIATE_TEST_SUITE_P(Readout, RelativePositionTest,
                         ::testing::Values(PositionCase{"AfterZero", 1200, 200, 400, "+2.5000"},
                                           PositionCase{"AtRest", 0, 0, 1000, "+0.0000"},
                                           PositionCase{"Negative", -200, 200, 400, "-1.0000"},
                                           PositionCase{"NoStepsPerUnit", 1200, 200, 0, "-.----"},
                                           PositionCase{"NoStepsAtZero", 0, 0, 0, "-.----"},
                                           // The 32-bit counter wraps; the difference wraps with it.
                                           PositionCase{"CounterWrap", -2147483647 - 1, 2147483647, 1, "+1.0000"}),
                         [](const ::testing::TestParamInfo<PositionCase>& info) {
                             return std::string(info.param.name);
                         });

// Zero of either sign, infinity, NaN and an empty value are refused; any other number, a negative
// one included, passes through unchanged.
TEST(StepsPerUnit, OnlyANonZeroFiniteNumberIsUsable)
{
    EXPECT_EQ(UsableStepsPerUnit(400.0), 400.0);
    EXPECT_EQ(UsableStepsPerUnit(-2.5), -2.5);  // counts the other way
    EXPECT_EQ(UsableStepsPerUnit(std::nullopt), std::nullopt);
    EXPECT_EQ(UsableStepsPerUnit(0.0), std::nullopt);
    EXPECT_EQ(UsableStepsPerUnit(-0.0), std::nullopt);
    EXPECT_EQ(UsableStepsPerUnit(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(UsableStepsPerUnit(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(HallTraces, StackThreeDigitalSignals)
{
    struct Case {
        std::uint32_t hall;
        double c, b, a;
    };
    // Each sensor bit is drawn in its own band: C at 0 or 1, B at 2 or 3, A at 4 or 5. Hall 5
    // (binary 101) gives C 1, B 2, A 5, so C is bit 2, B is bit 1 and A is bit 0.
    for (const Case& k : {Case{0, 0, 2, 4}, Case{7, 1, 3, 5}, Case{5, 1, 2, 5}, Case{2, 0, 3, 4}, Case{4, 1, 2, 4}}) {
        const HallLevels levels = HallTraceLevels(k.hall);
        EXPECT_EQ(levels.c, k.c) << k.hall;
        EXPECT_EQ(levels.b, k.b) << k.hall;
        EXPECT_EQ(levels.a, k.a) << k.hall;
    }
}

TEST(MonitorList, RowsFollowTheRegisterMap)
{
    TRegisterImage image;

    // Starting at -1 shows that BuildRows sets the count rather than adding to it.
    int undefined = -1;
    const std::vector<Row> rows =
        BuildRows([&](std::uint32_t reg) { return image.RegisterImage[reg].Access; }, undefined);
    EXPECT_EQ(undefined, 0);
    // The default image lists 40 of the 46 registers from 1000 to 1045 and counts none as
    // undefined. Icon 4 marks the read-write registers named below and icon 3 marks the rest.
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows.front().reg, 1000u);
    EXPECT_EQ(rows.back().reg, 1045u);
    EXPECT_EQ(rows.back().group, 1);  // "Monitor - Motion"
    EXPECT_EQ(rows.back().icon, 4);
    int perGroup[GroupCount] = {};
    for (const Row& row : rows) {
        ASSERT_GE(row.group, 0);
        ++perGroup[row.group];
        const bool readWrite =
            std::set<std::uint32_t>{1011, 1013, 1021, 1024, 1037, 1039, 1040, 1045}.count(row.reg) != 0;
        EXPECT_EQ(row.icon, readWrite ? 4 : 3) << row.reg;
    }
    EXPECT_EQ(perGroup[0], 9);
    EXPECT_EQ(perGroup[1], 11);
    EXPECT_EQ(perGroup[2], 5);
    EXPECT_EQ(perGroup[3], 12);
    EXPECT_EQ(perGroup[4], 3);
    EXPECT_EQ(GroupHeader(1), QStringLiteral("Monitor - Motion"));
}

TEST(MonitorList, UndefinedRegistersAreCountedNotListed)
{
    int undefined = 0;
    const std::vector<Row> rows = BuildRows(
        [](std::uint32_t reg) { return reg == 1003   ? AccessUndefined
                                       : reg == 1004 ? AccessHighWord
                                                     : AccessReadOnly; },
        undefined);
    // Register 1003, undefined, is counted; 1004, a high word, is left out without being counted;
    // the other 44 become rows.
    EXPECT_EQ(undefined, 1);
    EXPECT_EQ(rows.size(), 44u);
}

TEST(MonitorList, RowNamesFindTheirRegisters)
{
    TRegisterImage image;
    // An unknown name gives -1 rather than a register.
    EXPECT_EQ(RegisterNamed(image, QStringLiteral("Hall Sensors State")), 1029);
    EXPECT_EQ(RegisterNamed(image, QStringLiteral("Encoder Errors")), 1045);
    EXPECT_EQ(RegisterNamed(image, QStringLiteral("No Such Register")), -1);
}

// Every register of the Monitor group given one access: the row and icon it gets.
TEST(MonitorList, IconAndRowFollowTheAccess)
{
    struct Case {
        std::int32_t access;
        std::size_t rows;
        int icon;  // of every row
        int undefined;
    };
    // High-word and undefined registers both give no rows, but only undefined ones are counted,
    // all 46 of them here.
    for (const Case& c : {Case{AccessReadOnly, 46, 3, 0}, Case{AccessReadWrite, 46, 4, 0},
                          Case{AccessHighWord, 0, -1, 0}, Case{AccessUndefined, 0, -1, 46}}) {
        int undefined = -1;
        const std::vector<Row> rows = BuildRows([&](std::uint32_t) { return c.access; }, undefined);
        EXPECT_EQ(rows.size(), c.rows) << c.access;
        EXPECT_EQ(undefined, c.undefined) << c.access;
        for (const Row& row : rows)
            EXPECT_EQ(row.icon, c.icon) << c.access << " " << row.reg;
    }
}

TEST(RefreshRates, MatchTheirTexts)
{
    const std::pair<const char*, int> rates[] = {{"Max", 0},      {"0.25 s", 250}, {"0.5 s", 500},
                                                 {"1.0 s", 1000}, {"5 s", 5000},   {"10 s", 10000}};
    const QStringList texts = RefreshRateTexts();
    ASSERT_EQ(texts.size(), 6);
    // Text i and interval i belong together; Max maps to 0 ms.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(texts[i], QLatin1String(rates[i].first)) << i;
        EXPECT_EQ(RefreshIntervalMs(i), rates[i].second) << rates[i].first;
    }
}

TEST(AutoScale, CoversEveryValue)
{
    const std::vector<double> a{-3, 0, 7};
    const std::vector<double> b{9, 9};
    const AxisRange both = AutoAxisRange({&a, &b});
    // The range lies strictly outside the smallest and largest values of all series together. A
    // series of one repeated value still gets a range of some width around it.
    EXPECT_LT(both.min, -3);
    EXPECT_GT(both.max, 9);
    const std::vector<double> flat(200, 4.0);
    const AxisRange level = AutoAxisRange({&flat});
    EXPECT_LT(level.min, 4.0);
    EXPECT_GT(level.max, 4.0);
}

}  // namespace
