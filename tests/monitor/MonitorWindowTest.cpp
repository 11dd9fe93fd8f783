// The parameter monitor against a simulated drive, refreshed by the real
// Monitor poll the way the main window refreshes it.
#include "monitor/Frmhparameters.h"
#include "tests/support/FakeHost.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QValueAxis>

#include <cmath>
#include <map>

namespace {

// Shared fixture: a FakeHost against the simulated drive and one TfrmParams window. The window is
// held in a QPointer, so once it is deleted elsewhere the pointer reads null, and both the poll
// callback and TearDown can tell.
class MonitorWindowTest : public SimulatedDriveTest {
protected:
    void SetUp() override
    {
        SimulatedDriveTest::SetUp();
        // Cached so the tests reach the simulator without calling Drive() each time.
        drive = &Drive();
    }

    void TearDown() override
    {
        // The host is disconnected before the window is deleted. data() is null if the window is
        // already gone, and deleting a null pointer does nothing.
        host.Disconnect();
        delete window.data();
        SimulatedDriveTest::TearDown();
    }

    // Connects, opens monitor number 0 and starts the Monitor poll. Each poll hands the window the
    // host's current connection and then refreshes the window from the image.
    TfrmParams& OnlineMonitor()
    {
        EXPECT_TRUE(host.Connect());
        window = host.Open<TfrmParams>(0);
        EXPECT_FALSE(window->IsClosed());
        host.StartMonitorPoll([this](TThModComm&) {
            // The poll may still run after a test has closed the window, so a deleted window is
            // skipped.
            if (window.isNull())
                return;
            window->SetComm(host.CurrentComm());
            window->UpdateFromImage();
        });
        // Cached for SelectRow and for the tests' direct use of the tree.
        list = window->findChild<QTreeWidget*>(QStringLiteral("lvMonitor"));
        return *window;
    }

    // Selects the row of the register named `name`, as a click does.
    void SelectRow(TfrmParams& monitor, const QString& name)
    {
        // Rows are matched on the text in column 1, the parameter name. setCurrentItem selects the
        // row as a click would, and the assert checks that the selection took.
        for (int row = 0; row < monitor.RowCount(); ++row) {
            if (monitor.RowItem(row)->text(1) == name) {
                list->setCurrentItem(monitor.RowItem(row));
                ASSERT_TRUE(monitor.RowItem(row)->isSelected());
                return;
            }
        }
        FAIL() << "no row " << name.toStdString();
    }

    static double LastPoint(TfrmParams& monitor, int series)
    {
        const QList<QPointF> points = monitor.Series(series)->points();
        // An empty series gives -1000, a value no trace level takes, so waits that compare against
        // levels stay false until a point arrives.
        return points.isEmpty() ? -1000 : points.back().y();
    }

    static int NonZeroPoints(TfrmParams& monitor, int series)
    {
        // Selecting a register refills the traces with zeros, so while the value moves away from
        // zero this counts the samples plotted since then.
        int count = 0;
        for (const QPointF& p : monitor.Series(series)->points())
            count += p.y() != 0.0 ? 1 : 0;
        return count;
    }

