// The jog and IO window against a simulated drive: its own reads of the
// manual IO group through the real communication thread, the input and
// output words from the Monitor poll, and the writes its buttons send.
#include "monitor/Frmhjog.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"
#include "windowkit/NotCommandable.h"
#include "windowkit/Pictures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <initializer_list>

namespace {

using Column = TfrmJog::Column;

class JogWindowTest : public WindowOnDriveTest<TfrmJog> {
protected:
    // `poll`: the Monitor group is read back to back, as under the main window.
    TfrmJog& OpenJog(bool poll = true)
    {
        TfrmJog& jog = OpenOnline(poll);
        list = Find<QTreeWidget>("lvIO");
        return jog;
    }

    void Select(int row) { list->setCurrentItem(window->RowItem(row)); }

    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }

    std::vector<std::uint32_t> WordsWritten(std::uint16_t reg) { return ValuesWrittenTo(Drive(), reg); }

    // The picture the cell shows, as its image list index (-1: none or another).
    int CellIcon(int row, int column) const
    {
        const QIcon icon = window->RowItem(row)->icon(column);
        const std::pair<int, const char*> pictures[] = {{0, Pictures::IoManual},
                                                        {1, Pictures::IoAutomatic},
                                                        {2, Pictures::IoInputActive},
                                                        {3, Pictures::IoInactive},
                                                        {5, Pictures::IoOutputActive}};
        for (const auto& [index, path] : pictures) {
            if (ShowsPicture(icon, path))
                return index;
        }
        return -1;
    }
    std::vector<int> Icons(int column) const
    {
        std::vector<int> icons;
        for (int row = 0; row < JogLogic::RowCount; ++row)
            icons.push_back(CellIcon(row, column));
        return icons;
    }
    bool WaitForIcons(int column, const std::vector<int>& icons) const
    {
        return WaitUntil([&] { return Icons(column) == icons; }, 5000);
    }

    QTreeWidget* list = nullptr;
};

TEST_F(JogWindowTest, RowsShowPinsStatesManualControlAndFunctions)
{
    sim::DriveSimulator& drive = Drive();
    drive.SetRegister(1006, 0x05);  // inputs 0 and 2 at their pins
    drive.SetRegister(4000, 0x02);  // output 1 under manual control, forced on
    drive.SetRegister(4001, 0x02);
    drive.SetRegister(2901, 0x8003);  // input 1 "Limit [+]", inverted
    drive.SetRegister(2910, 9);       // output 2: a code without a name
    TfrmJog& jog = OpenJog();
    EXPECT_EQ(jog.windowTitle(), QStringLiteral("IO Control / JOG"));
    EXPECT_EQ(jog.size(), QSize(592, 334));
    EXPECT_EQ(Find<QTimer>("UpdateTimer")->interval(), 200);

    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Inputs"));
    EXPECT_EQ(list->topLevelItem(0)->childCount(), 6);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Outputs"));
    EXPECT_EQ(list->topLevelItem(1)->childCount(), 3);
    const QStringList headers = {"#", "Pin", "Manual", "State", "Function"};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(list->headerItem()->text(c), headers[c]);
    const QStringList numbers = {"0", "1", "2", "3", "4", "5", "0", "1", "2"};
    const QStringList pins = {"7", "26", "8", "27", "9", "28", "4(C)/23(E)", "5(C)/24(E)", "6(C)/25(E)"};
    // The drive's defaults (input and output i take function i) and the two set above.
    const QStringList functions = {"Alarm Reset", "Limit [+]", "E-STOP",        "Limit [+]",  "Limit [-]",
                                   "Servo On",    "Alarm",     "Home Sync Out", "Unknown (9)"};
    for (int row = 0; row < JogLogic::RowCount; ++row) {
        EXPECT_EQ(jog.RowItem(row)->text(Column::ColumnNumber), numbers[row]) << row;
        EXPECT_EQ(jog.RowItem(row)->text(Column::ColumnPin), pins[row]) << row;
    }

    ASSERT_TRUE(WaitForIcons(Column::ColumnState, {2, 3, 2, 3, 3, 3, 3, 5, 3}))
        << ::testing::PrintToString(Icons(Column::ColumnState));
    EXPECT_EQ(Icons(Column::ColumnManual), std::vector<int>({1, 1, 1, 1, 1, 1, 1, 0, 1}));
    QStringList shown;
    for (int row = 0; row < JogLogic::RowCount; ++row)
        shown << jog.RowItem(row)->text(Column::ColumnFunction);
    EXPECT_EQ(shown, QStringList(functions)) << shown.join(QLatin1Char('|')).toStdString();

    // The jog frame as it starts.
    EXPECT_EQ(Find<QToolButton>("btnServoOn")->text(), QStringLiteral("Servo OFF"));
    EXPECT_FALSE(Find<QToolButton>("btnJogCcw")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("btnJogCw")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("LabeledEdit1")->text(), QStringLiteral("100"));
    EXPECT_EQ(Find<QLineEdit>("LabeledEdit1")->accessibleName(), QStringLiteral("Speed [RPM]"));
    EXPECT_EQ(Find<QLineEdit>("LabeledEdit2")->text(), QStringLiteral("5.0"));
    EXPECT_EQ(Find<QLineEdit>("LabeledEdit2")->accessibleName(), QStringLiteral("Ramp time [s]"));
    EXPECT_TRUE(prompts.Messages().isEmpty());
    Select(7);
    SaveScreenshot(jog, QStringLiteral("jog-window.png"));
}

