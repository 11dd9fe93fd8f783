// The order in which callers get the link: synchronous transfers before
// queued reads, batches that keep queued reads off, and the limit on how long
// a queued read gives way.
#include "comm/LinkGate.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Caller = TLinkGate::Caller;
using Clock = std::chrono::steady_clock;

// Callers on threads of their own, each taking the link once, noting its
// name in the order they got it, and letting go at once.
class Callers {
public:
    explicit Callers(TLinkGate& gate) : gate(gate) {}
    ~Callers()
    {
        for (std::thread& t : threads)
            t.join();
    }

    void Start(const std::string& name, Caller caller, std::chrono::milliseconds wait = 4000ms)
    {
        threads.emplace_back([this, name, caller, wait] {
            latestThread = ::gettid();
            const bool got = gate.Acquire(caller, wait);
            {
                std::lock_guard lock(mutex);
                order.push_back(got ? name : name + " failed");
            }
            if (got)
                gate.Release();
        });
    }
    // Starts a caller and returns once the gate counts it among the waiting
    // ones (false when it does not within the wait).
    bool StartWaiting(const std::string& name, Caller caller)
    {
        const int before = gate.Waiting(caller);
        Start(name, caller);
        return WaitUntil([&] { return gate.Waiting(caller) == before + 1; });
    }
    std::vector<std::string> Order() const
    {
        std::lock_guard lock(mutex);
        return order;
    }
    std::size_t Done() const { return Order().size(); }

    // Lets go of the link held by the test's thread and waits until the
    // caller started last has looked at the free link: it has gone back to
    // sleep since (or taken the link). Only then does a check that it did not
    // take the link say something.
    bool ReleaseAndLetTheLatestLook()
    {
        const long before = Sleeps(latestThread.load());
        const std::size_t done = Done();
        gate.Release();
        return WaitUntil([&] { return Sleeps(latestThread.load()) > before || Done() > done; }, 5000);
    }

private:
    // How often thread `tid` of this process has gone to sleep so far.
    static long Sleeps(pid_t tid)
    {
        std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);) {
            if (line.compare(0, key.size(), key) == 0)
                return std::stol(line.substr(key.size()));
        }
        return -1;
    }

    TLinkGate& gate;
    std::atomic<pid_t> latestThread{0};
    std::vector<std::thread> threads;
    mutable std::mutex mutex;
    std::vector<std::string> order;
};

TEST(LinkGateTest, TransfersWaitingGoBeforeAQueuedReadWaitingLonger)
{
    TLinkGate gate;
    ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
    Callers callers(gate);
    ASSERT_TRUE(callers.StartWaiting("read", Caller::QueuedRead));
    ASSERT_TRUE(callers.StartWaiting("write 1", Caller::Transfer));
    ASSERT_TRUE(callers.StartWaiting("write 2", Caller::Transfer));

    gate.Release();

    ASSERT_TRUE(WaitUntil([&] { return callers.Done() == 3; }));
    const std::vector<std::string> order = callers.Order();
    EXPECT_EQ(order.back(), "read");
}

TEST(LinkGateTest, AQueuedReadWithNobodyElseWaitingTakesAFreeLinkAtOnce)
{
    TLinkGate gate;
    const Clock::time_point start = Clock::now();

    ASSERT_TRUE(gate.Acquire(Caller::QueuedRead, 4000ms));

    EXPECT_LT(Clock::now() - start, TLinkGate::MaxGiveWay);
    gate.Release();
}

// A batch keeps a queued read off a free link between the holder's
// transfers, and the read goes as soon as the batch ends.
TEST(LinkGateTest, ABatchKeepsAQueuedReadOffUntilItEnds)
{
    TLinkGate gate;
    gate.BeginBatch();
    Callers callers(gate);
    ASSERT_TRUE(callers.StartWaiting("read", Caller::QueuedRead));
    // A few gaps, well within the time a read gives way to a batch.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
        ASSERT_TRUE(callers.ReleaseAndLetTheLatestLook());  // a gap the read could use
    }
    EXPECT_EQ(callers.Done(), 0u);

    gate.EndBatch();

    EXPECT_TRUE(WaitUntil([&] { return callers.Done() == 1; }, 1000));
    EXPECT_EQ(callers.Order(), std::vector<std::string>{"read"});
}

