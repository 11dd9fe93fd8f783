// The IO signal window's rules, apart from its widgets: which items of the
// list's context menu a selection is offered, and the words its choices write.
// Rows are those of core/IoSignals.h (inputs 0 to 5, then outputs 0 to 2).
#pragma once

#include "core/IoSignals.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace IoAssign {

// The context menu: the input functions 0 to 6, the output functions 0 to 6,
// a separator and "Invert".
constexpr int FirstInputItem = 0;
constexpr int FirstOutputItem = 7;
constexpr int SeparatorItem = 14;
constexpr int InvertItem = 15;
constexpr int MenuItemCount = 16;

// The function code a function item assigns.
constexpr int ItemCode(int item)
{
    return item >= FirstOutputItem ? item - FirstOutputItem : item - FirstInputItem;
}

// The configuration words of the listed signals, by row, as the drive last
// reported them.
using SignalWords = std::array<std::uint32_t, IoSignals::RowCount>;

// A selection keeps either inputs or outputs: the outputs of a selection that
// also holds inputs are the rows to deselect. `selected` is in list order.
std::vector<int> RowsToDeselect(const std::vector<int>& selected);

struct PopupItems {
    std::bitset<MenuItemCount> visible;
    bool inverted = false;  // the tick of "Invert"
    int current = -1;       // the function item to tick: the one all selected signals hold, else -1
};

// The menu a selection (in list order) is offered. One signal is offered each
// function no other listed signal of its kind holds (the codes compared as
// word AND 31), and the shared ones ("Unused"; "Always On", "Always Off");
// several signals only the shared ones. The tick of "Invert" follows the first
// selected row; the function the selected signals all hold, when offered, is
// ticked too. No selection: nothing.
PopupItems PopupFor(const std::vector<int>& selected, const SignalWords& words);

// The word that flips the inversion of a row's signal holding `word`. An
// unused input and an output that is always on or off are never inverted:
// their inversion is cleared instead.
std::uint16_t InvertedWord(int row, std::uint32_t word);

}  // namespace IoAssign