    // Enter pressed in an edit after typing `text` into it.
    static void Enter(QLineEdit* edit, const QString& text)
    {
        // The window applies an edit on Return. Setting the text alone would leave the edit
        // unapplied and painted orange, as the scale test shows.
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QLineEdit* Edit(TfrmParams& monitor, const char* name)
    {
        // Null when the window has no edit of that name.
        return monitor.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    // Records the window's messages and dialogs and hands out queued file answers.
    RecordingPrompts prompts;
    FakeHost host;
    QPointer<TfrmParams> window;
    sim::DriveSimulator* drive = nullptr;
    QTreeWidget* list = nullptr;
};

TEST_F(MonitorWindowTest, ListHoldsFortyRowsInFiveGroups)
{
    TfrmParams& monitor = OnlineMonitor();
    // Five expanded groups of 9, 11, 5, 12 and 3 rows, the counts the list logic gives for the
    // default register image.
    ASSERT_EQ(monitor.RowCount(), 40);
    ASSERT_EQ(list->topLevelItemCount(), 5);
    const QStringList headers = {"Monitor - Status", "Monitor - Motion", "Monitor - Commutation",
                                 "Monitor - Powerstage", "Monitor - PID Regulators"};
    const int sizes[] = {9, 11, 5, 12, 3};
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(list->topLevelItem(g)->text(0), headers[g]);
        EXPECT_EQ(list->topLevelItem(g)->childCount(), sizes[g]) << g;
        EXPECT_TRUE(list->topLevelItem(g)->isExpanded());
    }
    QTreeWidgetItem* motion = list->topLevelItem(1);
    EXPECT_EQ(motion->child(motion->childCount() - 1)->text(1), QStringLiteral("Encoder Errors"));
    // FindRowRegister maps a row number to its register: row 0 is 1000, row 39, the last, is 1045,
    // and an out-of-range row gives -1.
    EXPECT_EQ(monitor.FindRowRegister(39), 1045);
    EXPECT_EQ(monitor.FindRowRegister(-1), -1);
    EXPECT_EQ(monitor.FindRowRegister(0), 1000);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Parameter"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Value"));
    EXPECT_TRUE(prompts.Messages().isEmpty());

    // Every input is announced by the text beside it.
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Parameters Monitor [0]"));
    for (const char* edit : {"edScaleMax", "edScaleMin", "edRelPosScale"})
        EXPECT_FALSE(Edit(monitor, edit)->accessibleName().isEmpty()) << edit;
    EXPECT_EQ(Edit(monitor, "edRelPosScale")->accessibleName(), QStringLiteral("Steps Per Unit"));
    EXPECT_EQ(monitor.findChild<QComboBox*>(QStringLiteral("cbOscRate"))->accessibleName(),
              QStringLiteral("Refresh rate"));

    // Values arrive with the poll.
    drive->SetRegister(1045, 77);
    // The value cell may be padded, so it is trimmed before the comparison.
    ASSERT_TRUE(WaitUntil([&] { return monitor.RowItem(39)->text(2).trimmed() == QStringLiteral("77"); }, 5000));
}

TEST_F(MonitorWindowTest, HallSensorsPlotThreeStackedTraces)
{
    TfrmParams& monitor = OnlineMonitor();
    SelectRow(monitor, QStringLiteral("Hall Sensors State"));
    // Selecting the Hall row shows all three series; the test waits for series 2 and then checks
    // the other two.
    ASSERT_TRUE(WaitUntil([&] { return monitor.Series(2)->isVisible(); }, 5000));
    EXPECT_TRUE(monitor.Series(0)->isVisible());
    EXPECT_TRUE(monitor.Series(1)->isVisible());
    EXPECT_EQ(monitor.Chart()->title(), QStringLiteral("Hall Sensors State"));

    // Each drive pattern (C B A) against the levels of the three traces.
    struct Levels {
        double c, b, a;
    };
    // Only the six patterns with mixed bits are listed. C is bit 2 at 0 or 1, B is bit 1 at 2 or
    // 3, and A is bit 0 at 4 or 5, so pattern 3 (011) gives 0, 3 and 5.
    const std::map<std::uint16_t, Levels> expected = {{5, {1, 2, 5}}, {1, {0, 2, 5}}, {3, {0, 3, 5}},
                                                      {2, {0, 3, 4}}, {6, {1, 3, 4}}, {4, {1, 2, 4}}};
    const std::uint16_t pattern = drive->Register(RegHallSensorsState);
    // The simulator's current pattern must be one of these, or there would be no levels to wait
    // for.
    ASSERT_EQ(expected.count(pattern), 1u) << pattern;
    const Levels want = expected.at(pattern);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LastPoint(monitor, 0) == want.c && LastPoint(monitor, 1) == want.b &&
                   LastPoint(monitor, 2) == want.a;
        },
        5000));
    // Each series holds a fixed window of 200 points.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(monitor.Series(s)->count(), 200);
}

