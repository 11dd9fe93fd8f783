// The simulator's MODBUS-RTU checksum against published frames. The tool's
// own checksum (the link's marker answer) is checked against the simulator's
// by every test in which the link gets back in step after a failure.
#include "sim/RtuFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct KnownFrame {
    std::vector<std::uint8_t> body;  // without the checksum
    std::uint8_t crcLow;             // sent first
    std::uint8_t crcHigh;
};

const KnownFrame KnownFrames[] = {
    {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},  // read 10 registers from 0 of slave 1
    {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},  // read 3 registers from 107 of slave 17
};

}  // namespace

TEST(RtuFrame, ChecksumOfPublishedFramesIsSentLowByteFirst)
{
    for (const KnownFrame& known : KnownFrames) {
        std::vector<std::uint8_t> frame = known.body;
        EXPECT_EQ(sim::rtu::Crc16(frame.data(), frame.size()), known.crcHigh << 8 | known.crcLow);
        sim::rtu::AppendCrc(frame);
        ASSERT_EQ(frame.size(), known.body.size() + 2);
        EXPECT_EQ(frame[frame.size() - 2], known.crcLow);
        EXPECT_EQ(frame[frame.size() - 1], known.crcHigh);
        EXPECT_TRUE(sim::rtu::CrcMatches(frame));
    }
}

TEST(RtuFrame, AnyChangedBitOrSwappedChecksumFailsTheCheck)
{
    std::vector<std::uint8_t> frame = KnownFrames[0].body;
    sim::rtu::AppendCrc(frame);
    for (std::size_t byte = 0; byte < frame.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> damaged = frame;
            damaged[byte] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_FALSE(sim::rtu::CrcMatches(damaged)) << "byte " << byte << " bit " << bit;
        }
    }
    std::swap(frame[frame.size() - 2], frame[frame.size() - 1]);
    EXPECT_FALSE(sim::rtu::CrcMatches(frame));
    EXPECT_FALSE(sim::rtu::CrcMatches({0x01, 0x03}));
}
