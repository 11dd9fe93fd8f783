// Decoding raw words into values and encoding values into raw words.
#include "comm/RegisterImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

class RegisterImageTest : public ::testing::Test {
protected:
    // gtest builds a fresh fixture for each test, so every test starts from a newly initialised
    // image.
    TRegisterImage image;

    // `value` in all three value fields, whole numbers keeping their low 32 bits.
    static void PutValue(RegisterEntry& e, double value)
    {
        // Non-finite values become 0 before the integer conversion. For example, -1 gives IValue
        // -1 and UValue 0xFFFFFFFF, while 4000000000.0 keeps all its bits in UValue.
        const std::int64_t whole = std::isfinite(value) ? static_cast<std::int64_t>(value) : 0;
        e.UValue = static_cast<std::uint32_t>(whole);
        e.IValue = static_cast<std::int32_t>(whole);
        e.RValue = value;
    }

    // Both words are written even for a 16-bit register, so the next register's raw word changes
    // too. EXPECT rather than ASSERT lets a failed decode still return the entry.
    const RegisterEntry& Decoded(std::uint32_t reg, std::uint16_t low, std::uint16_t high = 0)
    {
        image.RawRegisters[reg] = low;
        image.RawRegisters[reg + 1] = high;
        EXPECT_TRUE(image.DecodeRegister(reg));
        return image.RegisterImage[reg];
    }
};

TEST_F(RegisterImageTest, InitMarksUpperWordsAndLeavesUnknownNumbersUndefined)
{
    // 1003, 2202 and 2618 are upper halves of 32-bit registers; 2617 decodes with its high word at
    // 2618. Numbers with no descriptor, such as 1046 and 0, stay undefined.
    EXPECT_EQ(image.RegisterImage[1003].Access, AccessHighWord);
    EXPECT_EQ(image.WriteBuffer[2202].Access, AccessHighWord);
    EXPECT_EQ(image.RegisterImage[2618].Access, AccessHighWord);
    EXPECT_EQ(image.RegisterImage[1046].Access, AccessUndefined);
    EXPECT_EQ(image.RegisterImage[0].Access, AccessUndefined);
    EXPECT_STREQ(image.RegisterImage[2101].Name, "Motor Rated Current");
    EXPECT_EQ(image.WriteBuffer[2101].Scale, 0.01);
}

TEST_F(RegisterImageTest, DecodeSignednessScalingAndWordOrder)
{
    // 0xFF38 reads as -200 in a signed register and as 65336 in an unsigned one.
    EXPECT_EQ(Decoded(2109, 0xFF38).IValue, -200);    // signed 16-bit
    EXPECT_EQ(Decoded(2102, 0xFF38).UValue, 65336u);  // unsigned 16-bit
    // 0xFFFF is -1 as a signed word, and scaled it gives -0.25.
    EXPECT_DOUBLE_EQ(Decoded(1015, 0xFFFF).RValue, -0.25);
    EXPECT_EQ(Decoded(1011, 0xFFFE, 0xFFFF).IValue, -2);
    EXPECT_EQ(Decoded(2617, 0x5678, 0x1234).UValue, 0x12345678u);  // low word first
    // Raw 250 times the 0.01 scale of 2101 gives 2.5. The integer fields of a real stay zero.
    const RegisterEntry& real = Decoded(2101, 250);
    EXPECT_DOUBLE_EQ(real.RValue, 2.5);
    EXPECT_EQ(real.UValue, 0u);
    EXPECT_EQ(real.IValue, 0);
}

TEST_F(RegisterImageTest, DecodeUpperWordAsPlainWordAndRefuseUndefined)
{
    EXPECT_EQ(Decoded(1003, 0x8001).UValue, 0x8001u);
    image.RawRegisters[1046] = 7;
    // An undefined number is refused, and its decoded value stays 0.
    EXPECT_FALSE(image.DecodeRegister(1046));
    EXPECT_EQ(image.RegisterImage[1046].UValue, 0u);
}

TEST_F(RegisterImageTest, DecodeScaledIntegerTruncatesTowardZero)
{
    image.RegisterImage[2109].Scaled = true;
    image.RegisterImage[2109].Scale = 0.1;
    // Decoding truncates toward zero: -27 × 0.1 = -2.7 gives -2, and 27 gives 2. Encoding, by
    // contrast, rounds.
    EXPECT_EQ(Decoded(2109, static_cast<std::uint16_t>(-27)).IValue, -2);
    EXPECT_EQ(Decoded(2109, 27).IValue, 2);
}

// The expected raw words. high is only checked when the register is 32-bit.
struct EncodeCase {
    std::uint32_t reg;
    double value;  // put into the field of the register's type
    std::uint16_t low;
    std::uint16_t high;
};

