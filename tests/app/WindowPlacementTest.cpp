// Where the main window opens its child windows: fully inside the visible
// workspace, at its top left when larger, with scroll bars to reach the rest.
#include "app/MdiArrange.h"
#include "tests/app/AppTestSupport.h"

#include <QScrollBar>

namespace {

class WindowPlacementTest : public AppTest {
protected:
    // Each open child window lies inside the workspace, or starts at its
    // top left along an edge where it is larger.
    void ExpectAllInside() const
    {
        const QRect area = mainForm->MdiArea()->viewport()->rect();
        for (QMdiSubWindow* frame : mainForm->MdiArea()->subWindowList()) {
            SCOPED_TRACE(frame->windowTitle().toStdString());
            const QRect g = frame->geometry();
            if (g.width() <= area.width()) {
                EXPECT_GE(g.left(), 0);
                EXPECT_LE(g.right(), area.right());
            } else {
                EXPECT_EQ(g.left(), 0);
            }
            if (g.height() <= area.height()) {
                EXPECT_GE(g.top(), 0);
                EXPECT_LE(g.bottom(), area.bottom());
            } else {
                EXPECT_EQ(g.top(), 0);
            }
        }
    }
};

TEST(PositionInside, MovesJustFarEnoughOrToTheTopLeftEdge)
{
    const QSize area(800, 600);
    EXPECT_EQ(PositionInside(QRect(100, 50, 300, 200), area), QPoint(100, 50));     // inside: stays
    EXPECT_EQ(PositionInside(QRect(600, 500, 300, 200), area), QPoint(500, 400));   // past the corner
    EXPECT_EQ(PositionInside(QRect(-20, -5, 300, 200), area), QPoint(0, 0));        // before the edges
    EXPECT_EQ(PositionInside(QRect(200, 300, 900, 200), area), QPoint(0, 300));     // wider than the area
    EXPECT_EQ(PositionInside(QRect(200, 300, 300, 700), area), QPoint(200, 0));     // taller than the area
}

TEST_F(WindowPlacementTest, ToolWindowsOpenInsideTheWorkspace)
{
    ASSERT_TRUE(StartOnline());
    for (const char* action : {"ShowMonitor", "ShowJog", "ShowAlarms", "ShowIOAssign", "ShowMonitor", "ShowPIDTuning"}) {
        SCOPED_TRACE(action);
        Trigger(action);
        ExpectAllInside();
    }
    CloseChild(mainForm->ToolWindow("ShowPIDTuning"));
    ASSERT_TRUE(WaitUntil([&] { return mainForm->ToolWindow("ShowPIDTuning") == nullptr; }, 5000));
    Trigger("ShowPIDTuning");  // its second opening
    ExpectAllInside();
    SaveScreenshot(*mainForm, "main-window-placed.png");
}

TEST_F(WindowPlacementTest, AWindowLargerThanTheWorkspaceOpensTopLeftAndTheWorkspaceScrolls)
{
    StartMainForm();
    mainForm->resize(600, 420);
    ASSERT_TRUE(WaitForState(Online));
    Trigger("ShowMonitor");
    QMdiSubWindow* frame = mainForm->MdiArea()->subWindowList().value(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_TRUE(WaitUntil([&] {
        return mainForm->MdiArea()->horizontalScrollBar()->isVisible() &&
               mainForm->MdiArea()->verticalScrollBar()->isVisible();
    }, 5000));
}

}  // namespace
