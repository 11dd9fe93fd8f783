#include "sim/DriveModel.h"
#include "sim/RequestAnswer.h"
#include "sim/RtuFrame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

void CheckAnswer(sim::DriveModel& model, const std::uint8_t* data, std::size_t size,
                 sim::DriveModel::Clock::time_point now)
{
    std::vector<sim::WriteRecord> writes;
    std::string error;
    const std::vector<std::uint8_t> reply = sim::AnswerRequest(model, data, size, now, false, writes, &error);

    // Every answer is a whole frame for slave 1 with a good checksum, either
    // the request's own function or its exception with a known code.
    FUZZ_CHECK(reply.size() >= 5);
    FUZZ_CHECK(sim::rtu::CrcMatches(reply));
    FUZZ_CHECK(reply[0] == 1);
    const std::uint8_t function = size >= 2 ? data[1] : 0;
    if (reply[1] & 0x80) {
        FUZZ_CHECK(reply.size() == 5);
        FUZZ_CHECK(reply[1] == (function | 0x80));
        FUZZ_CHECK(reply[2] >= 1 && reply[2] <= 4);
        FUZZ_CHECK(writes.empty());
        return;
    }
    FUZZ_CHECK(reply[1] == function);
    if (function == sim::rtu::FnReadHolding || function == sim::rtu::FnReadInput) {
        const int count = data[4] << 8 | data[5];
        FUZZ_CHECK(reply[2] == 2 * count);
        FUZZ_CHECK(reply.size() == 5u + 2u * static_cast<unsigned>(count));
        FUZZ_CHECK(writes.empty());
    } else {
        // A write is echoed (address and value or count) and logged once.
        FUZZ_CHECK(reply.size() == 8);
        FUZZ_CHECK(writes.size() == 1);
        FUZZ_CHECK(reply[2] == data[2] && reply[3] == data[3] && reply[4] == data[4] && reply[5] == data[5]);
    }
}

}  // namespace

// The input is a sequence of requests, each a length byte and that many bytes,
// answered by one fresh drive 10 ms apart, so a stored input replays alike.
void FuzzRtuRequest(const std::uint8_t* data, std::size_t size)
{
    const auto start = sim::DriveModel::Clock::time_point{} + std::chrono::hours(1);
    sim::DriveModel model(4660, start);
    std::size_t at = 0;
    for (int i = 1; at < size; ++i) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        CheckAnswer(model, data + at + 1, length, start + std::chrono::milliseconds(10 * i));
        at += 1 + length;
    }
}
