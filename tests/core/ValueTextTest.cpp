// Display texts of register values, status codes, alarm and warning bits and
// IO functions.
#include "comm/RegisterImage.h"
#include "core/ValueTexts.h"

#include <gtest/gtest.h>

namespace {

// One register with the two raw words stored for it; the expected text is compared exactly,
// trailing blanks included.
struct ValueTextCase {
    std::uint32_t reg;
    std::uint16_t low;
    std::uint16_t high;  // for 32-bit registers
    const char* text;
};

class ValueTextOfRegister : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P(ValueTextOfRegister, ShowsTheDecodedValue)
{
    const ValueTextCase& c = GetParam();
    TRegisterImage image;
    // Both words are written even for 16-bit registers, low word at reg and high word at reg + 1,
    // so the -200 case forms 0xFFFFFF38 from 0xFF38 and 0xFFFF.
    image.RawRegisters[c.reg] = c.low;
    image.RawRegisters[c.reg + 1] = c.high;
    // ValueText is called only after DecodeRegister has turned the raw words into the register's
    // entry.
    ASSERT_TRUE(image.DecodeRegister(c.reg));
    QString text;
    EXPECT_TRUE(image.ValueText(static_cast<std::int32_t>(c.reg), text));
    EXPECT_EQ(text.toStdString(), c.text);
}

// The firmware cases show the high byte as the major number and each nibble of the low byte
// written in decimal after the dot: 0x021A gives 2, then 1 and 10, so "2.110". In register 1029
// bit 0 is the rightmost letter and a clear bit is an underscore. The signed 0xFFFF is -1, times
// 0.25 gives -0.25, and 6144 divided by 256 gives 24.00.
INSTANTIATE_TEST_SUITE_P(Registers, ValueTextOfRegister,
                         ::testing::Values(ValueTextCase{1000, 0x0123, 0, "1.23"},   // firmware version
                                           ValueTextCase{1000, 0x021A, 0, "2.110"},  // minor nibble above 9
                                           ValueTextCase{1000, 0x0105, 0, "1.05"},
                                           ValueTextCase{1000, 0x0A00, 0, "10.00"},
                                           ValueTextCase{1001, 101, 0, "Running"},
                                           ValueTextCase{1001, 2, 0, "Unknown?"}, ValueTextCase{1002, 0, 0, "0x0000"},
                                           ValueTextCase{1002, 0x41, 0, "0x0041"},
                                           ValueTextCase{1002, 0, 1, "0x10000"},  // alarm bit 16 widens the text
                                           ValueTextCase{1004, 17, 0, "17 "},     // warnings shown in decimal
                                           ValueTextCase{1006, 5, 0, "(b)-00000101"},
                                           ValueTextCase{1007, 0x1FF, 0, "(b)-11111111"},  // bit 8 is not shown
                                           ValueTextCase{1029, 5, 0, "C_A"}, ValueTextCase{1029, 0, 0, "___"},
                                           ValueTextCase{1029, 2, 0, "_B_"},
                                           ValueTextCase{1015, 0xFFFF, 0, "-0.25 [rpm]"},  // real, scale 0.25
                                           ValueTextCase{1011, 0xFF38, 0xFFFF, "-200 [pulses]"},
                                           ValueTextCase{1045, 3, 0, "3 "},  // unitless keeps its blank
                                           ValueTextCase{1009, 24 * 256, 0, "24.00 [V]"}));

// Register 1046 is never decoded here, yet ValueText still succeeds and shows zero followed by the
// blank of an empty unit.
TEST(ValueText, RegisterWithoutDescriptorShowsZero)
{
    TRegisterImage image;
    QString text;
    EXPECT_TRUE(image.ValueText(1046, text));
    EXPECT_EQ(text, QStringLiteral("0 "));
}

// One text object is reused, so each unknown code proves StatusText overwrites it with "Unknown?"
// while returning false instead of leaving the previous name.
TEST(StatusTexts, KnownAndUnknownCodes)
{
    const std::pair<std::int32_t, const char*> known[] = {
        {0, "Reset..."},
        {1, "Initialization..."},
        {100, "Ready"},
        {101, "Running"},
        {102, "Autotunning Active"},
        {103, "Trajectory Planner"},
        {104, "Free PWM Mode (DEBUG)"},
        {800, "ALARM"},
    };
    QString text;
    for (const auto& [code, name] : known) {
        EXPECT_TRUE(StatusText(code, text)) << code;
        EXPECT_EQ(text, QString::fromLatin1(name));
    }
    for (std::int32_t code : {2, 99, 105, -1, 65535}) {
        EXPECT_FALSE(StatusText(code, text)) << code;
        EXPECT_EQ(text, QStringLiteral("Unknown?"));
    }
}

// Alarm texts cover bits 0 to 15 and warning texts bits 0 to 4; anything outside, including a
// negative bit, returns false.
TEST(BitTexts, AlarmsAndWarningsCoverTheirTablesOnly)
{
    QString text;
    EXPECT_TRUE(AlarmText(0, text));
    EXPECT_EQ(text, QStringLiteral("DC-Bus overvoltage."));
    EXPECT_TRUE(AlarmText(15, text));
    EXPECT_EQ(text, QStringLiteral("Motor control driver error."));
    EXPECT_FALSE(AlarmText(16, text));
    EXPECT_EQ(text, QStringLiteral("Unknown?"));
    EXPECT_FALSE(AlarmText(31, text));

    EXPECT_TRUE(WarningText(3, text));
    EXPECT_EQ(text, QStringLiteral("Warning, Powerstage temperature above 65'C."));
    EXPECT_TRUE(WarningText(4, text));
    EXPECT_FALSE(WarningText(5, text));
    EXPECT_EQ(text, QStringLiteral("Unknown?"));
    EXPECT_FALSE(WarningText(-1, text));
}

// The words 0x8005 and 0x0005 differ only in the top bit, so the checks place IoInvertedBit there
// while IoFunctionMask keeps 5 in both; the same code 5 names different functions in the input and
// output tables.
TEST(IoFunctionNames, ConfigurationWordSplitsIntoFunctionAndInversion)
{
    TRegisterImage image;
    image.RawRegisters[2900] = 0x8005;  // input 0: function 5, inverted
    image.RawRegisters[2908] = 0x0005;  // output 0: function 5, straight
    ASSERT_TRUE(image.DecodeRegister(2900));
    ASSERT_TRUE(image.DecodeRegister(2908));
    const std::uint32_t input = image.RegisterImage[2900].UValue;
    const std::uint32_t output = image.RegisterImage[2908].UValue;

    EXPECT_EQ(InputFunctionName(input & IoFunctionMask), QStringLiteral("Servo On"));
    EXPECT_NE(input & IoInvertedBit, 0u);
    EXPECT_EQ(OutputFunctionName(output & IoFunctionMask), QStringLiteral("Always On"));
    EXPECT_EQ(output & IoInvertedBit, 0u);
    EXPECT_EQ(InputFunctionName(0), QStringLiteral("Alarm Reset"));
    EXPECT_EQ(OutputFunctionName(6), QStringLiteral("Always Off"));
}

// Codes outside a table come back as "Unknown" with the code in decimal, as 0x7FFF gives 32767.
TEST(IoFunctionNames, CodesBeyondTheTablesAreNamedNotReadPastTheEnd)
{
    EXPECT_EQ(InputFunctionName(7), QStringLiteral("Unknown (7)"));
    EXPECT_EQ(OutputFunctionName(9), QStringLiteral("Unknown (9)"));
    EXPECT_EQ(InputFunctionName(0x7FFF), QStringLiteral("Unknown (32767)"));
}

}  // namespace
