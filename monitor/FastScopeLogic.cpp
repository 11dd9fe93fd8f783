/*
 * Holds scope traces per channel and decides what is shown. In roll mode, Add keeps only the last
 * window of points. In trigger mode, Add watches the trigger channel for a level crossing once
 * enough pre-trigger history exists, then copies the window around the trigger into held traces
 * once it has filled. TSampleDecoder maps each register to its words in a sampling run, decodes
 * each sample through a scratch register image and feeds the values to the traces, with a NaN gap
 * for each lost or undecodable answer. ScopeTracesCsv merges the traces into time-ordered rows.
 */
#include "monitor/FastScopeLogic.h"

#include "comm/RegisterImage.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Every comparison with NaN is false, so a gap can never satisfy a level test.
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

}  // namespace

bool CrossesLevel(double before, double after, double level, TriggerEdge edge)
{
    if (std::isnan(before) || std::isnan(after))
        return false;
    // The step must leave the strict side of the level: with level 5, a step from 4 to 5 rises,
    // but a step from 5 to 6 does not.
    const bool rising = before < level && after >= level;
    const bool falling = before > level && after <= level;
    switch (edge) {
    case TriggerEdge::Rising:
        return rising;
    case TriggerEdge::Falling:
        return falling;
    case TriggerEdge::Either:
        return rising || falling;
    }
    return false;
}

// lastSourceValue starts as a gap, so the first sample of the trigger channel can never trigger.
TScopeTraces::TScopeTraces(std::size_t channels, double windowMs)
    : live(channels), held(channels), windowMs(windowMs), lastSourceValue(Gap)
{}

void TScopeTraces::Roll()
{
    mode = ScopeMode::Roll;
    state = ScopeState::Rolling;
}

void TScopeTraces::Trigger(const TriggerSettings& settings)
{
    mode = ScopeMode::Trigger;
    trigger = settings;
    // At most 90 % pre-trigger, so at least a tenth of each capture lies after the trigger.
    trigger.preTriggerPercent = std::clamp(trigger.preTriggerPercent, 0, 90);
    Rearm();
}

void TScopeTraces::Rearm()
{
    state = ScopeState::Filling;
    // A negative triggerMs means no trigger is pending.
    triggerMs = -1.0;
}

void TScopeTraces::Add(std::size_t channel, double timeMs, double value)
{
    if (channel >= live.size())
        return;
    live[channel].push_back({timeMs, value});
    newestMs = std::max(newestMs, timeMs);
    if (mode == ScopeMode::Roll) {
        DropBefore(newestMs - windowMs);
        return;
    }
    // Crossings are looked for only on the trigger channel and only while no trigger is pending,
    // so a capture in progress is not restarted.
    if (channel == trigger.channel && (state == ScopeState::Filling || state == ScopeState::Armed) && triggerMs < 0)
        LookForTrigger(timeMs, value);
    // For example, with a 100 ms window, 20 % pre-trigger and a trigger at 500 ms, the capture
    // covers 480 to 580 ms and is held once a point at 580 ms or later arrives.
    if (triggerMs >= 0 && newestMs >= triggerMs - PreTriggerMs() + windowMs)
        Hold();
    // While a capture is pending, everything from its start is kept; otherwise one window of
    // history stays, to serve as pre-trigger material.
    DropBefore(triggerMs >= 0 ? triggerMs - PreTriggerMs() : newestMs - windowMs);
}

void TScopeTraces::LookForTrigger(double timeMs, double value)
{
    // Armed once the pre-trigger part of a capture is there to show.
    const std::deque<ScopePoint>& source = live[trigger.channel];
    // The deque is not empty here because Add has just appended to it. The scope arms once its
    // oldest point is at least the pre-trigger time old.
    if (state == ScopeState::Filling && source.front().timeMs <= timeMs - PreTriggerMs())
        state = ScopeState::Armed;
    if (state == ScopeState::Armed && CrossesLevel(lastSourceValue, value, trigger.level, trigger.edge))
        triggerMs = timeMs;
    // Updated in the Filling state too, so the first test after arming compares two consecutive
    // samples.
    lastSourceValue = value;
}

