// The rules of the alarms and jog windows, apart from their widgets.
#include "core/AlarmList.h"
#include "monitor/JogLogic.h"

#include <gtest/gtest.h>

namespace {

using AlarmList::Row;

// Each case gives an alarm word, a warning word and the rows AlarmList::Rows must return: one row
// per set alarm bit in bit order, then one row per set warning bit. So 0x09 (bits 0 and 3) gives
// two alarm rows before the single row for warning 0x02.
TEST(AlarmListTest, AlarmRowsInBitOrderThenWarningRows)
{
    struct Case {
        std::uint32_t alarms, warnings;
        std::vector<Row> rows;
    };
    // With no bits set, the list is empty rather than holding a placeholder row. Bits without a
    // text still get a row each, such as alarm bits 16 and 31 and warning bit 5 here.
    const Case cases[] = {
        {0, 0, {}},
        {0x09,
         0x02,
         {{AlarmList::IconAlarm, "DC-Bus overvoltage."},
          {AlarmList::IconAlarm, "Powerstage temperature is too high."},
          {AlarmList::IconWarning, "Low DC-Bus Voltage Warning."}}},
        // Bits the drive may set but the tool has no text for.
        {0x80010000,
         0x20,
         {{AlarmList::IconAlarm, "Unknown?"},
          {AlarmList::IconAlarm, "Unknown?"},
          {AlarmList::IconWarning, "Unknown?"}}},
        {0, 0x10, {{AlarmList::IconWarning, "EEPROM memory r/w retry warning."}}},
    };
    // The cases have no labels, so the failure message streams both words in hex to name the one
    // that failed.
    for (const Case& c : cases)
        EXPECT_EQ(AlarmList::Rows(c.alarms, c.warnings), c.rows) << std::hex << c.alarms << " " << c.warnings;
}

TEST(AlarmListTest, SummaryCountsAlarmsThenWarnings)
{
    // Summary counts set bits, so 0xFFFFFFFF gives 32 alarms. A count of one takes the singular,
    // and a zero part is left out entirely, so 0 and 0x7 read only "3 warnings".
    const struct {
        std::uint32_t alarms;
        std::uint32_t warnings;
        const char* text;
    } cases[] = {
        {0, 0, ""},
        {0x5, 0x10, "2 alarms, 1 warning"},
        {0x80000000u, 0, "1 alarm"},
        {0, 0x7, "3 warnings"},
        {0xFFFFFFFFu, 0x3, "32 alarms, 2 warnings"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlarmList::Summary(c.alarms, c.warnings), QLatin1String(c.text)) << c.text;
}

TEST(AlarmListTest, StatusLine)
{
    // Status codes map to text after a fixed prefix. A code with no entry, like 2 here, falls back
    // to "Unknown?", the same text as an alarm bit without a name.
    EXPECT_EQ(AlarmList::StatusLine(101), QStringLiteral("Actual Device Status: Running"));
    EXPECT_EQ(AlarmList::StatusLine(800), QStringLiteral("Actual Device Status: ALARM"));
    EXPECT_EQ(AlarmList::StatusLine(2), QStringLiteral("Actual Device Status: Unknown?"));
}

TEST(JogLogicTest, IconsFollowTheirOwnBits)
{
    using namespace JogLogic;
    // Inputs 0 and 2 and output 1 active; input 5 and output 2 under manual control.
    const IoWords words{0x05, 0x02, 0x20, 0x04};
    // Rows 0 to 5 are inputs 0 to 5 and rows 6 to 8 are outputs 0 to 2. Row 7 shows output bit 1
    // of 0x02, and row 8 is manual through bit 2 of 0x04. A manual row stays inactive unless its
    // own state bit is set, as rows 5 and 8 show.
    const RowIcons expected[RowCount] = {
        {IconAutomatic, IconInputActive}, {IconAutomatic, IconInactive},     {IconAutomatic, IconInputActive},
        {IconAutomatic, IconInactive},    {IconAutomatic, IconInactive},     {IconManual, IconInactive},
        {IconAutomatic, IconInactive},    {IconAutomatic, IconOutputActive}, {IconManual, IconInactive},
    };
    // Both icons are checked separately for each row, and the row number is streamed so a failure
    // names it.
    for (int row = 0; row < RowCount; ++row) {
        const RowIcons icons = IconsOf(row, words);
        EXPECT_EQ(icons.manual, expected[row].manual) << row;
        EXPECT_EQ(icons.state, expected[row].state) << row;
    }
}

TEST(JogLogicTest, RegistersAndFunctionsOfARow)
{
    using namespace JogLogic;
    struct Case {
        int row;
        std::uint16_t config, manual, state;
        std::uint32_t bit;
        std::uint32_t configValue;
        const char* function;
    };
    // Input rows use registers 4002 and 4003 with bit 1 << row. Output rows use 4000 and 4001 with
    // bit 1 << (row - 6). Config registers jump from 2905 to 2908 between rows 5 and 6. Bit 15 of
    // a config value is dropped before the lookup, so 0x8003 reads "Limit [+]", while an unknown
    // value is shown in decimal, as with 0x7FFF giving "Unknown (32767)".
    const Case cases[] = {
        {0, 2900, 4002, 4003, 0x01, 0, "Alarm Reset"},
        {1, 2901, 4002, 4003, 0x02, 0x8003, "Limit [+]"},  // the inversion bit is not a function
        {4, 2904, 4002, 4003, 0x10, 6, "Unused"},
        {5, 2905, 4002, 4003, 0x20, 7, "Unknown (7)"},
        {6, 2908, 4000, 4001, 0x01, 0x8005, "Always On"},
        {7, 2909, 4000, 4001, 0x02, 1, "Home Sync Out"},
        {8, 2910, 4000, 4001, 0x04, 0x7FFF, "Unknown (32767)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigRegister(c.row), c.config) << c.row;
        const ManualControl control = ManualControlOf(c.row);
        EXPECT_EQ(control.manualRegister, c.manual) << c.row;
        EXPECT_EQ(control.stateRegister, c.state) << c.row;
        EXPECT_EQ(control.bit, c.bit) << c.row;
        EXPECT_EQ(FunctionText(c.row, c.configValue), QLatin1String(c.function)) << c.row;
    }
}

}  // namespace