class EncodeRegisterCases : public RegisterImageTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(EncodeRegisterCases, ProducesTheRawWords)
{
    const EncodeCase& c = GetParam();
    RegisterEntry& e = image.WriteBuffer[c.reg];
    PutValue(e, c.value);
    ASSERT_TRUE(image.EncodeRegister(c.reg));
    EXPECT_EQ(image.RawWriteRegisters[c.reg], c.low);
    if (e.Is32Bit == 1) {
        EXPECT_EQ(image.RawWriteRegisters[c.reg + 1], c.high);
    }
}

// Encoding divides by the scale and rounds half away from zero. A 32-bit value splits into a low
// and a high word: -100000 is 0xFFFE7960 and 4000000000 is 0xEE6B2800.
INSTANTIATE_TEST_SUITE_P(
    Values, EncodeRegisterCases,
    ::testing::Values(EncodeCase{2101, 1.23, 123, 0},  // scale 0.01
                      EncodeCase{2301, 2.25, 22, 0},   // extended precision: 22.4999.. -> 22
                      EncodeCase{2101, 2.5, 250, 0},
                      EncodeCase{2301, -1.23, 0xFFF4, 0},  // -12.3 -> -12, not toward zero plus half
                      EncodeCase{2301, -12.3, static_cast<std::uint16_t>(-123), 0},
                      EncodeCase{2301, -1.27, static_cast<std::uint16_t>(-13), 0},        // -12.7 -> -13
                      EncodeCase{2301, -0.04, 0, 0}, EncodeCase{2301, -0.05, 0xFFFF, 0},  // half goes away from zero
                      EncodeCase{2801, -1, 0xFFFF, 0xFFFF}, EncodeCase{2801, -100000, 0x7960, 0xFFFE},
                      EncodeCase{2617, 4000000000.0, 0x2800, 0xEE6B}, EncodeCase{2109, -200, 0xFF38, 0},
                      EncodeCase{2010, 65535, 0xFFFF, 0}));

// Values at the edges of a register's width and signedness still fit.
INSTANTIATE_TEST_SUITE_P(Limits, EncodeRegisterCases,
                         ::testing::Values(EncodeCase{2101, 327.67, 0x7FFF, 0},  // real: signed 16 bits
                                           EncodeCase{2101, -327.68, 0x8000, 0}, EncodeCase{2105, 65535, 0xFFFF, 0},
                                           EncodeCase{2105, 0, 0, 0}, EncodeCase{2109, 32767, 0x7FFF, 0},
                                           EncodeCase{2109, -32768, 0x8000, 0},
                                           EncodeCase{2801, 2147483647.0, 0xFFFF, 0x7FFF},
                                           EncodeCase{2617, 4294967295.0, 0xFFFF, 0xFFFF}));

