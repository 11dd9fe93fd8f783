// The writes a simulated drive received, as (register, value) pairs: a write
// of two registers gives one 32-bit value, low word first.
#pragma once

#include "sim/DriveSimulator.h"

#include <cstdint>
#include <utility>
#include <vector>

using DriveWrite = std::pair<std::uint16_t, std::uint32_t>;

inline std::vector<DriveWrite> WritesOf(const sim::DriveSimulator& drive)
{
    std::vector<DriveWrite> writes;
    for (const sim::WriteRecord& record : drive.Writes()) {
        std::uint32_t value = record.words.empty() ? 0 : record.words[0];
        if (record.words.size() == 2)
            value |= static_cast<std::uint32_t>(record.words[1]) << 16;
        writes.emplace_back(record.reg, value);
    }
    return writes;
}