void TScopeTraces::Hold()
{
    const double start = triggerMs - PreTriggerMs();
    // Held times start at 0 for the capture's start, so the trigger sits at PreTriggerMs.
    const double end = start + windowMs;
    for (std::size_t c = 0; c < live.size(); ++c) {
        held[c].clear();
        for (const ScopePoint& p : live[c]) {
            if (p.timeMs >= start && p.timeMs <= end)
                held[c].push_back({p.timeMs - start, p.value});
        }
    }
    heldTriggerMs = PreTriggerMs();
    ++captures;
    triggerMs = -1.0;
    if (trigger.sweep == TriggerSweep::Single)
        state = ScopeState::Held;
    else
        state = ScopeState::Armed;  // the capture's own points are the next one's pre-trigger history
}

void TScopeTraces::DropBefore(double timeMs)
{
    for (std::deque<ScopePoint>& points : live) {
        // The last point before the window stays: a line enters the window from it.
        while (points.size() > 1 && points[1].timeMs < timeMs)
            points.pop_front();
    }
}

std::vector<ScopeTrace> TScopeTraces::Shown() const
{
    if (mode == ScopeMode::Trigger)
        return held;
    // The point kept before the window is left out here by the start test.
    const double start = newestMs - windowMs;
    std::vector<ScopeTrace> shown(live.size());
    for (std::size_t c = 0; c < live.size(); ++c) {
        for (const ScopePoint& p : live[c]) {
            if (p.timeMs >= start)
                shown[c].push_back({p.timeMs - start, p.value});
        }
    }
    return shown;
}

double TScopeTraces::TriggerAtMs() const
{
    return mode == ScopeMode::Trigger && captures > 0 ? heldTriggerMs : -1.0;
}

TSampleDecoder::TSampleDecoder(std::vector<std::uint32_t> registers, const std::vector<SampleRun>& runs)
    : runs(runs), scratch(std::make_unique<TRegisterImage>())
{
    scratch->InitRegisterImage();
    // Channel indexes follow this loop's order. A register found in no run takes no index, and one
    // found in several runs gets a channel for each run.
    for (std::uint32_t reg : registers) {
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (reg >= runs[r].Start && reg < runs[r].Start + runs[r].Count)
                channels.push_back({reg, r, reg - runs[r].Start});
        }
    }
}

TSampleDecoder::~TSampleDecoder() = default;

std::int64_t TSampleDecoder::Feed(const std::vector<FastSample>& samples, FastSample::Clock::time_point start,
                                  TScopeTraces& traces)
{
    std::int64_t answered = 0;
    for (const FastSample& sample : samples) {
        const double timeMs = std::chrono::duration<double, std::milli>(sample.Arrived - start).count();
        answered += sample.Answered ? 1 : 0;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const Channel& channel = channels[c];
            if (channel.run != sample.Run)
                continue;
            double value = Gap;
            if (sample.Answered) {
                // A 32-bit register takes two consecutive words of the answer, and any other
                // register takes one.
                const int words = scratch->RegisterImage[channel.reg].Is32Bit == 1 ? 2 : 1;
                for (int w = 0; w < words; ++w)
                    scratch->RawRegisters[channel.reg + w] = sample.Words[channel.offset + w];
                // A failed decode or read gives a gap rather than a stale value.
                if (!scratch->DecodeRegister(channel.reg) || !scratch->GetValue(channel.reg, value))
                    value = Gap;
            }
            // An unanswered sample still adds a gap point, so the trace breaks where the answer
            // was lost.
            traces.Add(c, timeMs, value);
        }
    }
    return answered;
}

QByteArray ScopeTracesCsv(const RecordingMetadata& metadata, const std::vector<std::uint32_t>& registers,
                          const std::vector<ScopeTrace>& traces)
{
    QStringList columns;
    for (std::uint32_t reg : registers)
        columns << RecordingColumnName(reg);
    // Registers read by one request share their times exactly, and so a row.
    std::map<double, QStringList> rows;
    for (std::size_t c = 0; c < traces.size() && c < registers.size(); ++c) {
        for (const ScopePoint& p : traces[c]) {
            // The map orders rows by time, and points from different channels with exactly the
            // same time land in one row.
            QStringList& row = rows[p.timeMs];
            if (row.isEmpty())
                row = QStringList(static_cast<qsizetype>(registers.size()), QString());
            row[static_cast<qsizetype>(c)] = std::isnan(p.value) ? QString() : QString::number(p.value, 'g', 10);
        }
    }
    QByteArray data = RecordingMetadataLines(metadata) + RecordingHeaderRow(columns);
    for (const auto& [timeMs, values] : rows)
        data += RecordingDataRow(std::llround(timeMs), values);
    return data;
}
