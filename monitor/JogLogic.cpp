/*
 * Maps each of the nine IO list rows to its signal through a fixed table of direction, bit number
 * and pin text. The row's icons and manual-control registers then follow from that bit.
 */
#include "monitor/JogLogic.h"

namespace JogLogic {

namespace {

// Rows 0 to 5 are inputs 0 to 5, and rows 6 to 8 are outputs 0 to 2. SignalOf does not check the
// row index.
constexpr Signal Signals[RowCount] = {
    {false, 0, "7"},  {false, 1, "26"},        {false, 2, "8"},         {false, 3, "27"},        {false, 4, "9"},
    {false, 5, "28"}, {true, 0, "4(C)/23(E)"}, {true, 1, "5(C)/24(E)"}, {true, 2, "6(C)/25(E)"},
};

bool BitSet(std::uint32_t word, unsigned bit)
{
    return ((word >> bit) & 1u) != 0;
}

}  // namespace

const Signal& SignalOf(int row)
{
    return Signals[row];
}

RowIcons IconsOf(int row, const IoWords& words)
{
    const Signal& signal = SignalOf(row);
    if (signal.output) {
        return {BitSet(words.outputsManual, signal.number) ? IconManual : IconAutomatic,
                BitSet(words.outputs, signal.number) ? IconOutputActive : IconInactive};
    }
    return {BitSet(words.inputsManual, signal.number) ? IconManual : IconAutomatic,
            BitSet(words.inputs, signal.number) ? IconInputActive : IconInactive};
}

ManualControl ManualControlOf(int row)
{
    const Signal& signal = SignalOf(row);
    // Example: row 7 is output 1, which gives mask 0x2 in the output manual and state registers.
    const std::uint32_t bit = 1u << signal.number;
    if (signal.output)
        return {RegOutputsManualMask, RegOutputsManualStates, bit};
    return {RegInputsManualMask, RegInputsManualStates, bit};
}

}  // namespace JogLogic
