/*
 * Checks the connection decisions as plain functions, with no window or thread. It covers the
 * state reached from a connection report, the status bar indicator for each state and blink phase,
 * the reconnect note, which drive actions are enabled, monitor slot choice, tiling rectangles and
 * the error display wrapper. Each function gets plain values, and its result is compared field by
 * field, so the tests need no order between them. The two parameterized suites run one test body
 * over a table of rows, one row per state or combination.
 */
#include "app/ConnectionLogic.h"
#include "app/ErrorDisplay.h"
#include "app/MdiArrange.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// One row of the state table: the state the window is in, what the thread reported, and the
// decision expected from that pair.
struct ChangeCase {
    ConnectionState current;
    bool connected;
    ConnectionState next;
    bool startPolling;
    bool closesToolWindows;
    const char* error;   // nullptr: no message
    bool watch = false;  // waits for the drive to answer again
};

class ConnectionChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ConnectionChangeTest, FollowsTheStateTable)
{
    const ChangeCase& c = GetParam();
    const ConnectionChange change = DecideConnectionChange(c.current, c.connected);
    EXPECT_EQ(change.next, c.next);
    EXPECT_EQ(change.startPolling, c.startPolling);
    EXPECT_EQ(change.closeToolWindows, c.closesToolWindows);
    // The table does not list dropping the connection: it is expected exactly when the report says
    // not connected, whatever the current state.
    EXPECT_EQ(change.dropConnection, !c.connected);
    EXPECT_EQ(change.watchForDrive, c.watch);
    EXPECT_EQ(change.errorText, c.error != nullptr ? QString::fromUtf8(c.error) : QString());
}

// Only a link lost while online asks to watch for the drive. Closing with a connected report stays
// Closing and starts nothing. Every not-connected row closes the tool windows, but only the
// Connecting and Online rows carry a message.
INSTANTIATE_TEST_SUITE_P(States, ConnectionChangeTest,
                         ::testing::Values(ChangeCase{Connecting, true, Online, true, false, nullptr},
                                           ChangeCase{Connecting, false, Offline, false, true,
                                                      "MODBUS-RTU Connection failed!\nCheck cable and powersupply\n"
                                                      "Download user manual from http://www.dizudi.com"},
                                           ChangeCase{Online, false, Offline, false, true, "Connection Lost.", true},
                                           ChangeCase{Closing, true, Closing, false, false, nullptr},
                                           ChangeCase{Closing, false, Offline, false, true, nullptr},
                                           // The second notification of a failed scan finds the window offline.
                                           ChangeCase{Offline, false, Offline, false, true, nullptr}));

// In Connecting and Closing the connected picture follows the blink phase, on when blink is true
// and off when false; Online and Offline show a fixed picture.
struct IndicatorCase {
    ConnectionState state;
    bool blink;
    bool connectedPicture;
    bool errorPicture;
    const char* text;
};

class IndicatorTest : public ::testing::TestWithParam<IndicatorCase> {};

