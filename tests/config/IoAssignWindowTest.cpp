// The IO signal window against a simulated drive through the real
// communication thread: the list it reads, the menu a selection is offered,
// and the words its choices write, counted in the drive's own log.
#include "config/Frmhioassign.h"
#include "sim/DriveSimulator.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"
#include "windowkit/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <utility>
#include <vector>

namespace {

using Column = TfrmIOAssign::Column;
using Write = DriveWrite;

class IoAssignWindowTest : public WindowOnDriveTest<TfrmIOAssign> {
protected:
    TfrmIOAssign& Open()
    {
        TfrmIOAssign& assign = OpenOnline(false);
        list = Find<QTreeWidget>("lvSignals");
        menu = Find<QMenu>("lvPopUp");
        return assign;
    }

    // Selects exactly `rows`: a click on the first, Ctrl+click on the others.
    void Select(const std::vector<int>& rows)
    {
        list->clearSelection();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QRect cell = list->visualItemRect(window->RowItem(rows[i]));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              cell.center());
        }
    }
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        for (int row = 0; row < IoSignals::RowCount; ++row) {
            if (list->selectionModel()->isSelected(
                    list->model()->index(row < 6 ? row : row - 6, 0, list->model()->index(row < 6 ? 0 : 1, 0))))
                rows.push_back(row);
        }
        return rows;
    }

    // The captions of the visible menu items in order ("-" for the separator,
    // "[x] Invert" when ticked).
    QStringList Offered() const
    {
        QStringList captions;
        for (const QAction* action : menu->actions()) {
            if (!action->isVisible())
                continue;
            if (action->isSeparator())
                captions << QStringLiteral("-");
            else
                captions << (action->isChecked() ? QStringLiteral("[x] ") : QString()) + action->text();
        }
        return captions;
    }

    void Choose(const QString& caption)
    {
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && action->text() == caption) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "not offered: " << caption.toStdString();
    }

    std::vector<Write> Writes() { return WritesOf(Drive()); }

    QString Function(int row) const { return window->RowItem(row)->text(Column::ColumnFunction); }
    bool Inverted(int row) const
    {
        return ShowsPicture(window->RowItem(row)->icon(Column::ColumnInv), Pictures::IoSignalImages[2]);
    }

    QTreeWidget* list = nullptr;
    QMenu* menu = nullptr;
};

TEST_F(IoAssignWindowTest, ListsSixInputsAndThreeOutputsWithTheirFunctions)
{
    sim::DriveSimulator& drive = Drive();
    drive.SetRegister(2901, 0x8003);  // input 1 "Limit [+]", inverted
    drive.SetRegister(2905, 6);       // input 5 "Unused"
    drive.SetRegister(2909, 0x8004);  // output 1 "Brake", inverted
    drive.SetRegister(2910, 9);       // output 2: a code without a name
    TfrmIOAssign& assign = Open();
    EXPECT_EQ(assign.windowTitle(), QStringLiteral("I/O Functions"));
    EXPECT_EQ(Find<QGroupBox>("gbSignalSelect")->title(), QStringLiteral("Signal select"));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    const QStringList headers = {"I/O", "Signal", "Function", "Inv"};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(list->headerItem()->text(c), headers[c]);

    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Inputs"));
    EXPECT_EQ(list->topLevelItem(0)->childCount(), 6);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Outputs"));
    EXPECT_EQ(list->topLevelItem(1)->childCount(), 3);
    const QStringList signalNames = {"Input 0", "Input 1",  "Input 2",  "Input 3", "Input 4",
                                     "Input 5", "Output 0", "Output 1", "Output 2"};
    const QStringList functions = {"Alarm Reset", "Limit [+]", "E-STOP", "Limit [+]",  "Limit [-]",
                                   "Unused",      "Alarm",     "Brake",  "Unknown (9)"};
    const std::vector<bool> inverted = {false, true, false, false, false, false, false, true, false};
    for (int row = 0; row < IoSignals::RowCount; ++row) {
        const QTreeWidgetItem* item = assign.RowItem(row);
        EXPECT_EQ(item->text(Column::ColumnIo), QString()) << row;
        EXPECT_TRUE(ShowsPicture(item->icon(Column::ColumnIo), Pictures::IoSignalImages[row < 6 ? 0 : 1])) << row;
        EXPECT_EQ(item->text(Column::ColumnSignal), signalNames[row]) << row;
        EXPECT_EQ(Function(row), functions[row]) << row;
        EXPECT_EQ(Inverted(row), inverted[row]) << row;
    }
    // Nothing selected: nothing offered, and the keys open no empty menu.
    EXPECT_TRUE(Offered().isEmpty());
    QTest::keyClick(list, Qt::Key_Menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(prompts.Messages().isEmpty());

    Select({1});
    assign.PopupAtSelection();
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    SaveScreenshotWithPopup(assign, *menu, QStringLiteral("io-assign-window-menu.png"));
    menu->close();

    // Enter and a double click open the menu too.
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }, 2000));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    menu->close();
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }, 2000));
    emit list->itemDoubleClicked(assign.RowItem(1), Column::ColumnFunction);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    menu->close();
}