TEST_F(JogWindowTest, ManualAutoTogglesTheSelectedOutput)
{
    TfrmJog& jog = OpenJog();
    Select(7);
    Button("btnManAuto")->click();
    EXPECT_EQ(WordsWritten(4000), std::vector<std::uint32_t>({2}));
    // The drive's answer comes back with the next read of the manual IO group.
    ASSERT_TRUE(WaitUntil([&] { return CellIcon(7, Column::ColumnManual) == 0; }, 5000));
    Button("btnManAuto")->click();
    EXPECT_EQ(WordsWritten(4000), std::vector<std::uint32_t>({2, 0}));
    ASSERT_TRUE(WaitUntil([&] { return CellIcon(7, Column::ColumnManual) == 1; }, 5000));
    EXPECT_EQ(jog.RowItem(7)->text(Column::ColumnPin), QStringLiteral("5(C)/24(E)"));
}

TEST_F(JogWindowTest, SetAndClrForceTheSelectedInput)
{
    OpenJog();
    Select(4);
    Button("btnManAuto")->click();
    Button("btnSet")->click();
    EXPECT_EQ(WordsWritten(4002), std::vector<std::uint32_t>({16}));
    EXPECT_EQ(WordsWritten(4003), std::vector<std::uint32_t>({16}));
    ASSERT_TRUE(WaitUntil([&] { return CellIcon(4, Column::ColumnState) == 2; }, 5000));
    Button("btnClr")->click();
    EXPECT_EQ(WordsWritten(4003), std::vector<std::uint32_t>({16, 0}));
    ASSERT_TRUE(WaitUntil([&] { return CellIcon(4, Column::ColumnState) == 3; }, 5000));
}

// The bits change in the word the drive holds, read just before: a signal
// the drive still forces from an earlier connection stays forced.
TEST_F(JogWindowTest, ButtonsChangeOneBitOfTheWordTheDriveHolds)
{
    Drive().SetRegister(4000, 0x01);  // output 0 under manual control and forced on, a brake say
    Drive().SetRegister(4001, 0x01);
    OpenJog();
    Select(7);
    Button("btnSet")->click();
    EXPECT_EQ(WordsWritten(4001), std::vector<std::uint32_t>({3}));
    Button("btnClr")->click();
    EXPECT_EQ(WordsWritten(4001), std::vector<std::uint32_t>({3, 1}));
    Button("btnManAuto")->click();
    EXPECT_EQ(WordsWritten(4000), std::vector<std::uint32_t>({3}));

    // Changed behind the window's back: the next press starts from there.
    Drive().SetRegister(4001, 0x04);
    Button("btnSet")->click();
    EXPECT_EQ(WordsWritten(4001), std::vector<std::uint32_t>({3, 1, 6}));
}

