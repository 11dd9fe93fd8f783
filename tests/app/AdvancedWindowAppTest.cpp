// The advanced window as the main window opens it from its action, its panel
// drawing (opening once and closing with the link: the tool window tables);
// on a virtual X server, since the window draws with OpenGL.
#include "config/Frmhadvanced.h"
#include "gl/OpenGLTarnPanel.h"
#include "tests/app/AppTestSupport.h"

#include <QPointer>
#include <QTimer>

namespace {

class AdvancedWindowAppTest : public AppTest {};

TEST_F(AdvancedWindowAppTest, OpensWhileOnlineWithItsPanelDrawing)
{
    ASSERT_TRUE(StartOnline());
    Trigger("ShowAdvanced");
    QPointer<TToolWindow> window = mainForm->ToolWindow("ShowAdvanced");
    ASSERT_FALSE(window.isNull());
    auto* panel = window->findChild<TOpenGLTarnPanel*>(QStringLiteral("glPanel"));
    ASSERT_TRUE(WaitUntil([&] { return panel->Initialized(); }, 10000));
    SaveScreenshot(*mainForm, QStringLiteral("main-window-advanced.png"));
}

}  // namespace
