// Synchronous transfers go before the Monitor poll: a waiting write before
// the next queued read, a transfer batch with no read between its writes, a
// batch that has held the poll off long enough lets one read through, a
// user-paced run whose pauses the poll fills, and a read held off completes
// afterwards with fresh data.
#include "comm/BatchSlices.h"
#include "core/GuiThreadCall.h"
#include "tests/comm/CommThreadTest.h"
#include "tests/support/WriteRuns.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t WrittenRegister = 2102;

class InspectableComm : public TThModComm {
public:
    using TThModComm::GroupWords;
    using TThModComm::LinkAccess;
    using TThModComm::LinkGate;
    using TThModComm::SplitForWaitingWrites;
    using TThModComm::WordRange;
    using TThModComm::TThModComm;
};

// Runs `body` on a thread of its own while the GUI thread serves hand-offs.
class Worker {
public:
    explicit Worker(std::function<void()> body)
        : thread([this, body = std::move(body)] {
              body();
              done = true;
          })
    {}
    ~Worker() { thread.join(); }
    bool Finish(int timeoutMs = 20000)
    {
        return WaitUntil([this] { return done.load(); }, timeoutMs);
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

bool IsWrite(const sim::RequestRecord& r)
{
    return r.function == 6 && r.reg == WrittenRegister;
}

class WritesFirstTest : public CommThreadTest {
protected:
    // A Monitor read takes its 11 ms, as on the line.
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }

    bool StartInspectable()
    {
        inspectable = std::make_shared<InspectableComm>(&owner, TThModComm::DefaultBaudRate);
        comm = inspectable;
        comm->start();
        return WaitUntil([&] { return !owner.notifications.empty(); }) && comm->IsConnected();
    }

    bool Write(std::uint16_t value)
    {
        comm->WriteBuffer[WrittenRegister].UValue = value;
        return comm->WriteRegister(WrittenRegister);
    }

    // The upload worker's way: a write, then a step shown on the GUI thread.
    bool WriteThenHandOff(std::uint16_t value)
    {
        const bool written = Write(value);
        RunOnGuiThread([] {});
        return written;
    }

    std::shared_ptr<InspectableComm> inspectable;
};

TEST_F(WritesFirstTest, AWriteWaitingForTheLinkGoesBeforeTheNextQueuedRead)
{
    ASSERT_TRUE(StartInspectable());
    auto holder = std::make_unique<InspectableComm::LinkAccess>(*inspectable);
    ASSERT_TRUE(holder->Owned());
    poller.running = false;
    ASSERT_TRUE(poller.Start(*comm));
    const TLinkGate& gate = inspectable->LinkGate();
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(TLinkGate::Caller::QueuedRead) == 1; }));
    Drive().ClearRequests();
    bool written = false;
    Worker writer([&] { written = Write(48); });
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(TLinkGate::Caller::Transfer) == 1; }));

    holder.reset();

    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(WaitUntil([&] { return poller.polls == 1; }));
    EXPECT_TRUE(written);
    const std::vector<sim::RequestRecord> requests = Drive().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(IsWrite(requests[0]));
    EXPECT_TRUE(IsMonitorRead(requests[1]));
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

// Between two writes the worker hands a step to the GUI thread; without the
// batch the poll's next read starts in that gap every time.
TEST_F(WritesFirstTest, ABatchOfTwentyWritesHasNoMonitorReadBetweenThemAndThePollGoesOnAfterwards)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= 3; }));
    Drive().ClearRequests();
    int written = 0;

    Worker upload([&] {
        const TThModComm::TransferBatch batch(*comm);
        for (int i = 0; i < 20; ++i)
            written += WriteThenHandOff(static_cast<std::uint16_t>(40 + i)) ? 1 : 0;
    });
    ASSERT_TRUE(upload.Finish());
    const int pollsAfterBatch = poller.polls;
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= pollsAfterBatch + 3; }));

    EXPECT_EQ(written, 20);
    const WriteRun run = FindWriteRun(Drive().Requests(), IsWrite);
    ASSERT_TRUE(run.found);
    EXPECT_EQ(run.writes, 20);
    EXPECT_EQ(run.readsWithin, 0);
    EXPECT_GE(run.readsAfter, 3);
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