// A slice of a batch ends: the read waiting when the holder's transfer ends
// goes before the holder's next transfer, even when the holder asks again at
// once, and the batch goes on keeping reads off after it.
TEST(LinkGateTest, ATurnGivenAfterReleaseLetsTheWaitingReadInBeforeTheNextTransfer)
{
    TLinkGate gate;
    gate.BeginBatch();
    Callers callers(gate);
    ASSERT_TRUE(callers.StartWaiting("read", Caller::QueuedRead));
    ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
    gate.GiveWaitingReadTheTurnAfterRelease();
    EXPECT_EQ(callers.Done(), 0u) << "the turn comes only with the release";

    gate.Release();
    ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));

    EXPECT_EQ(callers.Order(), std::vector<std::string>{"read"});
    gate.Release();
    ASSERT_TRUE(callers.StartWaiting("second read", Caller::QueuedRead));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
        ASSERT_TRUE(callers.ReleaseAndLetTheLatestLook());
    }
    EXPECT_EQ(callers.Done(), 1u) << "one turn lets one read in";
    gate.EndBatch();
    EXPECT_TRUE(WaitUntil([&] { return callers.Done() == 2; }, 1000));
}

// A batch that never ends: the read gives way for MaxGiveWay, then it has the
// next turn, before a transfer that is waiting by then.
TEST(LinkGateTest, AQueuedReadHeldOffByABatchGetsTheNextTurnAfterMaxGiveWay)
{
    TLinkGate gate;
    gate.BeginBatch();
    ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
    const Clock::time_point start = Clock::now();
    Callers callers(gate);
    callers.Start("read", Caller::QueuedRead);
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - start > TLinkGate::MaxGiveWay + 100ms; }, 5000));
    ASSERT_TRUE(callers.StartWaiting("write", Caller::Transfer));

    gate.Release();

    ASSERT_TRUE(WaitUntil([&] { return callers.Done() == 2; }));
    EXPECT_EQ(callers.Order(), (std::vector<std::string>{"read", "write"}));
    gate.EndBatch();
}

// A holder that never lets go fails a queued read after its own wait; the
// time it gave way to a batch does not count.
TEST(LinkGateTest, AStuckHolderFailsTheQueuedReadAfterItsWaitNotCountingTheTimeGivenWay)
{
    struct Case {
        bool batch;
        std::chrono::milliseconds atLeast;
    };
    for (const Case c : {Case{false, 300ms}, Case{true, TLinkGate::MaxGiveWay + 300ms}}) {
        TLinkGate gate;
        if (c.batch)
            gate.BeginBatch();
        ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
        const Clock::time_point start = Clock::now();

        EXPECT_FALSE(gate.Acquire(Caller::QueuedRead, 300ms));

        EXPECT_GE(Clock::now() - start, c.atLeast) << "batch " << c.batch;
        // The failed read leaves no turn behind: a transfer gets the link next.
        gate.Release();
        EXPECT_TRUE(gate.Acquire(Caller::Transfer, 100ms));
        gate.Release();
    }
}

TEST(LinkGateTest, ATransferWaitingForAStuckHolderFailsAfterItsWait)
{
    TLinkGate gate;
    ASSERT_TRUE(gate.Acquire(Caller::Transfer, 1000ms));
    const Clock::time_point start = Clock::now();

    EXPECT_FALSE(gate.Acquire(Caller::Transfer, 200ms));

    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_EQ(gate.Waiting(Caller::Transfer), 0);
    gate.Release();
}

}  // namespace
