// The tool window base: the online rule at creation, the close path, and
// completions of reads a window posted for itself.
#include "sim/DriveSimulator.h"
#include "tests/support/FakeHost.h"
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"
#include "windowkit/ToolWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The smallest tool window: a timer of its own, and a read of the manual IO
// group it can post for itself.
class ProbeWindow final : public TToolWindow {
public:
    explicit ProbeWindow(IToolWindowHost& host) : TToolWindow(host, QStringLiteral("frmProbe"))
    {
        timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [this] { ++ticks; });
        if (IsClosed())
            return;
        tookComm = Comm().get();
        timer->start();
    }

    TThModComm* OnlineThread() const { return OnlineComm().get(); }
    bool PostRead() { return Comm()->PostGroupRead(GroupManualIo, Completion<&ProbeWindow::ReadDone>(this)); }
    void ReadDone(TThModComm&) { ++completions; }

    QTimer* timer = nullptr;
    TThModComm* tookComm = nullptr;
    int ticks = 0;
    int completions = 0;
};

class ToolWindowOfflineTest : public ::testing::TestWithParam<ConnectionState> {};

TEST_P(ToolWindowOfflineTest, ClosesAtOnceThroughItsClosePath)
{
    FakeHost host;
    host.SetState(GetParam());
    QPointer<ProbeWindow> window = new ProbeWindow(host);
    EXPECT_TRUE(window->IsClosed());
    ASSERT_EQ(host.closed.size(), 1u);
    EXPECT_EQ(host.closed[0], window.data());
    EXPECT_FALSE(window->timer->isActive());
    // Destroyed on close, once the event loop gets round to it.
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 2000));
}

INSTANTIATE_TEST_SUITE_P(NotOnline, ToolWindowOfflineTest, ::testing::Values(Connecting, Closing, Offline));

TEST(ToolWindowTest, OnlineWindowStaysOpenUntilItsFrameCloses)
{
    FakeHost host;
    host.SetState(Online);
    QMdiArea area;
    QPointer<ProbeWindow> window = new ProbeWindow(host);
    ASSERT_FALSE(window->IsClosed());
    EXPECT_TRUE(window->timer->isActive());
    QMdiSubWindow* frame = area.addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    frame->show();
    EXPECT_TRUE(host.closed.empty());

    // The window closes itself the way the user would close it: the frame goes too.
    QPointer<QMdiSubWindow> framePointer = frame;
    window->CloseWindow();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(window->timer->isActive());
    ASSERT_EQ(host.closed.size(), 1u);
    window->CloseWindow();  // a second close reports nothing more
    EXPECT_EQ(host.closed.size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return window.isNull() && framePointer.isNull(); }, 2000));
}

class CompletionGuardTest : public SimulatedDriveTest {};

TEST_F(CompletionGuardTest, ReadQueuedForAClosedWindowNeverReachesIt)
{
    FakeHost host;
    ASSERT_TRUE(host.Connect());
    auto* window = new ProbeWindow(host);
    ASSERT_EQ(window->tookComm, &host.Comm());
    // Kept after its close, so a completion that got through would be counted.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<ProbeWindow> keep(window);

    // An open window gets its completion.
    ASSERT_TRUE(window->PostRead());
    ASSERT_TRUE(WaitUntil([&] { return window->completions == 1; }, 5000));

    // Two unanswered attempts hold the read on the line for a good half second.
    Drive().InjectFault(sim::FaultKind::NoReply, 2);
    ASSERT_TRUE(window->PostRead());
    bool laterReadServed = false;
    MonitorPoller marker;  // a read queued behind it tells when it has been served
    marker.running = false;
    marker.onPoll = [&](TThModComm&) { laterReadServed = true; };
    ASSERT_TRUE(marker.Start(host.Comm()));
    ASSERT_TRUE(WaitUntil([&] { return Drive().PendingFaults() < 2; }, 5000));
    window->CloseWindow();

    ASSERT_TRUE(WaitUntil([&] { return laterReadServed; }, 10000));
    EXPECT_EQ(window->completions, 1);
    EXPECT_EQ(host.State(), Online);
}

// A window that outlives its connection talks through the main window's
// connection of the moment, and through none while the drive is not online.
class OnlineConnectionTest : public SimulatedDriveTest {};

TEST_F(OnlineConnectionTest, FollowsTheMainWindowAndIsEmptyUnlessOnline)
{
    FakeHost host;
    ASSERT_TRUE(host.Connect());
    std::unique_ptr<ProbeWindow> window = std::make_unique<ProbeWindow>(host);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window->OnlineThread(), &host.Comm());

    host.Disconnect();
    EXPECT_EQ(window->OnlineThread(), nullptr);
    ASSERT_TRUE(host.Connect());
    EXPECT_EQ(window->OnlineThread(), &host.Comm());
    EXPECT_NE(window->tookComm, &host.Comm());
    host.SetState(Connecting);
    EXPECT_EQ(window->OnlineThread(), nullptr);
}

TEST(GroupReadCallbackTest, GuardedCallbackRunsOnlyWhileItsTokenLives)
{
    int runs = 0;
    struct Target {
        int* runs;
        void Done(TThModComm&) { ++*runs; }
    } target{&runs};
    auto token = std::make_shared<const char>(0);
    const GroupReadCallback guarded = GroupReadCallback::Bind<&Target::Done>(&target, token);
    const GroupReadCallback plain = GroupReadCallback::Bind<&Target::Done>(&target);
    EXPECT_TRUE(guarded.Runnable());
    EXPECT_TRUE(plain.Runnable());
    token.reset();
    EXPECT_FALSE(guarded.Runnable());
    EXPECT_TRUE(plain.Runnable());
    EXPECT_FALSE(GroupReadCallback{}.Runnable());
}

}  // namespace
