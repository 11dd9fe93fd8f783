// The motor parameters rules apart from the widgets: motor type codes and the
// values taken from the register image at opening.
#include "comm/RegisterImage.h"
#include "config/MotorParamsLogic.h"

#include <gtest/gtest.h>

using namespace MotorParams;

namespace {

// Codes 0, 2, 3 and 6 map to buttons 0 to 3, and every other code gets no button, including 1 and
// -1. Since MotorTypes[2] is "rbBLDC2", code 3 is the BLDC mode two button.
TEST(MotorTypeTest, OneButtonPerCodeAndNoneForOtherCodes)
{
    const std::pair<std::int32_t, std::optional<int>> cases[] = {
        {0, 0},
        {2, 1},
        {3, 2},
        {6, 3},
        {1, std::nullopt},
        {4, std::nullopt},
        {5, std::nullopt},
        {7, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [code, button] : cases)
        EXPECT_EQ(MotorTypeIndex(code), button) << code;
    EXPECT_STREQ(MotorTypes[2].button, "rbBLDC2");
}

// Each test starts from a freshly initialised register image. SetWhole writes the unsigned view of
// a register and SetReal the real view, so a test can seed either kind of value.
class MotorOpeningValuesTest : public ::testing::Test {
protected:
    void SetUp() override { image.InitRegisterImage(); }
    void SetWhole(std::uint16_t reg, std::uint32_t value) { image.RegisterImage[reg].UValue = value; }
    void SetReal(std::uint16_t reg, double value) { image.RegisterImage[reg].RValue = value; }
    // Looks up the edit's field entry by its object name and formats the opening value through
    // that entry, so the text checked is the one the window would show.
    QString TextOf(const OpeningValues& values, const char* edit) const
    {
        return values.Text(*FindEdit(QString::fromLatin1(edit)));
    }

    TRegisterImage image;
};

// Real values show with two decimals: 12.345 becomes "12.35" and 1.2 becomes "1.20". An all-ones
// word in 2201 shows as "-1". Register 2203 = 0xFFFE has bit 1 set and bit 0 clear, giving
// hallInvert true and feedbackReverse false, although 2201 is all ones. 2402 = 1 sets
// invertDirection.
TEST_F(MotorOpeningValuesTest, FieldsComeFromTheirRegistersAndShowInTheirEditsFormat)
{
    SetWhole(2100, 6);
    SetReal(2101, 12.345);
    SetWhole(2102, 48);
    SetReal(2103, 1.2);
    SetReal(2104, 327.67);
    SetWhole(2105, 10000);
    SetWhole(2106, 4);
    SetReal(2107, 0.5);
    SetWhole(2201, 0xFFFFFFFFu);
    SetWhole(2203, 0xFFFE);  // Hall invert only; other bits are not options
    SetWhole(2400, 99);
    SetWhole(2401, 65535);
    SetWhole(2402, 1);
    SetWhole(2403, 2);  // only 1 counts as inverted
    const std::optional<OpeningValues> values = ReadOpeningValues(image);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->motorType, 6);
    EXPECT_FALSE(values->feedbackReverse);
    EXPECT_TRUE(values->hallInvert);
    EXPECT_TRUE(values->invertDirection);
    EXPECT_FALSE(values->invertStep);

    const std::pair<const char*, const char*> shown[] = {
        {"edMotorVolt", "48"},   {"edMotorCurr", "12.35"}, {"edMotorRPM", "10000"}, {"edWindingsR", "327.67"},
        {"edWindingsL", "1.20"}, {"edPolePairs", "4"},     {"edTorque", "0.50"},    {"edPulsesPerRev", "-1"},
        {"edGearNum", "99"},     {"edGearDenom", "65535"},
    };
    for (const auto& [edit, text] : shown)
        EXPECT_EQ(TextOf(*values, edit), QString::fromLatin1(text)) << edit;
}

// A single register of a type the reader does not know makes the whole read yield nothing, not a
// partial set of values.
TEST_F(MotorOpeningValuesTest, RegisterOfUnknownTypeFailsTheOpening)
{
    image.RegisterImage[2106].Type = 7;
    EXPECT_FALSE(ReadOpeningValues(image).has_value());
}

// FindEdit returning this very entry means no earlier entry in Edits shares its name. The real
// flag must agree with the register's declared type, so the scaling matches what the register
// holds.
TEST(EditFieldsTest, EveryEditHasItsOwnWritableRegister)
{
    TRegisterImage image;
    image.InitRegisterImage();
    for (const EditField& field : Edits) {
        EXPECT_EQ(image.WriteBuffer[field.reg].Access, AccessReadWrite) << field.edit;
        EXPECT_EQ(field.real, image.WriteBuffer[field.reg].Type == TypeReal) << field.edit;
        EXPECT_EQ(FindEdit(QString::fromLatin1(field.edit)), &field);
    }
}

}  // namespace
