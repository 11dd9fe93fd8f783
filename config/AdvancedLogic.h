// The advanced window's rules apart from its widgets: the link counter rows
// and the iq trace drawn on its OpenGL page.
#pragma once

#include "comm/LinkStatistics.h"

#include <QString>
#include <array>
#include <cstdint>

namespace Advanced {

// The counter rows, in the order the list shows them.
struct CounterRow {
    const char* parameter;
    std::uint32_t LinkStatistics::*counter;
};
inline constexpr std::array<CounterRow, 6> CounterRows{{
    {"RX packets", &LinkStatistics::PacketsReceived},
    {"TX packets", &LinkStatistics::PacketsSent},
    {"RX bytes", &LinkStatistics::BytesReceived},
    {"TX bytes", &LinkStatistics::BytesSent},
    {"Timeouts", &LinkStatistics::Timeouts},
    {"Checksum errors", &LinkStatistics::ChecksumErrors},
}};

// A counter as unsigned 32-bit decimal.
QString CounterText(std::uint32_t value);

// The last 400 filtered iq samples, oldest first, and the filter's value.
struct Trace {
    static constexpr int Length = 400;
    std::array<float, Length> history{};
    double value = 0.0;

    // Shifts the history one place to the left and appends the new filtered
    // value: value = (value * 4 + iq * 0.1) * 0.2, so a steady current of
    // I amperes settles at I / 10.
    void Add(double iq);
};

// The one trace of the program run: it outlives every advanced window.
Trace& ProgramTrace();

}  // namespace Advanced
