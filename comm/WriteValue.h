// How a window writes one register: the value goes into the register's
// WriteBuffer entry, in the field its data type uses, and WriteRegister sends
// it (the communication thread scales and rounds it into raw words).
#pragma once

#include <cstdint>

class TThModComm;

// `value` in engineering units: whole numbers for integer registers (a
// negative number written to an unsigned register keeps its 32 bits), any
// number for real ones. True when the drive accepted the write.
bool WriteValue(TThModComm& comm, std::uint16_t reg, double value);

// The same for a value the register can hold; when the drive or the link
// did not take it, the user is told with WriteRegister's own message
// ("Failed write parameter: %d"). True when the drive accepted the write.
bool WriteValueOrTell(TThModComm& comm, std::uint16_t reg, double value);
