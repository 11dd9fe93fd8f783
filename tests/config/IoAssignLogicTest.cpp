// The IO signal window's rules, apart from its widgets: the menu a selection
// is offered and the words "Invert" writes.
#include "config/IoAssignLogic.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace IoAssign;

// The visible items as a string of item numbers, so a failure shows them.
std::string Items(const PopupItems& popup)
{
    std::string items;
    for (int item = 0; item < MenuItemCount; ++item) {
        if (popup.visible[static_cast<std::size_t>(item)])
            items += std::to_string(item) + " ";
    }
    return items;
}

TEST(IoAssignLogicTest, PopupOffersWhatASelectionMayTake)
{
    // Inputs: 0 "Home", 1 and 4 "Unused", 2 "E-STOP" inverted, 3 "Limit [+]",
    // 5 a code without a name. Outputs: 0 "Alarm", 1 "Brake", 2 "Always Off".
    const SignalWords words = {1, 6, 0x8002, 3, 6, 9, 0, 4, 6};
    struct Case {
        std::vector<int> selected;
        const char* items;
        bool inverted;
    };
    const Case cases[] = {
        {{}, "", false},
        // One input: what no other input holds, "Unused" always; its own code too.
        {{1}, "0 4 5 6 14 15 ", false},
        {{0}, "0 1 4 5 6 14 15 ", false},
        {{2}, "0 2 4 5 6 14 15 ", true},
        {{5}, "0 4 5 6 14 15 ", false},
        // Several inputs: only "Unused" and "Invert", ticked after the first row.
        {{2, 3}, "6 14 15 ", true},
        {{0, 2}, "6 14 15 ", false},
        // One output: "Always On" and "Always Off" always.
        {{7}, "8 9 10 11 12 13 14 15 ", false},
        {{8}, "8 9 10 12 13 14 15 ", false},
        {{6, 8}, "12 13 14 15 ", false},
    };
    for (const Case& c : cases) {
        const PopupItems popup = PopupFor(c.selected, words);
        EXPECT_EQ(Items(popup), c.items) << ::testing::PrintToString(c.selected);
        EXPECT_EQ(popup.inverted, c.inverted) << ::testing::PrintToString(c.selected);
    }
}

// The exclusive functions are told apart by word AND 31: an inverted "Home"
// and a word of 33 both hold "Home", a word of 0x8024 holds "Brake", and a
// code of 9 or 11 holds nothing of the table.
TEST(IoAssignLogicTest, ExclusiveCodesAreComparedAsWordAnd31)
{
    EXPECT_EQ(Items(PopupFor({1}, {0x8001, 6, 6, 6, 6, 6, 0, 1, 2})), "0 2 3 4 5 6 14 15 ");
    EXPECT_EQ(Items(PopupFor({1}, {33, 6, 6, 6, 6, 9, 0, 1, 2})), "0 2 3 4 5 6 14 15 ");
    EXPECT_EQ(Items(PopupFor({6}, {6, 6, 6, 6, 6, 6, 0, 0x8024, 11})), "7 8 9 10 12 13 14 15 ");
}

TEST(IoAssignLogicTest, AMixedSelectionKeepsItsInputs)
{
    EXPECT_EQ(RowsToDeselect({0, 7}), std::vector<int>({7}));
    EXPECT_EQ(RowsToDeselect({3, 5, 6, 8}), std::vector<int>({6, 8}));
    EXPECT_TRUE(RowsToDeselect({6, 7}).empty());
    EXPECT_TRUE(RowsToDeselect({1, 2}).empty());
    EXPECT_TRUE(RowsToDeselect({}).empty());
}

TEST(IoAssignLogicTest, InvertFlipsBit15ExceptForSignalsThatCannotBeInverted)
{
    struct Case {
        int row;
        std::uint32_t word;
        std::uint16_t written;
    };
    const Case cases[] = {
        {2, 2, 0x8002},
        {2, 0x8002, 2},  // "E-STOP" and back
        {0, 6, 6},
        {0, 0x8006, 6},  // an unused input
        {6, 5, 5},
        {7, 0x8005, 5},  // "Always On"
        {8, 6, 6},
        {8, 0x8006, 6},  // "Always Off"
        {6, 4, 0x8004},
        {5, 5, 0x8005},        // "Brake"; the input "Servo On"
        {3, 9, 0x8009},        // a code without a name keeps its bits
        {1, 0x10003, 0x8003},  // only the low 16 bits are a register
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvertedWord(c.row, c.word), c.written) << c.row << " " << c.word;
}

TEST(IoAssignLogicTest, FunctionItemsAssignTheirCode)
{
    EXPECT_EQ(ItemCode(0), 0);
    EXPECT_EQ(ItemCode(6), 6);
    EXPECT_EQ(ItemCode(7), 0);
    EXPECT_EQ(ItemCode(11), 4);
    EXPECT_EQ(ItemCode(13), 6);
}

TEST(IoAssignPopup, TicksTheFunctionTheSelectedSignalsHold)
{
    const SignalWords words{0x8001, 2, 3, 6, 6, 9, 0, 1, 2};
    EXPECT_EQ(PopupFor({1}, words).current, 2);
    EXPECT_EQ(PopupFor({0}, words).current, 1);  // the inversion bit left out
    EXPECT_EQ(PopupFor({6}, words).current, FirstOutputItem);
    EXPECT_EQ(PopupFor({3, 4}, words).current, 6);  // both unused: the shared item
    EXPECT_EQ(PopupFor({1, 2}, words).current, -1);  // different functions
    EXPECT_EQ(PopupFor({5}, words).current, -1);     // a code without an item
    EXPECT_EQ(PopupFor({}, words).current, -1);
}

}  // namespace
