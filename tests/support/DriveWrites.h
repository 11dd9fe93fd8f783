// What a simulated drive's write log says: the writes it accepted, as
// (register, value) pairs (a write of two registers gives one 32-bit value,
// low word first), and views of them.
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

// The values written to `reg`, in order.
inline std::vector<std::uint32_t> ValuesWrittenTo(const sim::DriveSimulator& drive, std::uint16_t reg)
{
    std::vector<std::uint32_t> values;
    for (const auto& [written, value] : WritesOf(drive)) {
        if (written == reg)
            values.push_back(value);
    }
    return values;
}

// Register numbers of the writes the drive accepted, in order.
inline std::vector<std::uint16_t> WrittenRegisters(const sim::DriveSimulator& drive)
{
    std::vector<std::uint16_t> regs;
    for (const auto& write : WritesOf(drive))
        regs.push_back(write.first);
    return regs;
}
