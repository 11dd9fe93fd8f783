// The fast scope's rules apart from its window: level crossings, a capture
// that holds the trigger at the pre-trigger position, rolling, gaps, the
// decoding of sampled words, and the data file.
#include "comm/RegisterImage.h"
#include "monitor/FastScopeLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// NaN marks a missing sample: a gap in a trace and an empty field in the data file.
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

TEST(FastScopeLogic, CrossesTheLevelOnlyOnItsEdge)
{
    struct Case {
        double before, after;
        TriggerEdge edge;
        bool crosses;
    };
    // With level 5, a rising crossing needs the earlier point below the level and the later one at
    // or above it. So 0→5 crosses, while 5→10 does not. A NaN at either end never crosses.
    const Case cases[] = {
        {0, 10, TriggerEdge::Rising, true},    {0, 5, TriggerEdge::Rising, true},  // reaching the level counts
        {5, 10, TriggerEdge::Rising, false},   {10, 0, TriggerEdge::Rising, false},
        {10, 0, TriggerEdge::Falling, true},   {0, 10, TriggerEdge::Falling, false},
        {10, 0, TriggerEdge::Either, true},    {0, 10, TriggerEdge::Either, true},
        {Gap, 10, TriggerEdge::Either, false}, {0, Gap, TriggerEdge::Either, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrossesLevel(c.before, c.after, 5.0, c.edge), c.crosses)
            << c.before << " -> " << c.after << " edge " << static_cast<int>(c.edge);
}

// Channel 0 steps from 0 to 100 at `stepMs`, channel 1 follows it 1 ms
// later; a point every 2.5 ms up to `untilMs`.
void FeedStep(TScopeTraces& traces, double stepMs, double untilMs, double startMs = 0.0)
{
    // Channel 1's times are 1 ms later and its values are ±1. For example, with stepMs 400 channel
    // 0 first reads 100 at t = 400 and channel 1 first reads 1 at t = 401.
    for (double t = startMs; t <= untilMs; t += 2.5) {
        traces.Add(0, t, t >= stepMs ? 100.0 : 0.0);
        traces.Add(1, t + 1.0, t >= stepMs ? 1.0 : -1.0);
    }
}

// Returns the time of the first point at or above the level, or −1 if there is none.
double FirstTimeAtOrAbove(const ScopeTrace& trace, double level)
{
    for (const ScopePoint& p : trace) {
        if (p.value >= level)
            return p.timeMs;
    }
    return -1.0;
}

TEST(FastScopeLogic, ACaptureHoldsTheEdgeAtThePreTriggerPosition)
{
    // The pre-trigger position is a percentage of the 200 ms window, so 25 puts the edge at 50 ms,
    // that is 2·pre. Shown times count from the start of the capture, so the edge at 400 ms
    // appears at 2·pre and channel 1's edge 1 ms after it.
    for (int pre : {0, 25, 90}) {
        TScopeTraces traces(2, 200.0);
        traces.Trigger({0, 50.0, TriggerEdge::Rising, pre, TriggerSweep::Single});
        FeedStep(traces, 400.0, 1000.0);
        ASSERT_EQ(traces.State(), ScopeState::Held) << pre;
        EXPECT_EQ(traces.Captures(), 1);
        const std::vector<ScopeTrace> shown = traces.Shown();
        EXPECT_DOUBLE_EQ(FirstTimeAtOrAbove(shown[0], 50.0), 2.0 * pre) << pre;
        EXPECT_DOUBLE_EQ(traces.TriggerAtMs(), 2.0 * pre);
        // The whole window is there, and the other register with it.
        EXPECT_LE(shown[0].front().timeMs, 2.5);
        EXPECT_GE(shown[0].back().timeMs, 197.5);
        EXPECT_NEAR(FirstTimeAtOrAbove(shown[1], 0.5), 2.0 * pre + 1.0, 1e-9) << pre;
    }
}

TEST(FastScopeLogic, TriggersOnlyOnceThePreTriggerPartIsThere)
{
    // A pre-trigger of 50% needs 100 ms of history before the edge. The step at 50 ms has only 50
    // ms behind it, and the level never crosses again, so the scope stays armed and shows nothing.
    TScopeTraces traces(2, 200.0);
    traces.Trigger({0, 50.0, TriggerEdge::Rising, 50, TriggerSweep::Single});
    FeedStep(traces, 50.0, 400.0);  // the step comes before 100 ms of history
    EXPECT_EQ(traces.State(), ScopeState::Armed);
    EXPECT_EQ(traces.Captures(), 0);
    EXPECT_TRUE(traces.Shown()[0].empty());
}

TEST(FastScopeLogic, NormalSweepCapturesEveryEdgeAndSingleOnlyTheFirst)
{
    // A 100 ms window with a 10% pre-trigger needs 10 ms of history, which every edge from 200 ms
    // on has. Single holds after the first capture, while Normal re-arms and captures each edge
    // below 2000 ms.
    for (TriggerSweep sweep : {TriggerSweep::Single, TriggerSweep::Normal}) {
        TScopeTraces traces(1, 100.0);
        traces.Trigger({0, 50.0, TriggerEdge::Either, 10, TriggerSweep(sweep)});
        // A square wave with a period of 400 ms: an edge every 200 ms.
        for (double t = 0; t < 2000.0; t += 2.5)
            traces.Add(0, t, std::fmod(t, 400.0) >= 200.0 ? 100.0 : 0.0);
        if (sweep == TriggerSweep::Single) {
            EXPECT_EQ(traces.Captures(), 1);
            EXPECT_EQ(traces.State(), ScopeState::Held);
        } else {
            EXPECT_EQ(traces.Captures(), 9);  // edges at 200, 400, ... 1800 ms
            EXPECT_EQ(traces.State(), ScopeState::Armed);
        }
    }
}

TEST(FastScopeLogic, AGapBreaksTheTraceAndIsNoEdge)
{
    TScopeTraces traces(1, 100.0);
    traces.Trigger({0, 50.0, TriggerEdge::Rising, 10, TriggerSweep::Single});
    for (double t = 0; t < 50.0; t += 2.5)
        traces.Add(0, t, 0.0);
    // The gap sits between the 0 and 100 samples, so no pair of points is compared across it and
    // no rising edge is seen.
    traces.Add(0, 50.0, Gap);
    for (double t = 52.5; t < 300.0; t += 2.5)
        traces.Add(0, t, 100.0);
    EXPECT_EQ(traces.Captures(), 0);

    // Without a trigger the traces roll, and the gap point is kept in place.
    TScopeTraces roll(1, 100.0);
    roll.Add(0, 0.0, 1.0);
    roll.Add(0, 2.5, Gap);
    roll.Add(0, 5.0, 3.0);
    const ScopeTrace shown = roll.Shown()[0];
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(std::isnan(shown[1].value));  // kept as a gap, not filled in
}

TEST(FastScopeLogic, RollingShowsTheLastWindowUpToTheNewestPoint)
{
    // The window is 100 ms with points every 10 ms up to 1000 ms. Rolling shows the last 11
    // points, re-timed to run from 0 to 100 ms, with the newest value 1000 at the end.
    TScopeTraces traces(1, 100.0);
    for (double t = 0; t <= 1000.0; t += 10.0)
        traces.Add(0, t, t);
    const ScopeTrace shown = traces.Shown()[0];
    ASSERT_FALSE(shown.empty());
    EXPECT_DOUBLE_EQ(shown.back().timeMs, 100.0);
    EXPECT_DOUBLE_EQ(shown.back().value, 1000.0);
    EXPECT_DOUBLE_EQ(shown.front().timeMs, 0.0);
    EXPECT_EQ(shown.size(), 11u);
}

TEST(FastScopeLogic, DecodesEachRegisterFromItsRunsWordsAndKeepsGaps)
{
    // 1013 is a signed 32-bit position, 1015 a velocity of 0.25 rpm a unit;
    // both in one request.
    TRegisterImage image;
    image.InitRegisterImage();
    const std::vector<std::uint32_t> registers{1015, 1013};
    // Registers 1013 (two words) and 1015 are adjacent, so they are read as a single run. The
    // words are in run order, 1013 then 1015, while the traces follow the order in `registers`.
    const std::vector<SampleRun> runs = PlanSampleRuns(registers, image);
    ASSERT_EQ(runs.size(), 1u);
    TSampleDecoder decoder(registers, runs);
    const auto start = FastSample::Clock::now();
    FastSample answered;
    answered.Arrived = start + std::chrono::microseconds(2500);
    answered.Answered = true;
    // The low word comes first: 0xFFFE low and 0xFFFF high give 0xFFFFFFFE, which is −2. The other
    // order would give 0xFFFEFFFF, which is −65537.
    answered.Words = {0xFFFE, 0xFFFF, 400};  // -2, then 400 * 0.25
    FastSample lost;
    // Answered stays false, so this sample puts a NaN into both traces, 2.5 ms after the first
    // point.
    lost.Arrived = start + std::chrono::microseconds(5000);
    TScopeTraces traces(2, 1000.0);
    // Feed returns 1 for this pair of samples, one answered and one lost.
    EXPECT_EQ(decoder.Feed({answered, lost}, start, traces), 1);
    const std::vector<ScopeTrace> shown = traces.Shown();
    ASSERT_EQ(shown[0].size(), 2u);
    EXPECT_DOUBLE_EQ(shown[0][0].value, 100.0);
    EXPECT_DOUBLE_EQ(shown[1][0].value, -2.0);
    EXPECT_DOUBLE_EQ(shown[0][1].timeMs - shown[0][0].timeMs, 2.5);
    EXPECT_TRUE(std::isnan(shown[0][1].value));
    EXPECT_TRUE(std::isnan(shown[1][1].value));
}

TEST(FastScopeLogic, DataFileHasARowPerTimeAndEmptyFieldsForGaps)
{
    RecordingMetadata metadata;
    metadata.toolVersion = QStringLiteral("1.0.0");
    const std::vector<ScopeTrace> traces{{{0.0, 1.5}, {2.6, Gap}}, {{1.2, -3.0}}};
    const QByteArray csv = ScopeTracesCsv(metadata, {1015, 1030}, traces);
    const QList<QByteArray> lines = csv.split('\n');
    // Metadata lines come before the header, so the header is found by searching for it.
    const qsizetype header = lines.indexOf(QByteArray("time_s,Encoder Velocity [rpm],") + RecordingColumnName(1030).toUtf8());
    ASSERT_GE(header, 0) << csv.constData();
    // Each distinct time gets its own row, sorted, in seconds to three decimals: 1.2 ms gives
    // 0.001 and 2.6 ms gives 0.003. A register with no point at that time, or a NaN, leaves its
    // field empty, and −3.0 is printed as "-3".
    EXPECT_EQ(lines[header + 1], "0.000,1.5,");
    EXPECT_EQ(lines[header + 2], "0.001,,-3");
    EXPECT_EQ(lines[header + 3], "0.003,,");
}

}  // namespace