// A write the drive refuses is told with WriteRegister's message, and nothing
// of it is kept: the next press builds on what the drive holds.
TEST_F(JogWindowTest, ARefusedWriteIsToldAndNothingOfItIsKept)
{
    OpenJog();
    Select(7);
    Drive().RefuseWritesTo(4001);
    Button("btnSet")->click();
    EXPECT_EQ(prompts.Texts(), QStringList({"Failed write parameter: 4001"}));
    EXPECT_TRUE(WordsWritten(4001).empty());
    EXPECT_EQ(host.Comm().WriteBuffer[4001].UValue, 0u);  // what this program last wrote there

    Drive().ClearFaults();
    Select(8);
    Button("btnSet")->click();
    EXPECT_EQ(WordsWritten(4001), std::vector<std::uint32_t>({4}));  // bit 1 never reached the drive
    EXPECT_EQ(host.Comm().WriteBuffer[4001].UValue, 4u);
    EXPECT_EQ(prompts.Texts().size(), 1);
}

TEST_F(JogWindowTest, SetOrClrWhoseReadFailsClosesTheWindowWithoutWriting)
{
    OpenJog(false);
    Select(6);
    // The window's own reads stop, and one queued behind them tells when the
    // line is quiet, so the faults meet the button's read.
    Find<QTimer>("UpdateTimer")->stop();
    bool lineQuiet = false;
    MonitorPoller marker;
    marker.running = false;
    marker.onPoll = [&](TThModComm&) { lineQuiet = true; };
    ASSERT_TRUE(marker.Start(host.Comm()));
    ASSERT_TRUE(WaitUntil([&] { return lineQuiet; }, 10000));
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    Button("btnSet")->click();
    EXPECT_TRUE(window.isNull() || window->IsClosed());
    EXPECT_TRUE(Drive().Writes().empty());
}

TEST_F(JogWindowTest, WithoutASelectedRowNothingIsWrittenButManualAutoReadsTheGroup)
{
    TfrmJog& jog = OpenJog();
    Drive().SetRegister(4002, 0x03);
    for (const char* name : {"btnSet", "btnClr", "btnManAuto"})
        Button(name)->click();
    // Read by the click itself: a queued read would have needed the event loop.
    EXPECT_EQ(host.Comm().RegisterImage[4002].UValue, 0x03u);
    EXPECT_TRUE(Drive().Writes().empty());
    EXPECT_FALSE(jog.IsClosed());
}

// The drive takes no jog commands over the link: the servo button shows the
// drive's state, and it, the arrows and the edits are greyed with a tooltip
// that says so.
TEST_F(JogWindowTest, JogFrameShowsTheDriveStateAndTakesNoCommands)
{
    OpenJog();
    auto* servo = Find<QToolButton>("btnServoOn");
    EXPECT_EQ(servo->text(), QStringLiteral("Servo OFF"));
    for (QWidget* control : std::initializer_list<QWidget*>{servo, Find<QToolButton>("btnJogCcw"),
                                                            Find<QToolButton>("btnJogCw"), Find<QLineEdit>("LabeledEdit1"),
                                                            Find<QLineEdit>("LabeledEdit2")}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(control->toolTip().contains(NotCommandableText)) << control->objectName().toStdString();
    }

    Drive().SetServoOn(true);
    ASSERT_TRUE(WaitUntil([&] { return servo->text() == QStringLiteral("Servo ON"); }, 5000));
    EXPECT_TRUE(ShowsPicture(servo->icon(), Pictures::ServoOn, 64));
    SaveScreenshot(*window, QStringLiteral("jog-window-servo-on.png"));
    QTest::mouseClick(servo, Qt::LeftButton);
    EXPECT_EQ(servo->text(), QStringLiteral("Servo ON"));

    Drive().SetServoOn(false);
    ASSERT_TRUE(WaitUntil([&] { return servo->text() == QStringLiteral("Servo OFF"); }, 5000));
    EXPECT_TRUE(ShowsPicture(servo->icon(), Pictures::ServoOff, 64));
    EXPECT_TRUE(Drive().Writes().empty());
}