TEST_F(MonitorWindowTest, NotChartableRegisterSwitchesTheTraceOff)
{
    TfrmParams& monitor = OnlineMonitor();
    // Before any selection, the title asks for one.
    EXPECT_EQ(monitor.Chart()->title(), QStringLiteral("- Select Parametr From List -"));
    SelectRow(monitor, QStringLiteral("Drive Status"));
    ASSERT_TRUE(WaitUntil(
        [&] { return monitor.Chart()->title() == QStringLiteral("Selected parameter not supported by scope."); },
        5000));
    // Traces 0 and 1 are hidden for a register the scope cannot plot.
    EXPECT_FALSE(monitor.Series(0)->isVisible());
    EXPECT_FALSE(monitor.Series(1)->isVisible());
}

TEST_F(MonitorWindowTest, SelectingARegisterTakesItsChartRangeAndClearsTraces)
{
    drive->SetServoOn(true);
    TfrmParams& monitor = OnlineMonitor();
    SelectRow(monitor, QStringLiteral("Encoder Velocity"));
    // The test waits for a moving velocity to be plotted, so that the later clearing can be seen.
    ASSERT_TRUE(WaitUntil([&] { return NonZeroPoints(monitor, 0) >= 3; }, 5000));

    SelectRow(monitor, QStringLiteral("Phase U current"));
    // The edits take the new register's chart range of -25 to 25, and the traces hold only zeros
    // again.
    EXPECT_EQ(Edit(monitor, "edScaleMin")->text(), QStringLiteral("-25"));
    EXPECT_EQ(Edit(monitor, "edScaleMax")->text(), QStringLiteral("25"));
    EXPECT_EQ(monitor.ScaleMin(), -25.0);
    EXPECT_EQ(monitor.ScaleMax(), 25.0);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(NonZeroPoints(monitor, s), 0) << s;

    // Auto scale still decides the axis; without it the edits do.
    auto* autoScale = monitor.findChild<QCheckBox*>(QStringLiteral("cbAutoScale"));
    ASSERT_TRUE(autoScale->isChecked());
    autoScale->setChecked(false);
    ASSERT_TRUE(
        WaitUntil([&] { return monitor.ValueAxis()->min() == -25.0 && monitor.ValueAxis()->max() == 25.0; }, 5000));
}

TEST_F(MonitorWindowTest, ScaleEditsKeepTheRangeInOrder)
{
    TfrmParams& monitor = OnlineMonitor();
    monitor.findChild<QCheckBox*>(QStringLiteral("cbAutoScale"))->setChecked(false);
    QLineEdit* max = Edit(monitor, "edScaleMax");
    QLineEdit* min = Edit(monitor, "edScaleMin");

    // Minimum 10 over maximum 5 moves the maximum to 11, one above it; the axis follows after a
    // wait.
    Enter(max, QStringLiteral("5"));
    Enter(min, QStringLiteral("10"));
    EXPECT_EQ(max->text(), QStringLiteral("11"));
    EXPECT_EQ(monitor.ScaleMax(), 11.0);
    ASSERT_TRUE(WaitUntil([&] { return monitor.ValueAxis()->min() == 10.0; }, 5000));
    EXPECT_EQ(monitor.ValueAxis()->max(), 11.0);

    // Maximum 5 under minimum 10 moves the minimum to 4, one below it.
    Enter(max, QStringLiteral("5"));
    EXPECT_EQ(min->text(), QStringLiteral("4"));
    EXPECT_EQ(monitor.ScaleMin(), 4.0);

    // Text that is not a number falls back to a maximum of 50, and the applied edit is painted
    // green.
    Enter(max, QStringLiteral("lots"));
    EXPECT_EQ(max->text(), QStringLiteral("50"));
    EXPECT_EQ(monitor.ScaleMax(), 50.0);
    EXPECT_EQ(max->palette().color(QPalette::Base), QColor(128, 255, 128));

    // Typing paints the edit orange until it is applied.
    max->setText(QStringLiteral("60"));
    EXPECT_EQ(max->palette().color(QPalette::Base), QColor(255, 176, 0));
}

struct CommaCase {
    const char* edit;
    const char* typed;
    const char* shown;
    double value;
    // A getter that reads back the value the window applied, called through this member pointer.
    double (TfrmParams::*applied)() const;
};

