// Help without a compiled help file: the user guide in the tool's own help
// window, at the page of the window that has the focus.
#include "app/DesktopOpen.h"
#include "app/HelpWindow.h"
#include "app/InstallPlaces.h"
#include "tests/app/AppTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>

namespace {

using HelpTest = NoDriveTest;

// Gives "file#fragment", or just the file name when there is no fragment, so it can be compared
// with the page names in the user guide.
QString OpenPage(const THelpWindow& help)
{
    const QUrl page = help.CurrentPage();
    return page.fragment().isEmpty() ? page.fileName() : page.fileName() + QLatin1Char('#') + page.fragment();
}

TEST_F(HelpTest, GuideOpensInTheToolWhenThereIsNoHelpFile)
{
    QList<QUrl> opened;
    // The opener only records URLs here, so a hand-off to the desktop can be seen without
    // launching anything.
    SetDefaultHandlerOpener([&opened](const QUrl& url) { opened << url; });
    StartMainForm();
    Action("Contents1")->trigger();
    // Cleared at once: the recorder captures the local list, which ends with this test.
    SetDefaultHandlerOpener({});

    // With no compiled help file in the working directory, nothing goes to the desktop and the
    // guide shows in the tool's own window.
    EXPECT_TRUE(opened.isEmpty());
    THelpWindow* help = mainForm->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(OpenPage(*help), QStringLiteral("index.html"));
    const auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("First connection")));
    SaveScreenshot(*help, QStringLiteral("help-window.png"));
}

using HelpOnlineTest = AppTest;

TEST_F(HelpOnlineTest, F1OpensThePageOfTheFocusedWindow)
{
    ASSERT_TRUE(StartOnline());
    mainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainForm.get()));
    Trigger("ShowAlarms");
    TToolWindow* alarms = mainForm->ToolWindow("ShowAlarms");
    ASSERT_NE(alarms, nullptr);
    alarms->setFocus();
    // Makes sure the alarms window is the active child, because F1 picks the page of that window.
    ASSERT_EQ(mainForm->MdiArea()->currentSubWindow()->widget(), alarms);

    // Sends the key to the widget that holds the focus, or to the alarms window when no widget has
    // it.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : alarms, Qt::Key_F1);
    THelpWindow* help = mainForm->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(OpenPage(*help), QStringLiteral("alarms.html"));

    // With no child window left, the main window's page: the contents.
    alarms->CloseWindow();
    ASSERT_TRUE(WaitUntil([&] { return mainForm->ToolWindow("ShowAlarms") == nullptr; }, 2000));
    Action("Contents1")->trigger();
    EXPECT_EQ(OpenPage(*help), QStringLiteral("index.html"));
}

TEST(GuidePagesTest, EveryWindowHasItsPageInTheGuide)
{
    const QString guide = UserGuideFolder();
    ASSERT_FALSE(guide.isEmpty());
    struct Case {
        const char* window;
        const char* page;
    } const cases[] = {
        {"MainForm", "index.html"},
        {"frmParameters0", "monitor.html"},
        {"frmParameters2", "monitor.html"},
        {"frmJog", "jog.html"},
        {"frmAlarms", "alarms.html"},
        {"frmMotorParams", "motor.html"},
        {"frmPIDTuning", "pid.html"},
        {"frmIOAssign", "io-signals.html"},
        {"frmComm", "communication.html"},
        {"frmAdvanced", "advanced.html"},
        {"frmCompare", "parameter-files.html#compare"},
        {"frmCfgLoad", "parameter-files.html#upload"},
        {"frmRecording", "recording.html"},
        {"frmFastScope", "fastscope.html"},
    };
    for (const Case& c : cases) {
        const QString page = GuidePageFor(QString::fromLatin1(c.window));
        EXPECT_EQ(page, QString::fromLatin1(c.page)) << c.window;
        // Section 0 is the file and section 1 the anchor. For "parameter-files.html#compare" the
        // file parameter-files.html must open and contain id="compare".
        const QString file = page.section(QLatin1Char('#'), 0, 0);
        QFile html(QDir(guide).filePath(file));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString anchor = page.section(QLatin1Char('#'), 1);
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(html.readAll().contains(QStringLiteral("id=\"%1\"").arg(anchor).toUtf8())) << c.page;
        }
    }
}

}  // namespace
