// Who may use the link and for how long: a caller that cannot get the link
// in time, writes refused before the link is waited for, a link held while
// the thread ends, and a stop that meets a full queue.
#include "tests/comm/CommThreadTest.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString AccessFailedText = QStringLiteral("ModBus access mutex failed to own. Transmission Terminated.");

// Lets a test take the link the way the thread's own operations do.
class HoldableComm : public TThModComm {
public:
    using TThModComm::LinkAccess;
    using TThModComm::LinkGate;
    using TThModComm::TThModComm;
};

// Holds the link on a thread of its own until it lets go.
class LinkHolder {
public:
    explicit LinkHolder(HoldableComm& comm)
    {
        thread = std::thread([this, &comm] {
            HoldableComm::LinkAccess access(comm);
            std::unique_lock lock(mutex);
            held = access.Owned();
            taken = true;
            changed.notify_all();
            changed.wait(lock, [this] { return letGo; });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return taken; });
    }
    ~LinkHolder() { LetGo(); }

    bool Held() const { return held; }
    void LetGo()
    {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false;
    bool held = false;
    bool letGo = false;
};

class LinkAccessTest : public CommThreadTest {
protected:
    bool StartHoldable()
    {
        holdable = std::make_shared<HoldableComm>(&owner, TThModComm::DefaultBaudRate);
        comm = holdable;
        comm->start();
        return WaitUntil([&] { return !owner.notifications.empty(); }) && comm->IsConnected();
    }

    // Another program can open the drive's port: nothing holds it any more.
    static bool PortIsFree()
    {
        MBMHandle handle = nullptr;
        if (eMBMSerialInit(&handle, MBM_MODE_RTU, 1, TThModComm::DefaultBaudRate, MBM_PARITY_EVEN) != 0)
            return false;
        eMBMClose(handle);
        return true;
    }

    std::shared_ptr<HoldableComm> holdable;
};

class AccessWaitTest : public LinkAccessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessWaitTest, RunsOutThenTheConnectionEndsAfterTheNextServedMessage)
{
    const bool write = GetParam();
    ASSERT_TRUE(StartHoldable());
    comm->WriteBuffer[2102].UValue = 48;
    LinkHolder holder(*holdable);
    ASSERT_TRUE(holder.Held());

    const bool done = write ? comm->WriteRegister(2102) : comm->ReadGroup(GroupConfigMotor);

    EXPECT_FALSE(done);
    EXPECT_EQ(prompts.Texts(), QStringList{AccessFailedText});
    EXPECT_TRUE(comm->IsTerminated());
    EXPECT_TRUE(comm->IsConnected());
    holder.LetGo();
    poller.running = false;
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(poller.polls, 1);
    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Drive().Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, AccessWaitTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "WriteRegister" : "ReadGroup"); });

struct RefusedWrite {
    const char* name;
    std::uint16_t reg;
    void (*setValue)(RegisterEntry& entry);
};

void PrintTo(const RefusedWrite& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedWriteTest : public LinkAccessTest, public ::testing::WithParamInterface<RefusedWrite> {};

// The link is busy (a queued read with its retries may hold it for seconds):
// a write that cannot be made is refused at once, with its own message, and
// the connection stays.
TEST_P(RefusedWriteTest, IsRefusedWithoutWaitingForTheLinkAndSendsNothing)
{
    ASSERT_TRUE(StartHoldable());
    const std::uint64_t requestsBefore = Drive().RequestCount();
    GetParam().setValue(comm->WriteBuffer[GetParam().reg]);
    LinkHolder holder(*holdable);

    EXPECT_FALSE(comm->WriteRegister(GetParam().reg));

    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Failed write parameter: %1").arg(GetParam().reg)});
    EXPECT_FALSE(comm->IsTerminated());
    holder.LetGo();
    EXPECT_EQ(Drive().RequestCount(), requestsBefore);
    EXPECT_TRUE(Drive().Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RefusedWriteTest,
    ::testing::Values(RefusedWrite{"ReadOnly", RegDriveStatus, [](RegisterEntry& e) { e.UValue = 101; }},
                      RefusedWrite{"UpperWordOfAPair", 2202, [](RegisterEntry& e) { e.UValue = 1; }},
                      RefusedWrite{"RatedCurrentAbove327A", 2101, [](RegisterEntry& e) { e.RValue = 400.0; }},
                      RefusedWrite{"RatedSpeedAbove65535", 2105, [](RegisterEntry& e) { e.UValue = 70000; }},
                      RefusedWrite{"SignedBelowItsWord", 2109, [](RegisterEntry& e) { e.IValue = -40000; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The thread ends while another caller holds the link past the wait: the
// link is closed when that caller lets go, so the port is free for the next
// connection.
TEST_F(LinkAccessTest, ALinkHeldWhileTheThreadEndsIsClosedWhenItIsLetGo)
{
    ASSERT_TRUE(StartHoldable());
    auto holder = std::make_unique<LinkHolder>(*holdable);

    comm->RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return comm->isFinished(); }, TThModComm::AccessWaitMs + 10000));

    EXPECT_EQ(prompts.Texts(), QStringList{AccessFailedText});
    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
    EXPECT_FALSE(comm->IsConnected());
    EXPECT_FALSE(PortIsFree());  // still in the holder's hands
    holder.reset();
    EXPECT_TRUE(PortIsFree());
}

// Every slot of the queue is taken while the thread is busy with a read: a
// stop message no longer fits, and the stop still ends the thread.
TEST_F(LinkAccessTest, StopEndsTheThreadWhenTheQueueIsFull)
{
    ASSERT_TRUE(StartHoldable());
    LinkHolder holder(*holdable);
    poller.running = false;
    // Once the thread waits for the link with its first read, nothing takes
    // a message off the queue any more.
    ASSERT_TRUE(comm->PostGroupRead(GroupMonitor, poller.Callback()));
    ASSERT_TRUE(WaitUntil([&] { return holdable->LinkGate().Waiting(TLinkGate::Caller::QueuedRead) == 1; }));
    int posted = 1;
    while (comm->PostGroupRead(GroupMonitor, poller.Callback()))
        ++posted;
    ASSERT_GE(posted, TThModComm::QueueCapacity);
    ASSERT_FALSE(comm->PostStop());

    comm->RequestStop();
    holder.LetGo();

    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_LT(poller.polls, posted);
    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

}  // namespace
