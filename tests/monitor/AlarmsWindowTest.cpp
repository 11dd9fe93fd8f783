// The alarms window against a simulated drive, its flags kept fresh by the
// real Monitor poll the way the main window keeps them.
#include "monitor/Frmhalarms.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"
#include "windowkit/Pictures.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Opens TfrmAlarms online against the simulated drive and keeps the alarm list and the status
// label for the tests below.
class AlarmsWindowTest : public WindowOnDriveTest<TfrmAlarms> {
protected:
    // `poll`: the Monitor group is read back to back, as under the main window.
    TfrmAlarms& OpenAlarms(bool poll = true)
    {
        TfrmAlarms& alarms = OpenOnline(poll);
        list = Find<QTreeWidget>("lvAlarms");
        info = Find<QLabel>("lbInfo");
        return alarms;
    }

    // Column 2 of each top-level row, in display order, so comparing these lists also checks the
    // row order.
    QStringList Descriptions() const
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(2);
        return texts;
    }

    // Polls for up to 5000 ms until the rows match exactly, order included. An empty list waits
    // until every row is gone.
    bool WaitForRows(const QStringList& rows) const
    {
        return WaitUntil([&] { return Descriptions() == rows; }, 5000);
    }

    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }

    QTreeWidget* list = nullptr;
    QLabel* info = nullptr;
};

// With no flags raised, the window shows only its fixed layout: a 392×483 window, a 250 ms timer,
// the Time column hidden, a 40-pixel Type column, the history-clear button disabled and picture 0
// on the reset button.
TEST_F(AlarmsWindowTest, NoFlagsGiveAnEmptyListAndTheStatusLine)
{
    TfrmAlarms& alarms = OpenAlarms();
    EXPECT_EQ(alarms.windowTitle(), QStringLiteral("Alarms"));
    EXPECT_EQ(alarms.size(), QSize(392, 483));
    EXPECT_EQ(alarms.findChild<QTimer*>(QStringLiteral("tmr"))->interval(), 250);
    ASSERT_TRUE(WaitUntil([&] { return info->text() == QStringLiteral("Actual Device Status: Ready"); }, 5000));
    EXPECT_EQ(list->topLevelItemCount(), 0);

    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Type"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Time"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Description"));
    EXPECT_TRUE(list->isColumnHidden(1));
    EXPECT_EQ(list->columnWidth(0), 40);
    // "&&" in a caption shows one ampersand.
    EXPECT_EQ(Find<QGroupBox>("gbList")->title(), QStringLiteral("Alarm && Warning List"));
    EXPECT_FALSE(Button("btnHistoryClr")->isEnabled());
    EXPECT_TRUE(ShowsPicture(Button("btnReset")->icon(), Pictures::AlarmImages[0]));
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// The flags are raised as warning 1, then alarm 3, then alarm 0, yet the rows come out as alarm 0,
// alarm 3, warning 1. Alarm rows carry picture 2, the warning row picture 1, and the hidden Time
// column holds "-".
TEST_F(AlarmsWindowTest, AlarmRowsInBitOrderThenWarningRows)
{
    TfrmAlarms& alarms = OpenAlarms();
    Drive().RaiseWarning(1);
    Drive().RaiseAlarm(3);
    Drive().RaiseAlarm(0);
    ASSERT_TRUE(
        WaitForRows({"DC-Bus overvoltage.", "Powerstage temperature is too high.", "Low DC-Bus Voltage Warning."}));
    const char* const icons[] = {Pictures::AlarmImages[2], Pictures::AlarmImages[2], Pictures::AlarmImages[1]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ShowsPicture(list->topLevelItem(i)->icon(0), icons[i])) << i;
        EXPECT_EQ(list->topLevelItem(i)->text(1), QStringLiteral("-"));
    }
    ASSERT_TRUE(WaitUntil([&] { return info->text() == QStringLiteral("Actual Device Status: ALARM"); }, 5000));

    // A selected row stays selected through refreshes while the flags stay
    // as they are (a status the tool shows tells that a refresh has run).
    list->setCurrentItem(list->topLevelItem(1));
    // Changing the status register changes only the status line. Its new text therefore proves
    // that a refresh ran while the flags stayed the same, and the selected row must have survived
    // that refresh.
    Drive().SetRegister(RegDriveStatus, 102);
    ASSERT_TRUE(
        WaitUntil([&] { return info->text() == QStringLiteral("Actual Device Status: Autotunning Active"); }, 5000));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    // The selection is cleared and the status line returns to ALARM before the screenshot is
    // saved.
    list->clearSelection();
    Drive().SetRegister(RegDriveStatus, 800);
    ASSERT_TRUE(WaitUntil([&] { return info->text() == QStringLiteral("Actual Device Status: ALARM"); }, 5000));
    SaveScreenshot(alarms, QStringLiteral("alarms-window.png"));
}

TEST_F(AlarmsWindowTest, RunningDriveShowsItsStatus)
{
    OpenAlarms();
    Drive().SetServoOn(true);
    EXPECT_TRUE(WaitUntil([&] { return info->text() == QStringLiteral("Actual Device Status: Running"); }, 5000));
}

// Writes are cleared first, so only the reset is counted. They are read straight after the click
// with no wait, so the reset must have been written by then: one single-register write (function
// 6) of the value 1.
TEST_F(AlarmsWindowTest, ResetReachesRegister10001AndClearsTheList)
{
    OpenAlarms();
    Drive().RaiseAlarm(1);
    ASSERT_TRUE(WaitForRows({"Overload."}));
    Drive().ClearWrites();
    Button("btnReset")->click();
    const std::vector<sim::WriteRecord> writes = Drive().Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].reg, RegAlarmReset);
    EXPECT_EQ(writes[0].words, std::vector<std::uint16_t>({1}));
    EXPECT_TRUE(WaitForRows({}));
    EXPECT_TRUE(WaitUntil([&] { return info->text() == QStringLiteral("Actual Device Status: Ready"); }, 5000));
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(AlarmsWindowTest, FailedResetIsReported)
{
    // Without polling, the injected exception replies, one for each of TThModComm::SyncAttempts,
    // are all taken by the reset itself. That makes every attempt fail, and the user gets one
    // message with no caption and no icon.
    OpenAlarms(false);  // nothing else on the line takes the faults
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    Button("btnReset")->click();
    const QList<RecordedMessage> messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Alarm reset failed! (ModBus Thread Info)"));
    EXPECT_EQ(messages[0].caption, QString());
    EXPECT_EQ(messages[0].icon, MessageIcon::None);
    // A failed reset logs no write and leaves the window open.
    EXPECT_TRUE(Drive().Writes().empty());
    EXPECT_FALSE(window->IsClosed());
}

}  // namespace
