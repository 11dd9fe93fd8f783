// Queued group reads served by the communication thread, and how the thread ends.
#include "tests/comm/CommThreadTest.h"

#include <QCoreApplication>
#include <stdexcept>

namespace {

using QueuedReadTest = CommThreadTest;

TEST_F(QueuedReadTest, MonitorReadFillsRawRegisters1000To1046AndDecodesOnTheGuiThread)
{
    ASSERT_TRUE(StartConnected());
    Drive().SetRegister(1000, 0x0123);
    Drive().SetRegister(1045, 0xBEEF);
    comm->RawRegisters[999] = 0x5555;  // neighbours the read must not touch
    comm->RawRegisters[1047] = 0x6666;
    // Exactly one more request afterwards shows that the whole group, 1000 through 1046, came in a
    // single request.
    const std::uint64_t requestsBefore = Drive().RequestCount();

    bool onGuiThread = false;
    poller.running = false;
    // Records whether the read callback runs on the application's main thread rather than on the
    // communication thread.
    poller.onPoll = [&](TThModComm&) { onGuiThread = QThread::currentThread() == qApp->thread(); };
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls == 1; }));

    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(Drive().RequestCount(), requestsBefore + 1);
    EXPECT_EQ(comm->RawRegisters[1000], 0x0123);
    EXPECT_EQ(comm->RawRegisters[1045], 0xBEEF);
    // The simulator's sequence tag register lies inside the group, so its raw word must be copied
    // along with the rest.
    EXPECT_EQ(comm->RawRegisters[sim::DriveSimulator::SequenceTagRegister],
              Drive().Register(sim::DriveSimulator::SequenceTagRegister));
    EXPECT_EQ(comm->RawRegisters[999], 0x5555);
    EXPECT_EQ(comm->RawRegisters[1047], 0x6666);
    EXPECT_EQ(comm->RegisterImage[1000].UValue, 0x0123u);
    // The joined prompt texts become the failure message, so an unexpected prompt shows what it
    // said.
    EXPECT_TRUE(prompts.Texts().isEmpty()) << prompts.Texts().join(QLatin1Char('|')).toStdString();
}

// Every register of the group that does not decode is reported on its own;
// the rest of the group and the callback still run.
TEST_F(QueuedReadTest, EachRegisterThatDoesNotDecodeIsReportedAndTheCallbackStillRuns)
{
    ASSERT_TRUE(StartConnected());
    Drive().SetRegister(1045, 12);
    comm->RegisterImage[1006].Access = AccessUndefined;
    comm->RegisterImage[1030].Access = AccessUndefined;
    comm->RegisterImage[1041].Type = 9;  // not a type the image knows

    poller.running = false;
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls == 1; }));

    // Two registers with undefined access and one with an unknown type give three separate convert
    // prompts and no other prompt. Register 1045 after them is still decoded, and the connection
    // stays up.
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Param convert error!")), 3);
    EXPECT_EQ(prompts.Texts().size(), 3);
    EXPECT_EQ(comm->RegisterImage[1045].UValue, 12u);
    EXPECT_TRUE(comm->IsConnected());
}

// faults is the number of exception replies injected before the read. served tells whether the
// read must still be answered.
struct RetryCase {
    int faults;
    bool served;
};

void PrintTo(const RetryCase& c, std::ostream* os)
{
    *os << c.faults << " faults";
}

class QueuedReadRetryTest : public CommThreadTest, public ::testing::WithParamInterface<RetryCase> {};

