// Fast sampling on the communication thread: which requests read the chosen
// registers, samples that come at the wire's pace with the Monitor poll
// still going through every 100 ms, a write that goes before the next
// sample, an upload that pauses the samples, a lost answer kept as a gap,
// and a lost link that ends the sampling.
#include "comm/BatchSlices.h"
#include "comm/FastSampling.h"
#include "tests/comm/CommThreadTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct PlanCase {
    const char* name;
    std::vector<std::uint32_t> registers;
    std::vector<SampleRun> runs;
};

TEST(SampleRunPlan, JoinsRegistersWhoseWordsStandTogether)
{
    // 1011 and 1013 are 32-bit, 1015 and 1016 16-bit.
    const PlanCase cases[] = {
        {"one 16-bit register", {1015}, {{1015, 1}}},
        {"two adjacent, in any order", {1016, 1015}, {{1015, 2}}},
        {"a 32-bit register takes its upper word", {1011}, {{1011, 2}}},
        {"32-bit neighbours", {1013, 1011}, {{1011, 4}}},
        {"a 16-bit register right after a 32-bit one", {1013, 1015}, {{1013, 3}}},
        {"apart", {1015, 1030}, {{1015, 1}, {1030, 1}}},
        {"a duplicate is read once", {1015, 1015, 1016}, {{1015, 2}}},
        {"four registers", {1011, 1013, 1015, 1030}, {{1011, 5}, {1030, 1}}},
    };
    TRegisterImage image;
    image.InitRegisterImage();
    for (const PlanCase& c : cases)
        EXPECT_EQ(PlanSampleRuns(c.registers, image), c.runs) << c.name;
}

class FastSamplingTest : public CommThreadTest {
protected:
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }

    // Connected, the Monitor poll running, and register 1015 sampled.
    void StartSampling()
    {
        ASSERT_TRUE(StartConnected());
        ASSERT_TRUE(poller.Start(*comm));
        stream = std::make_shared<TFastSampleStream>(std::vector<SampleRun>{{SampledRegister, 1}});
        ASSERT_TRUE(comm->StartSampling(stream));
    }

    bool WaitForSamples(std::size_t count, int timeoutMs = 15000)
    {
        return WaitUntil(
            [&] {
                stream->TakeInto(samples);
                return samples.size() >= count;
            },
            timeoutMs);
    }

    // Stops, and waits until the thread is past any sample read in flight.
    void StopAndDrain()
    {
        comm->StopSampling();
        const int polls = poller.polls;
        ASSERT_TRUE(WaitUntil([&] { return poller.polls >= polls + 2; }));
        stream->TakeInto(samples);
    }

    std::size_t SampleRequests()
    {
        const std::vector<sim::RequestRecord> requests = Drive().Requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& r) {
            return r.function == 3 && r.reg == SampledRegister;
        }));
    }

    static constexpr std::uint16_t SampledRegister = 1015;
    std::shared_ptr<TFastSampleStream> stream;
    std::vector<FastSample> samples;
};

template <typename T>
T Median(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

TEST_F(FastSamplingTest, SamplesAtTheWiresPaceWhileTheMonitorPollGoesThroughEveryTenthOfASecond)
{
    StartSampling();
    ASSERT_TRUE(WaitForSamples(300));
    StopAndDrain();

    // Every sample is an answer the drive gave, stamped in order.
    EXPECT_EQ(SampleRequests(), samples.size());
    std::vector<double> intervalsMs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_TRUE(samples[i].Answered) << i;
        if (i > 0) {
            ASSERT_GT(samples[i].Arrived, samples[i - 1].Arrived) << i;
            intervalsMs.push_back(std::chrono::duration<double, std::milli>(samples[i].Arrived - samples[i - 1].Arrived).count());
        }
    }
    // A single-register read takes 2.1 ms on the wire; a loaded machine adds to it.
    const double median = Median(intervalsMs);
    EXPECT_GE(median, 2.0);
    EXPECT_LE(median, 25.0);

    // The Monitor reads while sampling: about one every 100 ms, not back to back.
    std::vector<double> pollGapsMs;
    std::optional<Clock::time_point> lastPoll;
    for (const sim::RequestRecord& r : Drive().Requests()) {
        if (r.function != 3 || r.reg != RegisterMap::Groups[GroupMonitor].Start)
            continue;
        if (r.when < samples.front().Arrived || r.when > samples.back().Arrived)
            continue;
        if (lastPoll)
            pollGapsMs.push_back(std::chrono::duration<double, std::milli>(r.when - *lastPoll).count());
        lastPoll = r.when;
    }
    ASSERT_GE(pollGapsMs.size(), 3u);
    EXPECT_GE(Median(pollGapsMs), 50.0);
    EXPECT_LE(Median(pollGapsMs), 250.0);
}

