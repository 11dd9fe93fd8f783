// Sampling a few registers of the drive far faster than the Monitor poll:
// the communication thread reads them back to back between the queued
// reads, each answer stamped with the moment it arrived (monotonic clock),
// and the GUI thread takes what arrived in batches. A lost answer is kept as
// a gap, never filled in.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class TRegisterImage;

// One request of a sampling: `Count` words from register `Start`.
struct SampleRun {
    std::uint32_t Start = 0;
    std::uint8_t Count = 0;
    bool operator==(const SampleRun&) const = default;
};

// Registers sampled at most, and the words one request of them can span
// (four 32-bit registers side by side).
inline constexpr std::size_t MaxSampledRegisters = 4;
inline constexpr std::size_t MaxSampleWords = 2 * MaxSampledRegisters;

// The requests that read `registers` (a 32-bit register with its upper
// word): registers whose words stand next to each other or overlap share
// one request. In register order; duplicates are read once.
std::vector<SampleRun> PlanSampleRuns(std::vector<std::uint32_t> registers, const TRegisterImage& image);

struct FastSample {
    using Clock = std::chrono::steady_clock;
    Clock::time_point Arrived;  // when the answer came in, or when it was given up
    std::uint8_t Run = 0;       // index into the stream's runs
    bool Answered = false;      // false: a gap, the words mean nothing
    std::array<std::uint16_t, MaxSampleWords> Words{};
};

// Why a sampling ended.
enum class SamplingEnd { Running, Stopped, LinkEnded };

// The hand-over between the communication thread (Append, End) and the
// GUI thread (TakeInto, Ended). Shared by both; either may go first.
class TFastSampleStream {
public:
    explicit TFastSampleStream(std::vector<SampleRun> runs) : runs(std::move(runs)) {}

    const std::vector<SampleRun>& Runs() const { return runs; }

    void Append(const FastSample& sample);
    // Moves what arrived since the last call to the end of `samples`.
    void TakeInto(std::vector<FastSample>& samples);
    // The first end counts; later ones change nothing.
    void End(SamplingEnd why);
    SamplingEnd Ended() const;

private:
    const std::vector<SampleRun> runs;
    mutable std::mutex mutex;
    std::vector<FastSample> arrived;
    SamplingEnd end = SamplingEnd::Running;
};

// When the queued reads (the Monitor poll, a window's group reads) get the
// link while a sampling runs: once every period, on average.
class TQueuedReadCadence {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Period{100};

    bool Due(Clock::time_point now) const { return now >= next; }
    // A turn of queued reads began at `now`; a turn that came late shortens
    // the next wait, but never to a burst of turns.
    void Served(Clock::time_point now) { next = std::max(next + Period, now + Period / 2); }

private:
    Clock::time_point next{};
};
