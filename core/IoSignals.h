// The digital signals the tool lists, in list order: inputs 0 to 5, then
// outputs 0 to 2 (the drive's other configuration registers are not shown).
// The IO windows address a signal by its row in this order.
#pragma once

#include <QString>
#include <cstdint>

namespace IoSignals {

constexpr int InputCount = 6;
constexpr int OutputCount = 3;
constexpr int RowCount = InputCount + OutputCount;

constexpr bool IsOutputRow(int row)
{
    return row >= InputCount;
}
// The input or output number of a row.
constexpr unsigned SignalNumber(int row)
{
    return static_cast<unsigned>(IsOutputRow(row) ? row - InputCount : row);
}

// The configuration register of a row's signal (2900 + i for input i, 2908 + i
// for output i) and the name of the function its value assigns (the
// inversion bit left out; "Unknown (N)" for codes without a name).
std::uint16_t ConfigRegister(int row);
QString FunctionText(int row, std::uint32_t configValue);

}  // namespace IoSignals