// A typed decimal comma is taken as the point, and the edit shows the point.
TEST_F(MonitorWindowTest, DecimalCommaIsTakenAndThePointPutBack)
{
    TfrmParams& monitor = OnlineMonitor();
    monitor.findChild<QCheckBox*>(QStringLiteral("cbAutoScale"))->setChecked(false);
    const CommaCase cases[] = {
        {"edRelPosScale", "2,5", "2.5", 2.5, &TfrmParams::StepsPerUnit},
        {"edScaleMax", "12,5", "12.5", 12.5, &TfrmParams::ScaleMax},
        {"edScaleMin", "-7,25", "-7.25", -7.25, &TfrmParams::ScaleMin},
    };
    // SCOPED_TRACE names the edit in any failure inside the loop. ApplyScaleEdits keeps the typed
    // comma, but the window rewrites it as a point.
    for (const CommaCase& c : cases) {
        SCOPED_TRACE(c.edit);
        QLineEdit* edit = Edit(monitor, c.edit);
        Enter(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QLatin1String(c.shown));
        EXPECT_EQ((monitor.*c.applied)(), c.value);
    }

    // The Set button takes the steps edit the same way.
    Edit(monitor, "edRelPosScale")->setText(QStringLiteral("1,25"));
    // The Set button also stores the value on the host under monitor number 0, the number this
    // window was opened with.
    QTest::mouseClick(monitor.findChild<QPushButton*>(QStringLiteral("btnRelPosScaleSet")), Qt::LeftButton);
    EXPECT_EQ(Edit(monitor, "edRelPosScale")->text(), QStringLiteral("1.25"));
    EXPECT_EQ(monitor.StepsPerUnit(), 1.25);
    EXPECT_EQ(host.stepsPerUnit[0], 1.25);
}

TEST_F(MonitorWindowTest, PositionReadoutInUserUnits)
{
    drive->SetRegister32(RegEncoderPosition, 200);
    TfrmParams& monitor = OnlineMonitor();
    auto* readout = monitor.findChild<QLabel*>(QStringLiteral("panRelPos"));
    ASSERT_TRUE(WaitUntil([&] { return monitor.ZeroOffset() == 0 && readout->text() == QStringLiteral("+0.2000"); },
                          5000))
        << readout->text().toStdString();  // 200 pulses at the default 1000 steps per unit

    // The zero button takes the current position, 200, as the offset.
    QTest::mouseClick(monitor.findChild<QPushButton*>(QStringLiteral("btnRelPosZero")), Qt::LeftButton);
    EXPECT_EQ(monitor.ZeroOffset(), 200);
    // Only the leading number of the text is taken, so "400 steps" gives 400.
    Enter(Edit(monitor, "edRelPosScale"), QStringLiteral("400 steps"));
    EXPECT_EQ(monitor.StepsPerUnit(), 400.0);
    drive->SetRegister32(RegEncoderPosition, 1200);
    // (1200 - 200) / 400 = 2.5.
    ASSERT_TRUE(WaitUntil([&] { return readout->text() == QStringLiteral("+2.5000"); }, 5000))
        << readout->text().toStdString();

    // Zero steps per unit leaves the readout dashed instead of dividing.
    Enter(Edit(monitor, "edRelPosScale"), QStringLiteral("0"));
    ASSERT_TRUE(WaitUntil([&] { return readout->text() == QStringLiteral("-.----"); }, 5000));
}

// The monitor stays open across connections and is handed the new one only
// by the next Monitor poll: a double click before that still reaches the drive.
TEST_F(MonitorWindowTest, DoubleClickWritesThroughTheConnectionOnlineNow)
{
    TfrmParams& monitor = OnlineMonitor();
    SelectRow(monitor, QStringLiteral("Following Error (Max)"));
    host.Disconnect();
    // A click made while disconnected sends no request at all.
    const std::uint64_t requests = drive->RequestCount();
    emit list->itemDoubleClicked(list->currentItem(), 1);
    EXPECT_EQ(drive->RequestCount(), requests);

    ASSERT_TRUE(host.Connect());
    // Cleared so that the one write checked is this click's.
    drive->ClearWrites();
    emit list->itemDoubleClicked(list->currentItem(), 1);
    const std::vector<sim::WriteRecord> writes = drive->Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].reg, 1021);
    EXPECT_EQ(writes[0].words, (std::vector<std::uint16_t>{1, 0}));
}

