// The communication settings window against a simulated drive.
#include "config/Frmhcomm.h"
#include "sim/DriveSimulator.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowOnDriveTest.h"

#include <QComboBox>
#include <QGroupBox>

namespace {

class CommWindowTest : public WindowOnDriveTest<TfrmComm> {
protected:
    QComboBox* List() const { return Find<QComboBox>("cbCANAddress"); }
    // As the user picks an entry from the list.
    void Pick(int index) const
    {
        List()->setCurrentIndex(index);
        // setCurrentIndex alone does not emit QComboBox::activated, which Qt emits only for a
        // user's choice, so it is emitted by hand.
        emit List()->activated(index);
    }
};

TEST_F(CommWindowTest, DriveAddressIsSelectedWithoutWritingAndAPickIsWritten)
{
    // Register 2010 holds the CAN node address the list shows.
    Drive().SetRegister(2010, 3);
    TfrmComm& comm = OpenOnline(false);
    EXPECT_EQ(comm.windowTitle(), QStringLiteral("Communication"));
    EXPECT_EQ(Find<QGroupBox>("gbCANAddress")->title(), QStringLiteral("Can Node Address"));
    ASSERT_EQ(List()->count(), 6);
    EXPECT_EQ(List()->itemText(0), QStringLiteral("0x00"));
    EXPECT_EQ(List()->itemText(5), QStringLiteral("0x05"));
    EXPECT_EQ(List()->currentText(), QStringLiteral("0x03"));
    EXPECT_FALSE(List()->isEditable());
    // Selecting the drive's address on opening writes nothing back.
    EXPECT_TRUE(WritesOf(Drive()).empty());
    EXPECT_TRUE(prompts.Messages().isEmpty());
    SaveScreenshot(comm, QStringLiteral("communication.png"));

    Pick(5);
    // A pick writes its list index as the address.
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2010, 5}}));
}

TEST_F(CommWindowTest, AddressOutOfRangeIsToldAndLeavesNoSelectionUntilAPick)
{
    // 6 is one past the last entry, 0x05.
    Drive().SetRegister(2010, 6);
    OpenOnline(false);
    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("CAN Node ID out of range!")});
    // -1 means no entry is selected.
    EXPECT_EQ(List()->currentIndex(), -1);
    EXPECT_TRUE(WritesOf(Drive()).empty());
    Pick(0);
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2010, 0}}));
    EXPECT_EQ(Drive().Register(2010), 0);
}

TEST_F(CommWindowTest, UnreadAddressSelectsNothing)
{
    Drive().SetRegister(2010, 4);
    ASSERT_TRUE(host.Connect());
    // The fault is injected SyncAttempts times, so every attempt to read the address fails.
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    window = host.Open<TfrmComm>();
    ASSERT_FALSE(window->IsClosed());
    EXPECT_EQ(List()->currentIndex(), -1);
    // A failed read selects nothing and is not reported as an address out of range.
    EXPECT_FALSE(prompts.Texts().contains(QStringLiteral("CAN Node ID out of range!")));
}

TEST_F(CommWindowTest, OpenedOfflineClosesAtOnceWithoutTouchingTheDrive)
{
    window = host.Open<TfrmComm>();
    EXPECT_TRUE(window->IsClosed());
    // The host records the window that closed itself.
    EXPECT_EQ(host.closed.size(), 1u);
    // No request reached the drive.
    EXPECT_EQ(Drive().RequestCount(), 0u);
}

// The window stays open when the connection ends; a pick then reaches no
// drive, and the list goes back to the address the drive was last known to hold.
TEST_F(CommWindowTest, PickWhileNotOnlineIsToldWritesNothingAndSelectsTheDriveAddressAgain)
{
    Drive().SetRegister(2010, 2);
    OpenOnline(false);
    host.Disconnect();
    // Requests are counted after the disconnect, so the pick must add none.
    const std::uint64_t requests = Drive().RequestCount();
    Pick(1);
    EXPECT_FALSE(window->IsClosed());
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Not connected: the CAN node address was not written."));
    EXPECT_EQ(prompts.Messages()[0].caption, QStringLiteral("Error!"));
    // After the failed pick the list shows the address last read from the drive, 0x02.
    EXPECT_EQ(List()->currentText(), QStringLiteral("0x02"));
    EXPECT_EQ(Drive().RequestCount(), requests);
    EXPECT_EQ(Drive().Register(2010), 2);
}

TEST_F(CommWindowTest, PickAfterAReconnectGoesThroughTheNewConnection)
{
    Drive().SetRegister(2010, 2);
    OpenOnline(false);
    host.Disconnect();
    ASSERT_TRUE(host.Connect());
    // The pick after reconnecting must use the new connection, not the one that ended.
    Pick(5);
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2010, 5}}));
    EXPECT_EQ(List()->currentText(), QStringLiteral("0x05"));
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(CommWindowTest, RefusedPickSelectsTheDriveAddressAgain)
{
    Drive().SetRegister(2010, 2);
    OpenOnline(false);
    // This pick succeeds, so 4 becomes the last known drive address.
    Pick(4);
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    // Every attempt of this write is refused; the register keeps 4 and the list goes back to 0x04.
    Pick(1);
    EXPECT_EQ(Drive().Register(2010), 4);
    EXPECT_EQ(List()->currentText(), QStringLiteral("0x04"));
}

}  // namespace
