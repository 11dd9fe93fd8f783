/*
 * Works out the IO list's context menu and inversion words from the signals' configuration words
 * alone, without widgets. PopupFor picks the visible items: a single selected row goes through
 * OfferFunctionsTo, which hides each exclusive function another signal of the same kind already
 * holds, while a selection of several rows is offered only the shared functions. RowsToDeselect
 * keeps a selection to one kind of signal, and InvertedWord computes the word that toggles a row's
 * inversion.
 */
#include "config/IoAssignLogic.h"

#include "core/ValueTexts.h"

#include <algorithm>

namespace IoAssign {

namespace {

using IoSignals::InputCount;
using IoSignals::IsOutputRow;
using IoSignals::RowCount;

constexpr std::uint32_t CodeBitsMask = 31;            // what the exclusivity rule compares of a word
constexpr std::uint32_t ExclusiveInputCodes = 0x3F;   // "Alarm Reset" to "Servo On"
constexpr std::uint32_t ExclusiveOutputCodes = 0x1F;  // "Alarm" to "Brake"
constexpr std::uint32_t UnusedInput = 6;
constexpr std::uint32_t AlwaysOnOutput = 5;
constexpr std::uint32_t AlwaysOffOutput = 6;
constexpr int UnusedItem = FirstInputItem + 6;
constexpr int AlwaysOnItem = FirstOutputItem + 5;
constexpr int AlwaysOffItem = FirstOutputItem + 6;

std::uint32_t CodeBit(std::uint32_t word)
{
    // The word's low five bits pick one of 32 bits, so the shift stays in range whatever the word
    // holds: code 3 gives 8, and a word of 0x25 gives bit 5.
    return 1u << (word & CodeBitsMask);
}

// The function items one signal at `row` is offered: those whose code no
// other signal of its kind holds, and the shared ones.
void OfferFunctionsTo(int row, const SignalWords& words, PopupItems& popup)
{
    const bool output = IsOutputRow(row);
    const int first = output ? InputCount : 0;
    const int last = output ? RowCount : InputCount;
    std::uint32_t taken = 0;
    // Every row of the same kind, `row` itself included, adds its code's bit.
    for (int other = first; other < last; ++other)
        taken |= CodeBit(words[static_cast<std::size_t>(other)]);
    // Only exclusive codes block an item: input code 6 and output codes 5 and 6 lie outside these
    // masks and stay offered to every signal.
    taken &= output ? ExclusiveOutputCodes : ExclusiveInputCodes;
    // The row keeps its own code on offer. Example: inputs holding codes 2 and 6 leave taken = bit
    // 2 for the row holding 6, so input item 2 alone is hidden.
    taken &= ~CodeBit(words[static_cast<std::size_t>(row)]);
    const int firstItem = output ? FirstOutputItem : FirstInputItem;
    for (int code = 0; code < IoFunctionCount; ++code) {
        if ((taken & (1u << code)) == 0)
            popup.visible.set(static_cast<std::size_t>(firstItem + code));
    }
}

}  // namespace

std::vector<int> RowsToDeselect(const std::vector<int>& selected)
{
    const bool inputs = std::any_of(selected.begin(), selected.end(), [](int row) { return !IsOutputRow(row); });
    std::vector<int> rows;
    // Outputs are dropped only when an input is also selected: {1, 7} gives {7}, while a selection
    // of outputs only gives nothing.
    if (inputs)
        std::copy_if(selected.begin(), selected.end(), std::back_inserter(rows), IsOutputRow);
    return rows;
}

PopupItems PopupFor(const std::vector<int>& selected, const SignalWords& words)
{
    PopupItems popup;
    // An empty selection gets an empty menu with current -1.
    if (selected.empty())
        return popup;
    const int first = selected.front();
    const bool inputs = std::any_of(selected.begin(), selected.end(), [](int row) { return !IsOutputRow(row); });
    if (selected.size() == 1) {
        OfferFunctionsTo(first, words, popup);
    } else if (inputs) {
        popup.visible.set(UnusedItem);
    } else {
        popup.visible.set(AlwaysOnItem);
        popup.visible.set(AlwaysOffItem);
    }
    popup.visible.set(SeparatorItem);
    popup.visible.set(InvertItem);
    popup.inverted = (words[static_cast<std::size_t>(first)] & IoInvertedBit) != 0;
    // Compared as the menu offers them: the code's low five bits.
    const auto code = [&words](int row) { return static_cast<int>(words[static_cast<std::size_t>(row)] & 31u); };
    const bool shared =
        std::all_of(selected.begin(), selected.end(), [&](int row) { return code(row) == code(first); });
    const int item = code(first) + (IsOutputRow(first) ? FirstOutputItem : FirstInputItem);
    // The tick stays inside its kind's own block of items, as a code of up to 31 could otherwise
    // reach the other kind or the separator: two outputs both holding 5 give item 12, below 14 and
    // visible, so item 12 is ticked.
    const int end = IsOutputRow(first) ? SeparatorItem : FirstOutputItem;
    // Two inputs both holding code 3 get no tick, because item 3 is hidden from a selection of
    // several rows.
    if (shared && item < end && popup.visible.test(static_cast<std::size_t>(item)))
        popup.current = item;
    return popup;
}

std::uint16_t InvertedWord(int row, std::uint32_t word)
{
    // Only the low 16 bits carry into the result; the word's upper half is dropped.
    const std::uint32_t low = word & 0xFFFFu;
    const std::uint32_t code = low & IoFunctionMask;
    const bool neverInverted =
        IsOutputRow(row) ? (code == AlwaysOnOutput || code == AlwaysOffOutput) : code == UnusedInput;
    // Any other signal has the bit flipped with XOR, so applying the result twice gives back the
    // original low word.
    return static_cast<std::uint16_t>(neverInverted ? (low & ~IoInvertedBit) : (low ^ IoInvertedBit));
}

}  // namespace IoAssign