struct LongRunCase {
    const char* name;
    bool sliced;                      // TBatchSlices, as the upload and a slider drag hold it
    std::chrono::milliseconds limit;  // how long the poll is held off at a time
};

void PrintTo(const LongRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongRunTest : public WritesFirstTest, public ::testing::WithParamInterface<LongRunCase> {};

// Writes that go on for longer than the poll may be held off: the poll gets
// one read through now and then, not one between every two writes.
TEST_P(LongRunTest, LetsAMonitorReadThroughOncePerLimit)
{
    const LongRunCase& c = GetParam();
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= 3; }));
    const auto runLength = c.limit * 27 / 20;
    Clock::time_point runStart;
    int writes = 0;
    bool allWritten = true;

    Worker window([&] {
        std::optional<TThModComm::TransferBatch> batch;
        std::optional<TBatchSlices> slices;
        if (c.sliced)
            slices.emplace(*comm);
        else
            batch.emplace(*comm);
        runStart = Clock::now();
        Drive().ClearRequests();
        for (; Clock::now() - runStart < runLength; ++writes) {
            if (slices)
                slices->BeforeTransfer();
            allWritten = WriteThenHandOff(static_cast<std::uint16_t>(40 + writes % 20)) && allWritten;
        }
    });
    ASSERT_TRUE(window.Finish());

    // How many writes fit into the run is the machine's speed, not the rule;
    // the run ends with a write, so a read let through has writes on both sides.
    EXPECT_TRUE(allWritten);
    EXPECT_GT(writes, 0);
    std::vector<sim::RequestRecord> requests = Drive().Requests();
    const auto last = std::find_if(requests.rbegin(), requests.rend(), IsWrite).base();
    requests.erase(last, requests.end());
    // The read in flight when the run began may come first.
    const auto firstWrite = std::find_if(requests.begin(), requests.end(), IsWrite);
    ASSERT_NE(firstWrite, requests.end());
    EXPECT_LE(firstWrite - requests.begin(), 1);
    std::vector<Clock::duration> readsAt;
    for (auto r = firstWrite; r != requests.end(); ++r) {
        if (IsMonitorRead(*r))
            readsAt.push_back(r->when - runStart);
    }
    ASSERT_FALSE(readsAt.empty());
    EXPECT_LE(readsAt.size(), 2u);
    EXPECT_GE(readsAt.front(), c.limit - 50ms);
}

INSTANTIATE_TEST_SUITE_P(Runs, LongRunTest,
                         ::testing::Values(LongRunCase{"Batch", false, TLinkGate::MaxGiveWay},
                                           LongRunCase{"Slices", true, TBatchSlices::DefaultSlice}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drag's writes at the pace of mouse moves: the poll fills every one of
// the user's pauses, however slow the machine. Each pause waits for a read
// for a quarter of the longest give-way, and the run's slices last as long
// as that give-way, so only the pause can have let the read in. A write waits
// for the one read already on the wire at most: a read counted against it
// started after it was called, at most the one that took the link in the
// instant before the gate saw the write.
TEST_F(WritesFirstTest, AUserPacedRunLetsThePollFillItsPausesAndAWriteWaitsForOneReadAtMost)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= 3; }));
    constexpr int Writes = 30;
    constexpr auto Pace = 16ms;
    constexpr auto PauseFilledWithin = TLinkGate::MaxGiveWay / 4;  // 30 of them within the worker's wait
    // Whether a Monitor read followed the last write on the wire.
    const auto readAfterLastWrite = [&] {
        const std::vector<sim::RequestRecord> requests = Drive().Requests();
        const auto lastWrite = std::find_if(requests.rbegin(), requests.rend(), IsWrite);
        return std::any_of(requests.rbegin(), lastWrite, IsMonitorRead);
    };
    std::vector<Clock::time_point> called;
    int pausesFilled = 0;
    bool allWritten = true;
    Drive().ClearRequests();

    Worker drag([&] {
        TBatchSlices slices(*comm, TLinkGate::Pace::User, TLinkGate::MaxGiveWay);
        for (int i = 0; i < Writes; ++i) {
            slices.BeforeTransfer();
            called.push_back(Clock::now());
            allWritten = Write(static_cast<std::uint16_t>(40 + i)) && allWritten;
            const Clock::time_point written = Clock::now();
            slices.UserPauses();
            // A bounded wait on this thread: the GUI thread serves the poll's hand-offs.
            while (!readAfterLastWrite() && Clock::now() - written < PauseFilledWithin)
                std::this_thread::sleep_for(1ms);
            pausesFilled += readAfterLastWrite() ? 1 : 0;
            std::this_thread::sleep_until(written + Pace);  // the rest of the user's pause
        }
    });
    ASSERT_TRUE(drag.Finish());

    EXPECT_TRUE(allWritten);
    EXPECT_EQ(pausesFilled, Writes);
    const std::vector<sim::RequestRecord> requests = Drive().Requests();
    std::vector<Clock::time_point> writtenAt;
    for (const sim::RequestRecord& r : requests) {
        if (IsWrite(r))
            writtenAt.push_back(r.when);
    }
    ASSERT_EQ(writtenAt.size(), called.size());
    for (std::size_t i = 0; i < called.size(); ++i) {
        const auto readsWaitedFor = std::count_if(requests.begin(), requests.end(), [&](const sim::RequestRecord& r) {
            return IsMonitorRead(r) && r.when >= called[i] && r.when < writtenAt[i];
        });
        EXPECT_LE(readsWaitedFor, 1) << "write " << i;
    }
    // During the run the poll reads in parts, so what a write waits for is
    // part of a read, never a whole one. (The first write may find a whole
    // read on the wire that began before the run.)
    const int monitorWords = RegisterMap::Groups[GroupMonitor].Count + 1;
    int parts = 0;
    for (const sim::RequestRecord& r : requests) {
        if (r.function != 3 || r.when <= writtenAt.front() || r.when > writtenAt.back())
            continue;
        ++parts;
        EXPECT_LT(r.words, monitorWords) << "a whole Monitor read within the run, at register " << r.reg;
    }
    EXPECT_GT(parts, Writes);
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