// Refused reads fail fast, so eleven of them fit in a short test.
TEST_P(QueuedReadRetryTest, ElevenAttemptsThenTheConnectionEnds)
{
    ASSERT_TRUE(StartConnected());
    const std::uint64_t requestsBefore = Drive().RequestCount();
    Drive().InjectFault(sim::FaultKind::ExceptionReply, GetParam().faults);

    poller.running = false;
    ASSERT_TRUE(poller.Start(*comm));
    if (GetParam().served) {
        ASSERT_TRUE(WaitUntil([&] { return poller.polls == 1; }));
        EXPECT_TRUE(comm->IsConnected());
        // The owner is notified true when the connection comes up and false when it is lost. A
        // served read adds no notification.
        EXPECT_EQ(owner.notifications, std::vector<bool>{true});
    } else {
        ASSERT_TRUE(WaitForThreadEnd());
        EXPECT_EQ(poller.polls, 0);
        EXPECT_FALSE(comm->IsConnected());
        EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
    }
    EXPECT_EQ(Drive().RequestCount(), requestsBefore + 11);
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

// The name generator gives the two instances the names "10Served" and "11Lost".
INSTANTIATE_TEST_SUITE_P(Faults, QueuedReadRetryTest, ::testing::Values(RetryCase{10, true}, RetryCase{11, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.faults) + (info.param.served ? "Served" : "Lost");
                         });

TEST_F(QueuedReadTest, StopBehindPendingReadsServesThemFirst)
{
    ASSERT_TRUE(StartConnected());
    std::vector<std::string> events;
    poller.running = false;
    poller.onPoll = [&](TThModComm&) { events.push_back("read"); };
    owner.onChange = [&](bool connected) { events.push_back(connected ? "up" : "down"); };

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(poller.Start(*comm));
    // Three reads are queued ahead of the stop. The expected events show that the reads are served
    // in order and the stop is handled last, followed by the "down" notification.
    ASSERT_TRUE(comm->PostStop());
    ASSERT_TRUE(WaitForThreadEnd());

    EXPECT_EQ(events, (std::vector<std::string>{"read", "read", "read", "down"}));
    EXPECT_FALSE(comm->IsConnected());
}

TEST_F(QueuedReadTest, StopWhileWaitingForMessagesEndsTheThread)
{
    ASSERT_TRUE(StartConnected());

    ASSERT_TRUE(comm->PostStop());
    // The thread is idle, waiting for messages, when the stop arrives. WaitForEnd returns once the
    // thread has finished.
    comm->WaitForEnd();

    EXPECT_TRUE(comm->isFinished());
    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
}

TEST_F(QueuedReadTest, UnplugWhilePollingEndsTheConnectionWithoutAMessage)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= 3; }));

    Drive().Unplug();
    ASSERT_TRUE(WaitForThreadEnd());

    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
    EXPECT_FALSE(comm->IsConnected());
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

// The owner lets go of a lost connection inside the notification; the object
// must outlive the hand-off instead of waiting for its own thread.
TEST_F(QueuedReadTest, OwnerDroppingTheLastReferenceInTheFinalNotification)
{
    ASSERT_TRUE(StartConnected());
    // A weak_ptr watches the object without owning it, so its expiry shows the last shared
    // reference is gone.
    std::weak_ptr<TThModComm> watched = comm;
    owner.onChange = [&](bool connected) {
        if (!connected)
            comm.reset();
    };

    ASSERT_TRUE(comm->PostStop());
    ASSERT_TRUE(WaitUntil([&] { return watched.expired(); }));

    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
}

// The same inside the owner's wait for the end, as at shutdown.
TEST_F(QueuedReadTest, OwnerDroppingTheLastReferenceWhileWaitingForTheEnd)
{
    ASSERT_TRUE(StartConnected());
    std::weak_ptr<TThModComm> watched = comm;
    // This raw pointer is kept because comm is reset inside the callback. Calling WaitForEnd
    // through it depends on the object outliving that reset, which is what the test checks.
    TThModComm* waited = comm.get();
    owner.onChange = [&](bool connected) {
        if (!connected)
            comm.reset();
    };

    ASSERT_TRUE(waited->PostStop());
    waited->WaitForEnd();
    ASSERT_TRUE(WaitUntil([&] { return watched.expired(); }));

    EXPECT_EQ(owner.notifications, (std::vector<bool>{true, false}));
}

TEST_F(QueuedReadTest, ExceptionFromACallbackDoesNotStopTheThread)
{
    ASSERT_TRUE(StartConnected());
    poller.running = false;
    poller.onPoll = [&](TThModComm&) {
        // Only the first callback throws. The second queued read must still be served, with no
        // prompt and the connection still up.
        if (poller.polls == 1)
            throw std::runtime_error("window failed");
    };

    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls == 2; }));

    EXPECT_TRUE(comm->IsConnected());
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

}  // namespace
