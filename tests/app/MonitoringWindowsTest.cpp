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

}  // namespace