TEST_P(IndicatorTest, ShowsStateInStatusBar)
{
    const IndicatorCase& c = GetParam();
    const ConnectionIndicator indicator = IndicatorFor(c.state, c.blink);
    EXPECT_EQ(indicator.connectedPicture, c.connectedPicture);
    EXPECT_EQ(indicator.errorPicture, c.errorPicture);
    // The text is compared as a C string by content, not by pointer.
    EXPECT_STREQ(indicator.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(States, IndicatorTest,
                         ::testing::Values(IndicatorCase{Connecting, true, true, false, "Connecting..."},
                                           IndicatorCase{Connecting, false, false, false, "Connecting..."},
                                           IndicatorCase{Online, false, true, false, "online"},
                                           IndicatorCase{Closing, true, true, false, "Closing connection..."},
                                           IndicatorCase{Closing, false, false, false, "Closing connection..."},
                                           IndicatorCase{Offline, true, false, true, "offline"}));

// The third argument asks for the waiting form: the offline picture stays, and the text gets a
// dash and the waiting note.
TEST(WatchIndicator, SaysTheWindowWaitsForTheDriveWithTheOfflinePicture)
{
    const ConnectionIndicator indicator = IndicatorFor(Offline, true, true);
    EXPECT_FALSE(indicator.connectedPicture);
    EXPECT_TRUE(indicator.errorPicture);
    EXPECT_EQ(QString::fromUtf8(indicator.text), QStringLiteral("offline \u2014 waiting for the drive"));
}

// Seconds are rounded to one decimal: 4.24 gives 4.2 and 12.06 gives 12.1. Zero changes leave out
// the warning, and a count of 1 takes the singular "change".
TEST(ReconnectedNote, GivesTheTimeAwayAndTheChangesThatMayBeLost)
{
    EXPECT_EQ(ReconnectedText(4.24, 0), QStringLiteral("Reconnected after 4.2 s"));
    EXPECT_EQ(ReconnectedText(12.06, 3),
              QStringLiteral("Reconnected after 12.1 s \u2014 3 changes may have been lost if the drive restarted"));
    EXPECT_EQ(ReconnectedText(0.5, 1),
              QStringLiteral("Reconnected after 0.5 s \u2014 1 change may have been lost if the drive restarted"));
}

TEST(DriveActions, AreEnabledOnlyOnline)
{
    EXPECT_FALSE(DriveActionsEnabled(Connecting));
    EXPECT_TRUE(DriveActionsEnabled(Online));
    EXPECT_FALSE(DriveActionsEnabled(Closing));
    EXPECT_FALSE(DriveActionsEnabled(Offline));
}

// Each index is a slot and true means taken. The lowest false index is returned, so {true, false,
// true} gives 1, and -1 means all three are taken.
TEST(MonitorSlots, LowestFreeSlotIsTaken)
{
    EXPECT_EQ(LowestFreeMonitorSlot({false, false, false}), 0);
    EXPECT_EQ(LowestFreeMonitorSlot({true, false, true}), 1);
    EXPECT_EQ(LowestFreeMonitorSlot({false, true, true}), 0);
    EXPECT_EQ(LowestFreeMonitorSlot({true, true, true}), -1);
}

// The length is divided by the count, and the last pane takes the remainder: 100 / 3 gives 33, 33
// and 100 - 66 = 34. True stacks along the height, false splits the width, and a count of 0 gives
// no rectangles.
TEST(TileRects, SplitTheAreaWithoutGapsOrOverlap)
{
    const QList<QRect> stacked = TileRects(QSize(300, 100), 3, true);
    ASSERT_EQ(stacked.size(), 3);
    EXPECT_EQ(stacked[0], QRect(0, 0, 300, 33));
    EXPECT_EQ(stacked[1], QRect(0, 33, 300, 33));
    EXPECT_EQ(stacked[2], QRect(0, 66, 300, 34));
    const QList<QRect> sideBySide = TileRects(QSize(300, 100), 2, false);
    ASSERT_EQ(sideBySide.size(), 2);
    EXPECT_EQ(sideBySide[0], QRect(0, 0, 150, 100));
    EXPECT_EQ(sideBySide[1], QRect(150, 0, 150, 100));
    EXPECT_TRUE(TileRects(QSize(300, 100), 0, true).isEmpty());
}

// The exception's text is shown once as an error message and false is returned. A callable that
// does not throw returns its own result, and no message is added.
TEST(GeneralErrorDisplay, ShowsAnEscapedErrorAndCarriesOn)
{
    RecordingPrompts prompts;
    EXPECT_FALSE(DeliverShowingErrors([]() -> bool { throw std::runtime_error("Disk full"); }));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Disk full"));
    EXPECT_EQ(prompts.Messages()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(DeliverShowingErrors([] { return true; }));
    EXPECT_EQ(prompts.Messages().size(), 1);
}

}  // namespace