TEST_F(MonitorWindowTest, DoubleClickResetsHeldValuesOnly)
{
    TfrmParams& monitor = OnlineMonitor();
    drive->ClearWrites();
    // Drive Status is not a held value, so double-clicking it writes nothing.
    SelectRow(monitor, QStringLiteral("Drive Status"));
    emit list->itemDoubleClicked(list->currentItem(), 1);
    EXPECT_TRUE(drive->Writes().empty());

    SelectRow(monitor, QStringLiteral("Following Error (Max)"));
    emit list->itemDoubleClicked(list->currentItem(), 1);
    SelectRow(monitor, QStringLiteral("Peak Output Current"));
    emit list->itemDoubleClicked(list->currentItem(), 1);
    // Following Error (Max), register 1021, is reset with a function 16 write of two words. Peak
    // Output Current, register 1037, is reset with a function 6 write of one word.
    const std::vector<sim::WriteRecord> writes = drive->Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].function, 16);
    EXPECT_EQ(writes[0].reg, 1021);
    EXPECT_EQ(writes[0].words, (std::vector<std::uint16_t>{1, 0}));
    EXPECT_EQ(writes[1].function, 6);
    EXPECT_EQ(writes[1].reg, 1037);
    EXPECT_EQ(writes[1].words, (std::vector<std::uint16_t>{256}));  // 1 A at 1/256 A a step
}

TEST_F(MonitorWindowTest, SlowRefreshRateAddsOnePointPerPeriod)
{
    drive->SetServoOn(true);
    TfrmParams& monitor = OnlineMonitor();
    // Starts at Max. Index 5 is 10 s, so no second point is due while the test waits.
    auto* rate = monitor.findChild<QComboBox*>(QStringLiteral("cbOscRate"));
    EXPECT_EQ(rate->currentText(), QStringLiteral("Max"));
    rate->setCurrentIndex(5);  // "10 s"
    EXPECT_EQ(rate->currentText(), QStringLiteral("10 s"));
    SelectRow(monitor, QStringLiteral("Encoder Velocity"));
    // The list keeps refreshing meanwhile.
    // Half a second of list refreshes (every 100 ms) while the motor moves.
    auto* readout = monitor.findChild<QLabel*>(QStringLiteral("panRelPos"));
    // Five changes of the position readout show that the list keeps refreshing, while the chart,
    // at one point per 10 s, adds at most one.
    for (int refresh = 0; refresh < 5; ++refresh) {
        const QString shown = readout->text();
        ASSERT_TRUE(WaitUntil([&] { return readout->text() != shown; }, 5000));
    }
    EXPECT_LE(NonZeroPoints(monitor, 0), 1);

    // Back at Max, every poll plots a point, so ten samples come quickly.
    rate->setCurrentIndex(0);
    ASSERT_TRUE(WaitUntil([&] { return NonZeroPoints(monitor, 0) >= 10; }, 5000));
}

TEST_F(MonitorWindowTest, ScreenshotOfAMovingValue)
{
    drive->SetServoOn(true);
    TfrmParams& monitor = OnlineMonitor();
    SelectRow(monitor, QStringLiteral("Encoder Velocity"));
    // Up to 15 s is allowed for 150 moving samples, so that the picture shows a filled trace.
    ASSERT_TRUE(WaitUntil([&] { return NonZeroPoints(monitor, 0) >= 150; }, 15000));
    // The list refreshes every 100 ms; without wire timing the chart fills sooner.
    ASSERT_TRUE(WaitUntil([&] { return monitor.RowItem(0)->text(2) != QStringLiteral("-na-"); }, 5000));
    SaveScreenshot(monitor, QStringLiteral("parameter-monitor-plotting.png"));
}

