/*
 * Maps a signal row to its configuration register and to the function its value names.
 */
#include "core/IoSignals.h"

#include "core/Ridaroviregisters.h"
#include "core/ValueTexts.h"

namespace IoSignals {

std::uint16_t ConfigRegister(int row)
{
    // Row 7 is output 1: 2908 + 1 = 2909.
    return static_cast<std::uint16_t>((IsOutputRow(row) ? RegOutputConfigFirst : RegInputConfigFirst) +
                                      SignalNumber(row));
}

QString FunctionText(int row, std::uint32_t configValue)
{
    // The mask drops the inversion bit 15.
    const std::uint32_t code = configValue & IoFunctionMask;
    return IsOutputRow(row) ? OutputFunctionName(code) : InputFunctionName(code);
}

}  // namespace IoSignals
