// The motor parameters and communication settings windows as the main window
// opens them from its actions: the motor window goes with the link or a
// running drive, the communication window stays.
#include "config/Frmhcomm.h"
#include "config/Frmhmotorparams.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/DriveWrites.h"

#include <QComboBox>
#include <QPointer>

namespace {

class ConfigWindowsTest : public AppTest {};

// Closing with the link: the tool window tables.
TEST_F(ConfigWindowsTest, MotorWindowOpensOnceAndClosesWhenTheDriveRuns)
{
    ASSERT_TRUE(StartOnline());
    TMainForm& form = *mainForm;
    Trigger("ShowMotorParams");
    QPointer<TToolWindow> motor = form.ToolWindow("ShowMotorParams");
    ASSERT_FALSE(motor.isNull());
    ASSERT_NE(qobject_cast<QMdiSubWindow*>(motor->parentWidget()), nullptr);
    Trigger("ShowMotorParams");
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);

    Drive().SetServoOn(true);
    EXPECT_TRUE(WaitUntil([&] { return motor.isNull(); }, 5000));
    EXPECT_EQ(form.ToolWindow("ShowMotorParams"), nullptr);
    EXPECT_TRUE(prompts.Messages().isEmpty());

    Drive().SetServoOn(false);
    ASSERT_TRUE(WaitUntil([&] { return form.CurrentComm()->RegisterImage[RegDriveStatus].UValue != 101; }, 5000));
    Trigger("ShowMotorParams");
    EXPECT_NE(form.ToolWindow("ShowMotorParams"), nullptr);  // once at rest again
}

TEST_F(ConfigWindowsTest, CommunicationWindowStaysWhenTheLinkIsLostAndClosesAtOnceWhenOpenedOffline)
{
    Drive().SetRegister(2010, 4);
    ASSERT_TRUE(StartOnline());
    TMainForm& form = *mainForm;
    Trigger("ShowCommParams");
    QPointer<TToolWindow> comm = form.ToolWindow("ShowCommParams");
    ASSERT_FALSE(comm.isNull());
    EXPECT_EQ(comm->findChild<QComboBox*>(QStringLiteral("cbCANAddress"))->currentText(), QStringLiteral("0x04"));

    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_FALSE(comm.isNull());
    EXPECT_EQ(form.ToolWindow("ShowCommParams"), comm.data());

    CloseChild(comm);
    ASSERT_TRUE(WaitUntil([&] { return comm.isNull(); }, 5000));
    Action("ShowCommParams")->trigger();  // offline
    EXPECT_EQ(form.ToolWindow("ShowCommParams"), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return form.MdiArea()->subWindowList().isEmpty(); }, 5000));
}

// The window outlives the link: once the drive is back and connected again,
// a pick goes to it through the new connection.
TEST_F(ConfigWindowsTest, CommunicationWindowWritesAPickThroughTheNextConnection)
{
    Drive().SetRegister(2010, 4);
    ASSERT_TRUE(StartOnline());
    Trigger("ShowCommParams");
    QPointer<TToolWindow> comm = mainForm->ToolWindow("ShowCommParams");
    ASSERT_FALSE(comm.isNull());
    auto* list = comm->findChild<QComboBox*>(QStringLiteral("cbCANAddress"));

    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Connection Lost.")), 1);
    ASSERT_TRUE(Drive().Replug());
    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Online));
    ASSERT_FALSE(comm.isNull());

    Drive().ClearWrites();
    list->setCurrentIndex(5);
    emit list->activated(5);
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2010, 5}}));
    EXPECT_EQ(list->currentText(), QStringLiteral("0x05"));
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Not connected: the CAN node address was not written.")), 0);
}

}  // namespace