TEST_F(MonitorWindowTest, ChartMenuSavesThePictureAndTheChartsPoints)
{
    drive->SetServoOn(true);
    TfrmParams& monitor = OnlineMonitor();
    auto* view = monitor.findChild<QWidget*>(QStringLiteral("chMonitor"));
    // ChartMenu gives the context menu that the view opens.
    QMenu* menu = monitor.ChartMenu();
    ASSERT_NE(menu, nullptr);

    // Nothing plotted yet: only the picture can be saved.
    QApplication::setActiveWindow(&monitor);
    // The view needs keyboard focus in the active window for the shortcut to reach it.
    view->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return view->hasFocus(); }, 2000));
    // Shift+F10 opens the context menu from the keyboard.
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000)) << "Shift+F10";
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("SaveChartPicture"))->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("SaveChartData"))->isEnabled());
    menu->hide();

    SelectRow(monitor, QStringLiteral("Encoder Velocity"));
    // 200 polls after the selection every point on the chart is a sample.
    const int start = host.Polls();
    // The test waits ten polls beyond the 200 as a margin, and then drops the link before the menu
    // is used.
    ASSERT_TRUE(WaitUntil([&] { return host.Polls() >= start + 210; }, 20000));
    host.Disconnect();

    QApplication::setActiveWindow(&monitor);
    view->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return view->hasFocus(); }, 2000));
    // The Menu key opens the same menu.
    QTest::keyClick(view, Qt::Key_Menu);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000)) << "context-menu key";
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("SaveChartData"))->isEnabled());
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Save Picture...", "Save Data...", "Copy Data"}));
    SaveScreenshotWithPopup(monitor, *menu, QStringLiteral("parameter-monitor-chart-menu.png"));
    menu->hide();

    const QString picture = QDir::current().filePath(QStringLiteral("chart.png"));
    // The file dialog is answered with this path.
    prompts.QueueFileAnswer(picture);
    menu->findChild<QAction*>(QStringLiteral("SaveChartPicture"))->trigger();
    const QImage saved(picture);
    ASSERT_FALSE(saved.isNull());
    // The saved picture has the size of the view as grab() renders it.
    EXPECT_EQ(saved.size(), view->grab().size());
    EXPECT_EQ(prompts.Dialogs().constLast().defaultSuffix, QStringLiteral("png"));

    const QString data = QDir::current().filePath(QStringLiteral("chart.csv"));
    prompts.QueueFileAnswer(data);
    menu->findChild<QAction*>(QStringLiteral("SaveChartData"))->trigger();
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    // The file ends with a newline, so the last piece of the split is empty.
    ASSERT_EQ(lines.takeLast(), QString());
    QStringList rows;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('#')))
            rows << line;
    }
    // One header row plus one row for each chart point, 200 of them.
    ASSERT_EQ(rows.size(), 201);
    EXPECT_EQ(rows[0], QStringLiteral("time_s,Encoder Velocity [rpm]"));
    double previous = -1.0;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList fields = rows[i].split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 2) << rows[i].toStdString();
        bool timeOk = false;
        bool valueOk = false;
        const double time = fields[0].toDouble(&timeOk);
        // The value is checked only for whether it parses.
        fields[1].toDouble(&valueOk);
        EXPECT_TRUE(timeOk && valueOk) << rows[i].toStdString();
        // Without wire timing two polls may share a millisecond.
        EXPECT_GE(time, previous);
        previous = time;
    }
    // Times are counted from the first point, which is at 0.000 s.
    EXPECT_EQ(rows[1].section(QLatin1Char(','), 0, 0), QStringLiteral("0.000"));
    // The chart shows the newest point once its picture has caught up; the
    // file has it as the list shows it, to two decimals.
    const double newest = rows[200].section(QLatin1Char(','), 1).toDouble();
    EXPECT_TRUE(WaitUntil([&] { return std::abs(LastPoint(monitor, 0) - newest) <= 0.005; }, 2000)) << newest;

    // The clipboard gets the same points.
    menu->findChild<QAction*>(QStringLiteral("CopyChartData"))->trigger();
    QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Drops the empty piece after the final newline, as takeLast did for the file.
    copied.removeLast();
    const auto withoutStart = [](QStringList all) {
        // Lines that start with "# start_time" are dropped from both lists before comparing, so
        // only those lines may differ.
        all.removeIf([](const QString& line) { return line.startsWith(QLatin1String("# start_time")); });
        return all;
    };
    EXPECT_EQ(withoutStart(copied), withoutStart(lines));
}

}  // namespace
