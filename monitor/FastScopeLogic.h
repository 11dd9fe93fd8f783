// What the fast scope shows, without widgets: the traces of up to four
// registers in milliseconds on the scope's clock, rolling by or held around
// a trigger. A point whose value is NaN is a gap (a lost answer): the trace
// breaks there.
#pragma once

#include "comm/FastSampling.h"
#include "params/LiveRecording.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct ScopePoint {
    double timeMs;
    double value;  // NaN: a gap
};
using ScopeTrace = std::vector<ScopePoint>;

enum class ScopeMode { Roll, Trigger };
enum class TriggerEdge { Rising, Falling, Either };
enum class TriggerSweep { Single, Normal };
enum class ScopeState { Rolling, Filling, Armed, Held };

struct TriggerSettings {
    std::size_t channel = 0;
    double level = 0.0;
    TriggerEdge edge = TriggerEdge::Rising;
    int preTriggerPercent = 20;  // 0 to 90
    TriggerSweep sweep = TriggerSweep::Single;
};

// True when the step from `before` to `after` crosses `level` on `edge`;
// a gap on either side crosses nothing.
bool CrossesLevel(double before, double after, double level, TriggerEdge edge);

class TScopeTraces {
public:
    // `channels` traces; `windowMs` the time shown.
    TScopeTraces(std::size_t channels, double windowMs);

    void Roll();
    void Trigger(const TriggerSettings& settings);

    // A point of `channel` at `timeMs` (never earlier than the channel's last one).
    void Add(std::size_t channel, double timeMs, double value);

    ScopeState State() const { return state; }
    ScopeMode Mode() const { return mode; }
    double WindowMs() const { return windowMs; }
    std::size_t Channels() const { return live.size(); }
    // The traces as shown, times from the window's start (0 to WindowMs):
    // rolling, the last WindowMs up to the newest point; triggered, the
    // capture held (empty until the first trigger).
    std::vector<ScopeTrace> Shown() const;
    // Where the trigger sits in a held capture, from the window's start; negative when none.
    double TriggerAtMs() const;
    std::int64_t Captures() const { return captures; }

private:
    double PreTriggerMs() const { return windowMs * trigger.preTriggerPercent / 100.0; }
    void Rearm();
    void LookForTrigger(double timeMs, double value);
    void Hold();
    void DropBefore(double timeMs);

    std::vector<std::deque<ScopePoint>> live;
    std::vector<ScopeTrace> held;
    double windowMs;
    ScopeMode mode = ScopeMode::Roll;
    ScopeState state = ScopeState::Rolling;
    TriggerSettings trigger;
    double lastSourceValue;
    double triggerMs = -1.0;
    double heldTriggerMs = -1.0;
    double newestMs = 0.0;
    std::int64_t captures = 0;
};

// Turns the communication thread's samples into trace points: each channel
// is a register read by one of the sampling's runs, its words decoded by the
// register's type and scale.
class TSampleDecoder {
public:
    TSampleDecoder(std::vector<std::uint32_t> registers, const std::vector<SampleRun>& runs);
    ~TSampleDecoder();

    // Adds every channel of each sample to `traces`, times in ms since `start`.
    // Returns the answered samples' count.
    std::int64_t Feed(const std::vector<FastSample>& samples, FastSample::Clock::time_point start,
                      TScopeTraces& traces);

private:
    struct Channel {
        std::uint32_t reg;
        std::size_t run;
        std::size_t offset;  // of the register's first word in the run's answer
    };
    std::vector<Channel> channels;
    std::vector<SampleRun> runs;
    std::unique_ptr<class TRegisterImage> scratch;  // the register map's conversions
};

// The traces in the recorder's CSV format: one row per time, a column per
// register, an empty field where a register has no value at that time.
QByteArray ScopeTracesCsv(const RecordingMetadata& metadata, const std::vector<std::uint32_t>& registers,
                          const std::vector<ScopeTrace>& traces);