// name labels the case in failure output through PrintTo and in the test name through the
// generator.
struct RefusedCase {
    const char* name;
    std::uint32_t reg;
    double value;  // put into the field of the register's type
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodeRefusesValuesThatDoNotFit : public RegisterImageTest, public ::testing::WithParamInterface<RefusedCase> {};

// Kept to their low bits, these would reach the drive as other values.
TEST_P(EncodeRefusesValuesThatDoNotFit, AndLeavesTheWordsAlone)
{
    const RefusedCase& c = GetParam();
    PutValue(image.WriteBuffer[c.reg], c.value);
    // The 0xABCD sentinel shows that a refused value leaves the raw word unwritten.
    image.RawWriteRegisters[c.reg] = 0xABCD;

    // EncodedValue gives no value exactly where EncodeRegister refuses.
    EXPECT_FALSE(image.EncodedValue(c.reg).has_value());
    EXPECT_FALSE(image.EncodeRegister(c.reg));
    EXPECT_EQ(image.RawWriteRegisters[c.reg], 0xABCD);
}

// 400 / 0.01 = 40000, which exceeds a signed word's 32767. 70000 kept to 16 bits would be 70000 -
// 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(Values, EncodeRefusesValuesThatDoNotFit,
                         ::testing::Values(RefusedCase{"RatedCurrent400A", 2101, 400.0},  // 40000 in a signed word
                                           RefusedCase{"RealJustAboveTheWord", 2101, 327.68},
                                           RefusedCase{"RealJustBelowTheWord", 2101, -327.69},
                                           RefusedCase{"RatedSpeed70000", 2105, 70000},  // 4464 once wrapped
                                           RefusedCase{"UnsignedJustAboveTheWord", 2105, 65536},
                                           RefusedCase{"SignedJustAboveTheWord", 2109, 32768},
                                           RefusedCase{"SignedJustBelowTheWord", 2109, -32769},
                                           RefusedCase{"NotANumber", 2301, std::numeric_limits<double>::quiet_NaN()},
                                           RefusedCase{"Infinite", 2301, std::numeric_limits<double>::infinity()}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScaledIntegerCase {
    std::int32_t type;
    double scale;
    std::int64_t value;  // UValue or IValue
    // An empty word means the value must be refused.
    std::optional<std::uint16_t> word;
};

class EncodeScaledInteger : public RegisterImageTest, public ::testing::WithParamInterface<ScaledIntegerCase> {};

// The drive's integer registers are not scaled, but the conversion is defined
// for them too: the value divided by the scale, rounded like a real.
TEST_P(EncodeScaledInteger, DividesByTheScale)
{
    const ScaledIntegerCase& c = GetParam();
    // 2102 decodes as an unsigned 16-bit word; its type and scale are overwritten for each case
    // here.
    RegisterEntry& e = image.WriteBuffer[2102];  // one read-write word
    e.Type = c.type;
    e.Scaled = true;
    e.Scale = c.scale;
    // The value is set in both integer fields, so whichever one the case's type reads holds it.
    e.UValue = static_cast<std::uint32_t>(c.value);
    e.IValue = static_cast<std::int32_t>(c.value);

    const bool encoded = image.EncodeRegister(2102);

    EXPECT_EQ(encoded, c.word.has_value());
    if (c.word) {
        EXPECT_EQ(image.RawWriteRegisters[2102], *c.word);
    }
}

// 100 / 0.5 = 200, 10 / 0.3 = 33.3 gives 33, and 10 / 4 = 2.5 gives 3. 40000 / 0.5 = 80000 is too
// wide. -5 / 0.1 = -50 = 0xFFCE, and -7 / 2 = -3.5 gives -4 = 0xFFFC. 4000 / 0.1 = 40000 overflows
// a signed word.
INSTANTIATE_TEST_SUITE_P(Values, EncodeScaledInteger,
                         ::testing::Values(ScaledIntegerCase{TypeUnsigned, 0.5, 100, 200},
                                           ScaledIntegerCase{TypeUnsigned, 0.3, 10, 33},  // 33.3
                                           ScaledIntegerCase{TypeUnsigned, 4.0, 10, 3},   // 2.5 goes up
                                           ScaledIntegerCase{TypeUnsigned, 0.5, 40000, std::nullopt},
                                           ScaledIntegerCase{TypeSigned, 0.1, -5, 0xFFCE},  // -50
                                           ScaledIntegerCase{TypeSigned, 2.0, 7, 4},        // 3.5
                                           ScaledIntegerCase{TypeSigned, 2.0, -7, 0xFFFC},  // -3.5 -> -4
                                           ScaledIntegerCase{TypeSigned, 0.1, 4000, std::nullopt}));

TEST_F(RegisterImageTest, EncodeUnscaledRealRounds)
{
    RegisterEntry& e = image.WriteBuffer[2101];
    // Unscaled, the real is rounded as it stands, so 100.0 is stored as 100.
    e.Scaled = false;
    e.RValue = 100.0;
    ASSERT_TRUE(image.EncodeRegister(2101));
    EXPECT_EQ(image.RawWriteRegisters[2101], 100);
}

TEST_F(RegisterImageTest, EncodeRefusesEverythingButReadWriteAndLeavesWordsAlone)
{
    // Each of these is an upper word, an undefined number or a register without read-write access.
    // None is encoded, and the sentinel survives.
    for (std::uint32_t reg : {1000u, 1003u, 2202u, 2508u, 1046u}) {
        image.RawWriteRegisters[reg] = 0xABCD;
        image.WriteBuffer[reg].UValue = 5;
        image.WriteBuffer[reg].RValue = 5.0;
        EXPECT_FALSE(image.EncodeRegister(reg)) << reg;
        EXPECT_EQ(image.RawWriteRegisters[reg], 0xABCD) << reg;
    }
    // 2010 encodes normally (65535 above); with an unknown type it is refused.
    image.WriteBuffer[2010].Type = 7;
    EXPECT_FALSE(image.EncodeRegister(2010));
}

TEST_F(RegisterImageTest, GetValueForms)
{
    image.RegisterImage[2101].RValue = -2.7;
    std::int32_t i = 0;
    std::uint32_t u = 0;
    double r = 0.0;
    // Read as an integer, the real -2.7 truncates to -2.
    EXPECT_TRUE(image.GetValue(2101, i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(image.GetValue(2101, r));
    EXPECT_DOUBLE_EQ(r, -2.7);

    image.RegisterImage[2617].UValue = 0xFFFFFFFEu;
    // 0xFFFFFFFE reads as -2 when signed and as 4294967294.0 when real.
    EXPECT_TRUE(image.GetValue(2617, i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(image.GetValue(2617, u));
    EXPECT_EQ(u, 0xFFFFFFFEu);
    EXPECT_TRUE(image.GetValue(2617, r));
    EXPECT_DOUBLE_EQ(r, 4294967294.0);

    image.RegisterImage[2010].Type = 9;
    EXPECT_FALSE(image.GetValue(2010, u));
    // An unknown type fails and resets the output, which here was 0xFFFFFFFE, to 0.
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(image.GetValue(2010, r));
}

}  // namespace
