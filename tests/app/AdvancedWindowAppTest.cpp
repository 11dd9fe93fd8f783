// The advanced window as the main window opens it from its action and closes
// it when the link to the drive is lost; on a virtual X server, since the
// window draws with OpenGL.
#include "config/Frmhadvanced.h"
#include "gl/OpenGLTarnPanel.h"
#include "tests/app/AppTestSupport.h"

#include <QPointer>
#include <QTimer>

namespace {

class AdvancedWindowAppTest : public AppTest {};

TEST_F(AdvancedWindowAppTest, OpensOnceWhileOnlineAndClosesWhenTheLinkIsLost)
{
    ASSERT_TRUE(StartOnline());
    Trigger("ShowAdvanced");
    QPointer<TToolWindow> window = mainForm->ToolWindow("ShowAdvanced");
    ASSERT_FALSE(window.isNull());
    ASSERT_NE(qobject_cast<QMdiSubWindow*>(window->parentWidget()), nullptr);
    Trigger("ShowAdvanced");
    EXPECT_EQ(mainForm->MdiArea()->subWindowList().size(), 1);
    auto* panel = window->findChild<TOpenGLTarnPanel*>(QStringLiteral("glPanel"));
    ASSERT_TRUE(WaitUntil([&] { return panel->Initialized(); }, 10000));
    SaveScreenshot(*mainForm, QStringLiteral("main-window-advanced.png"));

    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(mainForm->ToolWindow("ShowAdvanced"), nullptr);
    EXPECT_TRUE(mainForm->MdiArea()->subWindowList().isEmpty());
}

TEST_F(AdvancedWindowAppTest, OpenedAfterTheLinkWasLostClosesAtOnce)
{
    QAction* show = ActionStillEnabledAfterLinkLoss("ShowAdvanced");
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_EQ(mainForm->ToolWindow("ShowAdvanced"), nullptr);
    EXPECT_TRUE(mainForm->MdiArea()->subWindowList().isEmpty());
}

}  // namespace