TEST_F(JogWindowTest, ClosesItselfWhenTheLinkIsLost)
{
    OpenJog();
    Drive().Unplug();
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, 10000));
    ASSERT_EQ(host.closed.size(), 1u);
}

TEST_F(JogWindowTest, ClosedWindowReceivesNoCompletion)
{
    TfrmJog& jog = OpenJog(false);  // only the window reads
    // Kept after its close, so a completion that got through would show.
    jog.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(WaitForIcons(Column::ColumnManual, std::vector<int>(JogLogic::RowCount, 1)));

    // Two unanswered attempts hold the window's next read on the line; what
    // its later attempt brings, input 0 under manual control, must not show.
    Drive().InjectFault(sim::FaultKind::NoReply, 2);
    ASSERT_TRUE(WaitUntil([&] { return Drive().PendingFaults() < 2; }, 5000));
    Drive().SetRegister(4002, 0x01);
    jog.CloseWindow();

    bool laterReadServed = false;
    MonitorPoller marker;  // a read queued behind it tells when it has been served
    marker.running = false;
    marker.onPoll = [&](TThModComm&) { laterReadServed = true; };
    ASSERT_TRUE(marker.Start(host.Comm()));
    ASSERT_TRUE(WaitUntil([&] { return laterReadServed; }, 10000));
    EXPECT_EQ(host.Comm().RegisterImage[4002].UValue, 0x01u);
    EXPECT_EQ(CellIcon(0, Column::ColumnManual), 1);
}

// On a slow line the window does not queue a read every 200 ms behind one that
// has not come back, which would crowd the Monitor poll out of the queue.
TEST_F(JogWindowTest, OneReadAtATimeOnASlowLine)
{
    TfrmJog& jog = OpenJog(false);
    // Looked at right after each of the window's ticks, once it has posted
    // or declined to.
    std::uint16_t mostQueued = 0;
    int ticksWhileSlow = 0;
    QObject::connect(Find<QTimer>("UpdateTimer"), &QTimer::timeout, &jog, [&] {
        mostQueued = std::max(mostQueued, host.Comm().Queue().Count());
        ticksWhileSlow += Drive().PendingFaults() > 0 ? 1 : 0;
    });
    Drive().InjectFault(sim::FaultKind::NoReply, 6);  // about two seconds
    ASSERT_TRUE(WaitUntil([&] { return Drive().PendingFaults() == 0; }, 20000));
    EXPECT_GE(ticksWhileSlow, 3);  // chances to pile reads up
    EXPECT_LE(mostQueued, 1);
    // The window goes on reading once the line is well again.
    Drive().SetRegister(4002, 0x02);
    EXPECT_TRUE(WaitUntil([&] { return CellIcon(1, Column::ColumnManual) == 0; }, 5000));
}

TEST_F(JogWindowTest, RefreshAfterUploadReadsTheFunctionsBack)
{
    TfrmJog& jog = OpenJog();
    // What an upload writes reaches the image only with a read of the IO configuration.
    Drive().SetRegister(2900, 4);
    Drive().SetRegister(4002, 0x01);
    ASSERT_TRUE(WaitUntil([&] { return CellIcon(0, Column::ColumnManual) == 0; }, 5000));
    EXPECT_EQ(jog.RowItem(0)->text(Column::ColumnFunction), QStringLiteral("Alarm Reset"));

    jog.RefreshAfterUpload();
    EXPECT_EQ(jog.RowItem(0)->text(Column::ColumnFunction), QStringLiteral("Limit [-]"));
    EXPECT_FALSE(jog.IsClosed());
}

}  // namespace
