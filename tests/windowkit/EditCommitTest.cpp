// The numeric edit rules every window shares.
#include "tests/support/FakeHost.h"
#include "windowkit/EditColours.h"
#include "windowkit/EditCommit.h"
#include "windowkit/ToolWindow.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace {

// The state colours are set on the palette's Base role, so this shows changed against applied.
QColor Background(const QLineEdit& edit)
{
    return edit.palette().color(QPalette::Base);
}

struct ScanCase {
    const char* typed;
    const char* shownAfter;  // the comma is put back as a point
    std::optional<double> decimal;
    std::optional<std::int64_t> integer;
};

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

// The typed text is set again before the second scan because ScanDecimal rewrites the edit (comma
// to point), and ScanInteger must also start from what was typed.
TEST_P(ScanTest, CommaBecomesPointAndLeadingNumberIsTaken)
{
    const ScanCase& c = GetParam();
    QLineEdit edit;
    edit.setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(ScanDecimal(&edit), c.decimal);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.shownAfter));
    edit.setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(ScanInteger(&edit), c.integer);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.shownAfter));
}

// "0,25,1" shows that every comma turns into a point while only the leading number counts: 0.25 as
// a decimal, 0 as an integer, which stops at the point. ",5" gives 0.5 but no integer, since no
// digit comes before the point.
INSTANTIATE_TEST_SUITE_P(Texts, ScanTest,
                         ::testing::Values(ScanCase{"12,5", "12.5", 12.5, 12}, ScanCase{"  7 A", "  7 A", 7.0, 7},
                                           ScanCase{"-3x", "-3x", -3.0, -3}, ScanCase{"0,25,1", "0.25.1", 0.25, 0},
                                           ScanCase{"", "", std::nullopt, std::nullopt},
                                           ScanCase{"abc", "abc", std::nullopt, std::nullopt},
                                           ScanCase{",5", ".5", 0.5, std::nullopt}, ScanCase{"+42", "+42", 42.0, 42}));

// An edit beside a second control in one window, wired the way windows wire them.
class WiredEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        // The apply step counts its calls and marks the edit applied, which switches its
        // background to the applied colour.
        WireNumericEdit(edit, [this] {
            ++applied;
            MarkApplied(edit);
        });
        // Shown, active and focused, so the focus events the tests send match what a real user's
        // focus change would produce.
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }

    QWidget window;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    int applied = 0;
};

TEST_F(WiredEditTest, ChangeIsOrangeUntilEnterApplies)
{
    edit->setText(QStringLiteral("5"));  // set by the program: a change all the same
    EXPECT_EQ(Background(*edit), EditChangedColour);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Background(*edit), EditAppliedColour);
    // Any typing after an apply turns the edit orange again.
    QTest::keyClicks(edit, QStringLiteral("1"));
    EXPECT_EQ(Background(*edit), EditChangedColour);
}

TEST_F(WiredEditTest, LeavingForAnotherControlActsLikeEnter)
{
    // Tab focus means the user went on to another control in the same window, which applies the
    // value.
    QFocusEvent tabbedAway(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &tabbedAway);
    EXPECT_EQ(applied, 1);
}

TEST_F(WiredEditTest, LosingTheFocusToAnotherWindowAppliesNothing)
{
    // A message box of the apply step, or another window, takes the focus.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent away(QEvent::FocusOut, reason);
        QApplication::sendEvent(edit, &away);
    }
    EXPECT_EQ(applied, 0);
}

// A tool window with one wired edit, as the configuration windows have them.
class EditWindow final : public TToolWindow {
public:
    // A second edit gives the focus somewhere to go inside the window, as in the configuration
    // windows.
    EditWindow(IToolWindowHost& host, int& applied) : TToolWindow(host, QStringLiteral("frmEdit"))
    {
        edit = new QLineEdit(this);
        new QVBoxLayout(this);
        layout()->addWidget(edit);
        layout()->addWidget(new QLineEdit(this));
        WireNumericEdit(edit, [&applied] { ++applied; });
    }
    QLineEdit* edit;
};

TEST(WiredEditInAWindowTest, ClosingTheWindowDropsAValueNotYetApplied)
{
    FakeHost host;
    // Online without a connection is enough for the window, which only asks the host for its state
    // here.
    host.SetState(Online);
    int applied = 0;
    QMdiArea area;
    QPointer<EditWindow> window = new EditWindow(host, applied);
    QMdiSubWindow* frame = area.addSubWindow(window);
    area.show();
    frame->show();
    QApplication::setActiveWindow(&area);
    window->edit->setFocus();
    ASSERT_TRUE(window->edit->hasFocus());
    // The typed digit is pending, not applied, when the window closes.
    QTest::keyClicks(window->edit, QStringLiteral("2"));
    frame->close();  // the focus leaves the edit as the window goes
    EXPECT_EQ(applied, 0);
}

}  // namespace
