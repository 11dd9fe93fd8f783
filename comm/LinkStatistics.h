// Counters of the serial link, kept by the master layer from each call's outcome.
#pragma once

#include <cstdint>

struct LinkStatistics {
    std::uint32_t PacketsSent = 0;
    std::uint32_t PacketsReceived = 0;
    std::uint32_t Timeouts = 0;
    std::uint32_t ChecksumErrors = 0;
    std::uint32_t BytesSent = 0;
    std::uint32_t BytesReceived = 0;
    std::uint32_t Reserved = 0;
};