// The two parts of a read cover the group's words once, in order, and no
// 32-bit value is cut in two: its words come from one answer.
TEST_F(WritesFirstTest, APollInPartsCutsNoThirtyTwoBitValue)
{
    ASSERT_TRUE(StartInspectable());
    for (int group = 0; group < RegisterMap::GroupCount; ++group) {
        const std::optional<InspectableComm::WordRange> whole = inspectable->GroupWords(group);
        if (!whole)
            continue;
        const std::vector<InspectableComm::WordRange> parts = inspectable->SplitForWaitingWrites(*whole);
        ASSERT_FALSE(parts.empty());
        std::uint32_t next = whole->start;
        for (const InspectableComm::WordRange& part : parts) {
            EXPECT_EQ(part.start, next) << "group " << group;
            EXPECT_GT(part.count, 0) << "group " << group;
            EXPECT_NE(comm->RegisterImage[part.start].Access, AccessHighWord) << "group " << group << " at " << part.start;
            next = part.start + static_cast<std::uint32_t>(part.count);
        }
        EXPECT_EQ(next, whole->start + static_cast<std::uint32_t>(whole->count)) << "group " << group;
        if (group == GroupMonitor) {
            ASSERT_EQ(parts.size(), 2u);
            EXPECT_LE(std::max(parts[0].count, parts[1].count), whole->count / 2 + 2);
        }
    }
}

TEST_F(WritesFirstTest, AQueuedReadHeldOffByABatchCompletesAfterwardsWithFreshData)
{
    ASSERT_TRUE(StartInspectable());
    const TLinkGate& gate = inspectable->LinkGate();
    auto batch = std::make_unique<TThModComm::TransferBatch>(*comm);
    poller.running = false;
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(TLinkGate::Caller::QueuedRead) == 1; }));
    Drive().SetRegister(RegFirmwareVersion, 4321);  // changes while the read waits
    ASSERT_TRUE(Write(52));

    batch.reset();

    ASSERT_TRUE(WaitUntil([&] { return poller.polls == 1; }));
    EXPECT_EQ(comm->RegisterImage[RegFirmwareVersion].UValue, 4321u);
    EXPECT_EQ(comm->RawRegisters[sim::DriveSimulator::SequenceTagRegister],
              Drive().Register(sim::DriveSimulator::SequenceTagRegister));
    EXPECT_TRUE(comm->IsConnected());
    EXPECT_FALSE(comm->IsTerminated());
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

}  // namespace
