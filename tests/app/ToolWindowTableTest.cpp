// Every tool window the main window's Show actions open refuses to open while
// the drive is not online: it closes at once through its close path and sends
// nothing, although a thread that could reach a drive exists (a window that
// forgot its check would talk to a thread still scanning). On a virtual X
// server, since the advanced window draws with OpenGL.
#include "tests/app/AppTestSupport.h"
#include "tests/support/FakeHost.h"

#include <QPointer>

namespace {

class ToolWindowTableTest : public NoDriveTest, public ::testing::WithParamInterface<ConnectionState> {};

TEST_P(ToolWindowTableTest, EveryWindowClosesAtOnceAndSendsNothing)
{
    // The main window gives up on the missing port and stays offline; the
    // host's thread then finds a drive behind the next port.
    StartMainForm();
    ASSERT_TRUE(WaitForState(Offline));
    sim::DriveSimulator* drive = AddDrive(2);
    ASSERT_NE(drive, nullptr);
    FakeHost host;
    ASSERT_TRUE(host.Connect());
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

}  // namespace