TEST_F(IoAssignWindowTest, MenuOffersTheFunctionsASelectionMayTake)
{
    // Inputs: 0 "Home", 1, 4 and 5 "Unused", 2 "E-STOP" inverted, 3 "Limit [+]";
    // outputs 0 to 2 "Alarm", "Home Sync Out" and "Warning". The function the
    // selection holds is ticked.
    for (const auto& [reg, word] :
         {Write{2900, 1}, Write{2901, 6}, Write{2902, 0x8002}, Write{2904, 6}, Write{2905, 6}})
        Drive().SetRegister(reg, word);
    Open();
    struct Case {
        std::vector<int> selected;
        std::vector<int> kept;
        QStringList offered;
    };
    const Case cases[] = {
        {{1}, {1}, {"Alarm Reset", "Limit [-]", "Servo On", "[x] Unused", "-", "Invert"}},
        {{0}, {0}, {"Alarm Reset", "[x] Home", "Limit [-]", "Servo On", "Unused", "-", "Invert"}},
        {{2}, {2}, {"Alarm Reset", "[x] E-STOP", "Limit [-]", "Servo On", "Unused", "-", "[x] Invert"}},
        {{0, 1}, {0, 1}, {"Unused", "-", "Invert"}},
        {{2, 4}, {2, 4}, {"Unused", "-", "[x] Invert"}},
        {{6, 8}, {6, 8}, {"Always On", "Always Off", "-", "Invert"}},
        {{7}, {7}, {"[x] Home Sync Out", "On Position", "Brake", "Always On", "Always Off", "-", "Invert"}},
        // An input and an output: the output is deselected, the menu is the input's.
        {{0, 7}, {0}, {"Alarm Reset", "[x] Home", "Limit [-]", "Servo On", "Unused", "-", "Invert"}},
        {{6, 3, 8}, {3}, {"Alarm Reset", "[x] Limit [+]", "Limit [-]", "Servo On", "Unused", "-", "Invert"}},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        EXPECT_EQ(Selected(), c.kept) << ::testing::PrintToString(c.selected);
        EXPECT_EQ(Offered(), c.offered) << ::testing::PrintToString(c.selected) << " "
                                        << Offered().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(Writes().empty());
}

TEST_F(IoAssignWindowTest, ChoicesWriteEachSelectedRowAndShowWhatTheDriveHolds)
{
    Drive().SetRegister(2900, 0x8000);  // input 0 "Alarm Reset", inverted
    Drive().SetRegister(2904, 6);       // input 4 "Unused"
    Drive().SetRegister(2905, 0x8006);  // input 5 "Unused" with a stray inversion
    Drive().SetRegister(2908, 0x8001);  // output 0 "Home Sync Out", inverted
    Drive().SetRegister(2910, 6);       // output 2 "Always Off"
    TfrmIOAssign& assign = Open();
    struct Case {
        std::vector<int> selected;
        const char* choice;
        std::vector<Write> written;
        std::vector<std::pair<int, QString>> shown;  // row, function
        std::vector<int> invertedRows;               // among the written rows
    };
    const Case cases[] = {
        {{2}, "Invert", {{2902, 0x8002}}, {{2, "E-STOP"}}, {2}},
        {{2}, "Invert", {{2902, 2}}, {{2, "E-STOP"}}, {}},
        {{4}, "Invert", {{2904, 6}}, {{4, "Unused"}}, {}},
        {{5}, "Invert", {{2905, 6}}, {{5, "Unused"}}, {}},
        {{8}, "Invert", {{2910, 6}}, {{8, "Always Off"}}, {}},
        // A function replaces an inversion.
        {{6}, "Brake", {{2908, 4}}, {{6, "Brake"}}, {}},
        // Several rows: each flips its own bit.
        {{0, 1}, "Invert", {{2900, 0}, {2901, 0x8001}}, {{0, "Alarm Reset"}, {1, "Home"}}, {1}},
        {{0, 1}, "Unused", {{2900, 6}, {2901, 6}}, {{0, "Unused"}, {1, "Unused"}}, {}},
        {{6, 7}, "Always On", {{2908, 5}, {2909, 5}}, {{6, "Always On"}, {7, "Always On"}}, {}},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        Drive().ClearWrites();
        Choose(QString::fromLatin1(c.choice));
        EXPECT_EQ(Writes(), c.written) << c.choice << " " << ::testing::PrintToString(c.selected);
        for (const auto& [row, function] : c.shown) {
            EXPECT_EQ(Function(row), function) << c.choice << " row " << row;
            const bool inverted = std::find(c.invertedRows.begin(), c.invertedRows.end(), row) != c.invertedRows.end();
            EXPECT_EQ(Inverted(row), inverted) << c.choice << " row " << row;
        }
    }
    EXPECT_FALSE(assign.IsClosed());
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// A write the drive refuses is told with WriteRegister's message and ends
// the run; nothing of it is kept, and the list shows what the drive holds.
TEST_F(IoAssignWindowTest, ARefusedWriteIsToldAndEndsTheRun)
{
    TfrmIOAssign& assign = Open();
    const std::uint32_t lastWritten = host.Comm().WriteBuffer[2900].UValue;
    Select({0, 1});
    Drive().RefuseWritesTo(2900);
    Drive().ClearWrites();
    Choose(QStringLiteral("Unused"));
    EXPECT_EQ(prompts.Texts(), QStringList({"Failed write parameter: 2900"}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(host.Comm().WriteBuffer[2900].UValue, lastWritten);
    EXPECT_EQ(Function(0), QStringLiteral("Alarm Reset"));
    EXPECT_EQ(Function(1), QStringLiteral("Home"));
    EXPECT_FALSE(assign.IsClosed());
}

// The menu follows what the drive holds after a choice, not only the
// selection: a function just taken is no longer offered to another row.
TEST_F(IoAssignWindowTest, MenuFollowsTheDriveAfterAChoice)
{
    TfrmIOAssign& assign = Open();
    Select({5});
    Choose(QStringLiteral("Unused"));
    Select({4});
    EXPECT_TRUE(Offered().contains(QStringLiteral("Servo On")));
    Drive().SetRegister(2903, 5);  // someone else gives input 3 "Servo On"
    ASSERT_TRUE(assign.RefreshSignals());
    EXPECT_FALSE(Offered().contains(QStringLiteral("Servo On")));
    EXPECT_EQ(Function(3), QStringLiteral("Servo On"));
}

TEST_F(IoAssignWindowTest, RightClickAndTheMenuKeysOpenTheMenuBesideTheSelection)
{
    TfrmIOAssign& assign = Open();
    list->setFocus();
    Select({7});
    const QPoint clicked = list->visualItemRect(assign.RowItem(7)).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, clicked, list->viewport()->mapToGlobal(clicked));
    QApplication::sendEvent(list->viewport(), &rightClick);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    EXPECT_TRUE(menu->geometry().adjusted(-2, -2, 2, 2).contains(list->viewport()->mapToGlobal(clicked)));
    menu->close();
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }, 2000));

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        QTest::keyClick(list, key, modifiers);
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000)) << key;
        // Beside the selected row, whichever way the screen's edge turns it.
        const QRect row = list->visualItemRect(assign.RowItem(7));
        const QRect rowArea(list->viewport()->mapToGlobal(row.topLeft()), row.size());
        EXPECT_TRUE(menu->geometry().adjusted(0, -2, 0, 2).intersects(rowArea)) << key;
        menu->close();
        ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }, 2000));
    }
    // F10 alone is not the menu key.
    QTest::keyClick(list, Qt::Key_F10);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(IoAssignWindowTest, RefreshReadsBackWhatAnUploadWrote)
{
    TfrmIOAssign& assign = Open();
    Drive().SetRegister(2900, 0x8004);
    Drive().SetRegister(2909, 3);
    assign.RefreshAfterUpload();
    EXPECT_EQ(Function(0), QStringLiteral("Limit [-]"));
    EXPECT_TRUE(Inverted(0));
    EXPECT_EQ(Function(7), QStringLiteral("On Position"));
    EXPECT_FALSE(assign.IsClosed());
}

TEST_F(IoAssignWindowTest, AFailedRefreshClosesTheWindow)
{
    TfrmIOAssign& assign = Open();
    assign.setAttribute(Qt::WA_DeleteOnClose, false);
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    EXPECT_FALSE(assign.RefreshSignals());
    EXPECT_TRUE(assign.IsClosed());
    EXPECT_EQ(host.closed.size(), 1u);
    // A closed window neither writes nor reads.
    Drive().ClearWrites();
    Select({0});
    assign.AssignFunction(6);
    assign.ToggleInvert();
    EXPECT_TRUE(Writes().empty());
}

}  // namespace
