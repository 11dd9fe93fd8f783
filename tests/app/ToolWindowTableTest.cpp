// The rules every tool window the main window's Show actions open keeps, one
// table each. A window refuses to open while the drive is not online: it
// closes at once through its close path and sends nothing, although a thread
// that could reach a drive exists (a window that forgot its check would talk
// to a thread still scanning). A window that reads the drive as it opens
// closes when that read fails, having written nothing. On a virtual X
// server, since the advanced window draws with OpenGL.
#include "tests/app/AppTestSupport.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/FakeHost.h"

#include <QPointer>

namespace {

// The main window gives up on the missing port and stays offline; the host's
// thread then finds a drive behind the next port.
class ToolWindowTable : public NoDriveTest {
protected:
    void TearDown() override
    {
        host.Disconnect();
        NoDriveTest::TearDown();
    }
    void ConnectHostBesideTheOfflineMainWindow()
    {
        StartMainForm();
        ASSERT_TRUE(WaitForState(Offline));
        drive = AddDrive(2);
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(host.Connect());
    }

    FakeHost host;
    sim::DriveSimulator* drive = nullptr;
};

class ToolWindowTableTest : public ToolWindowTable, public ::testing::WithParamInterface<ConnectionState> {};
using OpeningReadTableTest = ToolWindowTable;

TEST_P(ToolWindowTableTest, EveryWindowClosesAtOnceAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(ConnectHostBesideTheOfflineMainWindow());
    host.SetState(GetParam());

    QStringList covered;
    for (const TMainForm::NamedToolWindowFactory& factory : mainForm->ToolWindowFactories()) {
        SCOPED_TRACE(factory.showAction.toStdString());
        covered << factory.showAction;
        const std::uint64_t requests = drive->RequestCount();
        const std::size_t closes = host.closed.size();
        const QPointer<TToolWindow> window = factory.create(host);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->IsClosed());
        ASSERT_EQ(host.closed.size(), closes + 1);
        EXPECT_EQ(host.closed.back(), window.data());
        EXPECT_EQ(drive->RequestCount(), requests);
        EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 2000));
    }
    EXPECT_EQ(covered, QStringList({"ShowAlarms", "ShowJog", "ShowMotorParams", "ShowPIDTuning", "ShowIOAssign",
                                    "ShowAdvanced", "ShowCommParams", "ShowRecording", "FastScope1"}));
}

INSTANTIATE_TEST_SUITE_P(NotOnline, ToolWindowTableTest, ::testing::Values(Connecting, Offline),
                         [](const ::testing::TestParamInfo<ConnectionState>& info) {
                             return std::string(info.param == Connecting ? "Connecting" : "Offline");
                         });

// Each drive's first read fails whatever the attempt.
TEST_F(OpeningReadTableTest, AWindowWhoseReadAtOpeningFailsClosesWithoutWriting)
{
    ASSERT_NO_FATAL_FAILURE(ConnectHostBesideTheOfflineMainWindow());

    QStringList covered;
    for (const TMainForm::NamedToolWindowFactory& factory : mainForm->ToolWindowFactories()) {
        if (!QStringList({"ShowJog", "ShowMotorParams", "ShowPIDTuning", "ShowIOAssign"}).contains(factory.showAction))
            continue;
        SCOPED_TRACE(factory.showAction.toStdString());
        covered << factory.showAction;
        drive->ClearWrites();
        drive->InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
        const std::size_t closes = host.closed.size();
        const QPointer<TToolWindow> window = factory.create(host);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->IsClosed());
        EXPECT_EQ(drive->PendingFaults(), 0);  // the window did read, and that read failed
        ASSERT_EQ(host.closed.size(), closes + 1);
        EXPECT_EQ(host.closed.back(), window.data());
        EXPECT_TRUE(WritesOf(*drive).empty());
        EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 2000));
        drive->ClearFaults();
    }
    EXPECT_EQ(covered, QStringList({"ShowJog", "ShowMotorParams", "ShowPIDTuning", "ShowIOAssign"}));
}

// Opened from its action while online, a window opens once, and goes when
// the link is lost.
class LinkLossTableTest : public AppTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkLossTableTest, AWindowOpensOnceAndClosesWhenTheLinkIsLost)
{
    ASSERT_TRUE(StartOnline());
    TMainForm& form = *mainForm;
    const char* const action = GetParam();
    Trigger(action);
    const QPointer<TToolWindow> window = form.ToolWindow(action);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->IsClosed());
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(window->parentWidget()), nullptr);
    Trigger(action);
    EXPECT_EQ(form.ToolWindow(action), window.data());
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);

    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(form.ToolWindow(action), nullptr);
    EXPECT_TRUE(form.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Connection Lost.")), 1);
}

// The connection monitor enables actions only every 500 ms: picked in that
// moment after the link was lost, a window closes at once.
TEST_P(LinkLossTableTest, AWindowOpenedAfterTheLinkWasLostClosesAtOnce)
{
    QAction* show = ActionStillEnabledAfterLinkLoss(GetParam());
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_EQ(mainForm->ToolWindow(GetParam()), nullptr);
    EXPECT_TRUE(mainForm->MdiArea()->subWindowList().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Windows, LinkLossTableTest,
                         ::testing::Values("ShowAlarms", "ShowJog", "ShowMotorParams", "ShowPIDTuning", "ShowIOAssign",
                                           "ShowAdvanced"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param + 4);  // without "Show"
                         });

}  // namespace
