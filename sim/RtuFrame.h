// MODBUS-RTU framing the simulator needs to build its own replies: the CRC-16
// (polynomial 0xA001, initial value 0xFFFF, sent low byte first) and the reply
// frames of the functions the drive answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim::rtu {

constexpr std::uint8_t FnReadHolding = 3;
constexpr std::uint8_t FnReadInput = 4;
constexpr std::uint8_t FnWriteSingle = 6;
constexpr std::uint8_t FnWriteMultiple = 16;

constexpr std::uint8_t ExIllegalFunction = 1;
constexpr std::uint8_t ExIllegalAddress = 2;
constexpr std::uint8_t ExIllegalValue = 3;
constexpr std::uint8_t ExDeviceFailure = 4;

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size);

// Appends the CRC of everything in `frame` (low byte first).
void AppendCrc(std::vector<std::uint8_t>& frame);

// True when the last two bytes are the CRC of the bytes before them.
bool CrcMatches(const std::vector<std::uint8_t>& frame);

// Complete frames, CRC included.
std::vector<std::uint8_t> ReadReply(std::uint8_t slave, std::uint8_t function, const std::vector<std::uint16_t>& words);
// Answer to a write: the address, then the value written (function 6) or the
// number of registers written (function 16).
std::vector<std::uint8_t> WriteReply(std::uint8_t slave, std::uint8_t function, std::uint16_t address,
                                     std::uint16_t word);
std::vector<std::uint8_t> ExceptionReply(std::uint8_t slave, std::uint8_t function, std::uint8_t code);

}  // namespace sim::rtu
