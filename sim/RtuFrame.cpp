/*
 * Computes the MODBUS CRC-16 and builds the read, write and exception replies, each finished by
 * AppendCrc so callers always get whole frames. Words inside a frame go high byte first, and the
 * CRC goes low byte first.
 */
#include "sim/RtuFrame.h"

namespace sim::rtu {

// Kept apart from the tool's own CRC on purpose: the simulator checks the
// tool's framing, and a fault the two shared would pass unnoticed.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size)
{
    // Reflected bitwise form: each byte is XORed into the low end, then shifted out one bit at a
    // time, XORing the polynomial whenever a 1 falls off.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Must run after every other byte is in place; anything pushed afterwards falls outside the CRC.
void AppendCrc(std::vector<std::uint8_t>& frame)
{
    const std::uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool CrcMatches(const std::vector<std::uint8_t>& frame)
{
    // A frame needs at least one byte before its two CRC bytes; shorter frames never match.
    if (frame.size() < 3)
        return false;
    const std::uint16_t crc = Crc16(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

static void PutWord(std::vector<std::uint8_t>& frame, std::uint16_t word)
{
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

std::vector<std::uint8_t> ReadReply(std::uint8_t slave, std::uint8_t function, const std::vector<std::uint16_t>& words)
{
    // The byte count is twice the word count, truncated to 8 bits: 125 words give 250.
    std::vector<std::uint8_t> frame{slave, function, static_cast<std::uint8_t>(words.size() * 2)};
    for (std::uint16_t w : words)
        PutWord(frame, w);
    AppendCrc(frame);
    return frame;
}

std::vector<std::uint8_t> WriteReply(std::uint8_t slave, std::uint8_t function, std::uint16_t address,
                                     std::uint16_t word)
{
    std::vector<std::uint8_t> frame{slave, function};
    PutWord(frame, address);
    PutWord(frame, word);
    AppendCrc(frame);
    return frame;
}

std::vector<std::uint8_t> ExceptionReply(std::uint8_t slave, std::uint8_t function, std::uint8_t code)
{
    // Setting bit 7 of the function marks an exception, so function 3 becomes 0x83.
    std::vector<std::uint8_t> frame{slave, static_cast<std::uint8_t>(function | 0x80), code};
    AppendCrc(frame);
    return frame;
}

}  // namespace sim::rtu
