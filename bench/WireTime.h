// Time a MODBUS-RTU transaction takes on the wire at 115200 baud, 8E1 (11
// bits a character), with the 3.5-character silence before the request and
// before the reply: the floor every benchmark compares the tool with.
#pragma once

namespace Wire {

inline constexpr double CharacterMs = 11.0 / 115200.0 * 1000.0;
inline constexpr double GapCharacters = 7.0;

// Function 3: an 8-byte request, 5 bytes and 2 a register back.
constexpr double ReadMs(int registers)
{
    return (8.0 + 5.0 + 2.0 * registers + GapCharacters) * CharacterMs;
}

// Function 6: 8 bytes each way.
inline constexpr double SingleWriteMs = (8.0 + 8.0 + GapCharacters) * CharacterMs;

// Function 16: 9 bytes and 2 a word, 8 back.
constexpr double MultipleWriteMs(int words)
{
    return (9.0 + 2.0 * words + 8.0 + GapCharacters) * CharacterMs;
}

// The Monitor poll reads 47 registers (its 46 and the one word more the
// master always asks for).
inline constexpr double MonitorReadMs = ReadMs(47);
inline constexpr double MonitorPollsPerSecond = 1000.0 / MonitorReadMs;

}  // namespace Wire
