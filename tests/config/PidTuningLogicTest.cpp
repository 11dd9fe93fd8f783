// The PID tuning rules apart from the widgets: gain encoding, the maximum
// following error text and the values taken at opening.
#include "config/PidTuningLogic.h"

#include <gtest/gtest.h>

#include <map>

using namespace PidTuning;

namespace {

// One row: a slider position, the text GainText must show for it, and the raw count GainRaw must
// give once that text is read back as a number.
struct GainCase {
    int position;
    const char* text;
    std::int64_t raw;  // of the text, applied
};

class GainEncodingTest : public ::testing::TestWithParam<GainCase> {};

// Positions are the negated gain in 1/1024 steps, so -1024 reads "1.000". Going through
// three-decimal text need not return the same count: -21 is 21/1024 = 0.0205, shown "0.021", and
// 0.021 × 1024 = 21.504 applies as 22.
TEST_P(GainEncodingTest, PositionShowsThreeDecimalsAndTheTextAppliesToRawCounts)
{
    const GainCase& c = GetParam();
    const QString text = GainText(c.position);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    // The window sends the number parsed from the shown text, not the position, so this is the
    // value that reaches the drive.
    EXPECT_EQ(GainRaw(text.toDouble()), c.raw);
}

// -21 and -22 both show "0.021" and both apply as 22. Likewise -156 is 0.15234, shown "0.152", and
// 0.152 × 1024 = 155.648 applies as 156.
INSTANTIATE_TEST_SUITE_P(Positions, GainEncodingTest,
                         ::testing::Values(GainCase{0, "0.000", 0}, GainCase{-1024, "1.000", 1024},
                                           // three decimals are coarser than 1/1024
                                           GainCase{-21, "0.021", 22}, GainCase{-22, "0.021", 22},
                                           GainCase{-156, "0.152", 156}, GainCase{-4096, "4.000", 4096},
                                           GainCase{-30720, "30.000", 30720}));

// The expected values match gain × 1024 plus one half, truncated toward zero and held to the
// signed 32-bit range. So 10.0 gives 10240, -1.0 gives -1023.5 and so -1023, and -0.0001 gives
// 0.3976 and so 0.
TEST(GainRawTest, RoundsHalfUpTowardZeroAndHoldsAtThirtyTwoBits)
{
    EXPECT_EQ(GainRaw(10.0), 10240);
    EXPECT_EQ(GainRaw(-1.0), -1023);  // -1023.5 truncated toward zero
    EXPECT_EQ(GainRaw(-0.0001), 0);
    // Gains far out of range stop at the 32-bit limits instead of wrapping.
    EXPECT_EQ(GainRaw(1e300), 2147483647);
    EXPECT_EQ(GainRaw(-1e300), -2147483648LL);
}

// The position is the raw gain negated, then held between the slider's ends: 300 gives -300, 10240
// gives -10240 held at -4096, and -1023 gives 1023 held at 0.
TEST(SliderPositionTest, NegatesTheGainAndHoldsItAtTheSlidersEnds)
{
    EXPECT_EQ(SliderPosition(300, -4096, 0), -300);
    EXPECT_EQ(SliderPosition(4096, -4096, 0), -4096);
    EXPECT_EQ(SliderPosition(10240, -4096, 0), -4096);
    EXPECT_EQ(SliderPosition(-1023, -4096, 0), 0);
    EXPECT_EQ(SliderPosition(2147483647, -30720, 0), -30720);
    // Negating the lowest 32-bit value does not fit in 32 bits, so the argument is a 64-bit
    // literal and the result must still be held at 0.
    EXPECT_EQ(SliderPosition(-2147483648LL, -30720, 0), 0);
}

// The band always spans from zero to the position, whichever side of zero the position is on; at
// zero it is empty.
TEST(BandTest, RunsBetweenZeroAndThePosition)
{
    EXPECT_EQ(BandFromZero(-300), (Band{-300, 0}));
    EXPECT_EQ(BandFromZero(0), (Band{0, 0}));
    EXPECT_EQ(BandFromZero(40), (Band{0, 40}));
}

// Two of the sliders show their position divided by 1024 with three decimals (-128 gives "-0.125",
// 1024 gives "1.000"); the other shows the plain count.
TEST(RippleTextTest, AmplitudeAndPhasePerUnitHarmonicAsCount)
{
    EXPECT_EQ(RippleText(RippleSliders[0], -128), QStringLiteral("-0.125"));
    EXPECT_EQ(RippleText(RippleSliders[1], 7), QStringLiteral("7"));
    EXPECT_EQ(RippleText(RippleSliders[2], 1024), QStringLiteral("1.000"));
}

// One row: the edit's text, the number ScanMaxError takes from it, and the text the edit should
// show afterwards.
struct MaxErrorCase {
    const char* text;
    std::uint32_t value;
    const char* shown;
};

class MaxErrorTest : public ::testing::TestWithParam<MaxErrorCase> {};

TEST_P(MaxErrorTest, LeadingWholeNumberBySize)
{
    const MaxErrorCase& c = GetParam();
    const MaxErrorInput input = ScanMaxError(QString::fromLatin1(c.text));
    EXPECT_EQ(input.value, c.value);
    EXPECT_EQ(input.shownText, QString::fromLatin1(c.shown));
}

// Text with no leading digits falls back to 1000. " 12abc" gives 12 but keeps its text. A sign is
// dropped, so "-5" gives 5 and shows "5". Anything beyond 2147483647, of either sign, is held
// there and shown as that number.
INSTANTIATE_TEST_SUITE_P(Texts, MaxErrorTest,
                         ::testing::Values(MaxErrorCase{"", 1000, "1000"}, MaxErrorCase{"pulses", 1000, "1000"},
                                           MaxErrorCase{"2500", 2500, "2500"}, MaxErrorCase{" 12abc", 12, " 12abc"},
                                           MaxErrorCase{"0", 0, "0"}, MaxErrorCase{"-5", 5, "5"},
                                           MaxErrorCase{"2147483647", 2147483647, "2147483647"},
                                           // more than a signed 32-bit difference is held, never wrapped
                                           MaxErrorCase{"3000000000", 2147483647, "2147483647"},
                                           MaxErrorCase{"99999999999999999999999", 2147483647, "2147483647"},
                                           MaxErrorCase{"-99999999999999999999999", 2147483647, "2147483647"}));

TEST(OpeningValuesTest, EveryRegisterLandsInItsOwnField)
{
    // Each register reads as its own number, so a field holding another
    // register's number was filled from the wrong one.
    std::vector<std::uint16_t> order;
    // The reader records each register asked for and answers with the register number itself.
    const OpeningValues values = ReadOpeningValues([&order](std::uint16_t reg) {
        order.push_back(reg);
        return static_cast<std::int32_t>(reg);
    });
    // The id gains 2604 and 2605 are read before the iq gains 2602 and 2603, and 2609 and 2613 are
    // not read. 2617 is asked for once, so the reader gives its whole value in one call.
    const std::vector<std::uint16_t> expectedOrder = {2604, 2605, 2602, 2603, 2606, 2607, 2608, 2610, 2611, 2612, 2614,
                                                      2615, 2616, 2617, 2700, 2701, 2702, 2703, 2704, 2109, 2110, 2111};
    EXPECT_EQ(order, expectedOrder);
    const std::map<std::uint16_t, std::int32_t> fields = {
        {2602, values.currentKp},
        {2603, values.currentKi},
        {2604, values.idKp},
        {2605, values.idKi},
        {2606, values.positionKp},
        {2607, values.positionKi},
        {2608, values.positionKd},
        {2610, values.speedKp},
        {2611, values.speedKi},
        {2612, values.speedKd},
        {2614, values.velocityFeedForward},
        {2615, values.accelerationFeedForward},
        {2616, values.inertiaRatio},
        {2617, values.maxError},
        {2700, values.autotuneVelocity},
        {2701, values.autotuneRampTime},
        {2702, values.autotuneStiffness},
        {2703, values.autotuneNegativeDistance},
        {2704, values.autotunePositiveDistance},
        {2109, values.rippleAmplitude},
        {2110, values.rippleHarmonic},
        {2111, values.ripplePhase},
    };
    for (const auto& [reg, field] : fields)
        EXPECT_EQ(field, reg) << reg;
    // 2609 has no field, so Field gives null for it.
    EXPECT_EQ(values.Field(2609), nullptr);
}

}  // namespace