TEST_F(FastSamplingTest, AWriteGoesBeforeTheNextSample)
{
    constexpr std::uint16_t WrittenRegister = 2102;
    StartSampling();
    ASSERT_TRUE(WaitForSamples(20));
    for (std::uint16_t value : {7, 8, 9}) {
        const Clock::time_point asked = Clock::now();
        comm->WriteBuffer[WrittenRegister].UValue = value;
        ASSERT_TRUE(comm->WriteRegister(WrittenRegister));
        // Between the request and the write: the sample on the wire then, at most.
        const std::vector<sim::RequestRecord> requests = Drive().Requests();
        int samplesBefore = 0;
        bool written = false;
        for (const sim::RequestRecord& r : requests) {
            if (r.when < asked || written)
                continue;
            written = r.function == 6 && r.reg == WrittenRegister;
            samplesBefore += r.function == 3 && r.reg == SampledRegister ? 1 : 0;
        }
        EXPECT_TRUE(written) << value;
        EXPECT_LE(samplesBefore, 1) << value;
        EXPECT_EQ(Drive().Register(WrittenRegister), value);
    }
    StopAndDrain();
}

// An upload's writes follow one another in a batch that lets the Monitor
// read through every 250 ms; the samples wait until it ends.
TEST_F(FastSamplingTest, AnUploadsBatchPausesTheSamplesAndKeepsItsMonitorReads)
{
    constexpr std::uint16_t WrittenRegister = 2102;
    StartSampling();
    ASSERT_TRUE(WaitForSamples(20));
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    Clock::time_point batchStart;
    Clock::time_point batchEnd;
    std::thread worker([&] {
        TBatchSlices slices(*comm);
        const Clock::time_point begun = Clock::now();
        while (Clock::now() - begun < 800ms) {
            slices.BeforeTransfer();
            comm->WriteBuffer[WrittenRegister].UValue = static_cast<std::uint32_t>(written.load() % 100);
            written += comm->WriteRegister(WrittenRegister) ? 1 : 0;
            // The batch is open, and a sample that was on the wire is done.
            if (batchStart == Clock::time_point{})
                batchStart = Clock::now();
        }
        batchEnd = Clock::now();
        done = true;
    });
    const bool finished = WaitUntil([&] { return done.load(); }, 20000);
    worker.join();
    ASSERT_TRUE(finished);
    const std::size_t after = samples.size();
    ASSERT_TRUE(WaitForSamples(after + 20));  // and sampling goes on afterwards

    int samplesInBatch = 0;
    int pollsInBatch = 0;
    for (const sim::RequestRecord& r : Drive().Requests()) {
        if (r.when < batchStart || r.when > batchEnd)
            continue;
        samplesInBatch += r.function == 3 && r.reg == SampledRegister ? 1 : 0;
        pollsInBatch += r.function == 3 && r.reg == RegisterMap::Groups[GroupMonitor].Start ? 1 : 0;
    }
    EXPECT_GT(written.load(), 20);
    EXPECT_EQ(samplesInBatch, 0);
    EXPECT_GE(pollsInBatch, 2);  // every 250 ms
    StopAndDrain();
}

TEST_F(FastSamplingTest, ALostAnswerIsAGapAndSamplingGoesOn)
{
    StartSampling();
    ASSERT_TRUE(WaitForSamples(20));
    const auto gap = [&] {
        return std::find_if(samples.begin(), samples.end(), [](const FastSample& s) { return !s.Answered; });
    };
    // The lost request may be a Monitor read, which is tried again and
    // leaves no gap; then another one is lost.
    for (int attempt = 0; attempt < 5 && gap() == samples.end(); ++attempt) {
        Drive().InjectFault(sim::FaultKind::NoReply, 1);
        ASSERT_TRUE(WaitUntil([&] { return Drive().PendingFaults() == 0; }));
        WaitForSamples(samples.size() + 10);
    }
    ASSERT_NE(gap(), samples.end());
    ASSERT_TRUE(WaitForSamples(static_cast<std::size_t>(gap() - samples.begin()) + 10));
    StopAndDrain();

    // One request unanswered, one gap; nothing stands in for it.
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [](const FastSample& s) { return !s.Answered; }), 1);
    EXPECT_EQ(SampleRequests(), samples.size());
    EXPECT_TRUE(std::all_of(gap() + 1, samples.end(), [](const FastSample& s) { return s.Answered; }));
    EXPECT_TRUE(comm->IsConnected());
}

TEST_F(FastSamplingTest, ALostLinkEndsTheSampling)
{
    StartSampling();
    ASSERT_TRUE(WaitForSamples(20));
    Drive().Unplug();
    ASSERT_TRUE(WaitUntil([&] { return stream->Ended() != SamplingEnd::Running; }, 30000));
    EXPECT_EQ(stream->Ended(), SamplingEnd::LinkEnded);
    ASSERT_TRUE(WaitForThreadEnd());

    // An ended connection samples nothing.
    auto late = std::make_shared<TFastSampleStream>(std::vector<SampleRun>{{SampledRegister, 1}});
    EXPECT_FALSE(comm->StartSampling(late));
    EXPECT_EQ(late->Ended(), SamplingEnd::LinkEnded);
}

}  // namespace
