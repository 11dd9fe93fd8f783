// The alarms and jog windows as the main window opens them from its actions
// (opening once and closing with the link: the tool window tables).
#include "monitor/Frmhalarms.h"
#include "monitor/Frmhjog.h"
#include "tests/app/AppTestSupport.h"

#include <QPointer>

namespace {

class MonitoringWindowsTest : public AppTest {
protected:
    // Opens the window of `action` and lets `works` see it at work.
    void OpenAndUse(const char* action, QSize client, const std::function<bool(QWidget&)>& works)
    {
        Trigger(action);
        QPointer<TToolWindow> window = mainForm->ToolWindow(action);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(window->size(), client);
        EXPECT_TRUE(WaitUntil([&] { return !window.isNull() && works(*window); }, 5000));
    }
};

TEST_F(MonitoringWindowsTest, AlarmsWindowOpensFromItsActionAndShowsTheDrivesAlarms)
{
    ASSERT_TRUE(StartOnline());
    Drive().RaiseAlarm(1);
    OpenAndUse("ShowAlarms", QSize(392, 483), [](QWidget& window) {
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvAlarms"));
        return list->topLevelItemCount() == 1 && list->topLevelItem(0)->text(2) == QStringLiteral("Overload.");
    });
}

TEST_F(MonitoringWindowsTest, JogWindowOpensFromItsActionAndShowsTheDrivesFunctions)
{
    ASSERT_TRUE(StartOnline());
    Drive().SetRegister(2902, 5);  // input 2 "Servo On"
    OpenAndUse("ShowJog", QSize(592, 334), [](QWidget& window) {
        return static_cast<TfrmJog&>(window).RowItem(2)->text(TfrmJog::ColumnFunction) == QStringLiteral("Servo On");
    });
}

// With the alarms window closed the status bar shows what the Monitor poll
// reports, on red for alarms and yellow for warnings only; a click or Enter
// opens the alarms window.
TEST_F(MonitoringWindowsTest, AlarmPanelCountsAlarmsAndWarningsAndOpensTheAlarmsWindow)
{
    ASSERT_TRUE(StartOnline());
    auto* panel = mainForm->findChild<QLabel*>(QStringLiteral("AlarmPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->text().isEmpty());
    EXPECT_FALSE(panel->autoFillBackground());

    Drive().RaiseWarning(4);
    ASSERT_TRUE(WaitUntil([&] { return panel->text() == QStringLiteral("1 warning"); }, 5000));
    EXPECT_TRUE(panel->autoFillBackground());
    const QColor warningColour = panel->palette().color(QPalette::Window);
    Drive().RaiseAlarm(1);
    Drive().RaiseAlarm(3);
    ASSERT_TRUE(WaitUntil([&] { return panel->text() == QStringLiteral("2 alarms, 1 warning"); }, 5000))
        << panel->text().toStdString();
    const QColor alarmColour = panel->palette().color(QPalette::Window);
    EXPECT_NE(alarmColour, warningColour);
    EXPECT_GT(alarmColour.red(), 2 * alarmColour.green());       // red
    EXPECT_GT(warningColour.green(), 2 * warningColour.blue());  // yellow
    SaveScreenshot(*mainForm, "main-window-alarm-panel.png");

    ASSERT_TRUE(WaitUntil([&] { return Action("ShowAlarms")->isEnabled(); }, 2000));
    QTest::mouseClick(panel, Qt::LeftButton);
    ASSERT_NE(mainForm->ToolWindow("ShowAlarms"), nullptr);
    CloseChild(mainForm->ToolWindow("ShowAlarms"));
    ASSERT_TRUE(WaitUntil([&] { return mainForm->ToolWindow("ShowAlarms") == nullptr; }, 5000));
    EXPECT_EQ(panel->focusPolicy(), Qt::StrongFocus);  // reachable by Tab while it shows something
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_NE(mainForm->ToolWindow("ShowAlarms"), nullptr);

    Drive().ResetAlarm();
    ASSERT_TRUE(WaitUntil([&] { return panel->text().isEmpty(); }, 5000)) << panel->text().toStdString();
    EXPECT_FALSE(panel->autoFillBackground());
}

}  // namespace
