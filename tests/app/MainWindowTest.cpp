// The main window against a simulated drive, through the real communication thread.
#include "app/AboutBox.h"
#include "app/DesktopOpen.h"
#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QChart>
#include <QFile>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <iostream>
#include <sstream>

namespace {

// Object names of the actions that need a drive. ExpectDriveActionsEnabled checks every one of
// them against the same expected value.
const QStringList DriveActions = {"LoadParms",    "CompareParms", "SaveParms",     "ShowMonitor",
                                  "ShowJog",      "ShowAlarms",   "ShowPIDTuning", "ShowMotorParams",
                                  "ShowIOAssign", "ShowAdvanced", "EEpromSave",   "FastScope1"};

// The box text expected when the start-up scan finds no drive.
const QString FailedText = QStringLiteral(
    "MODBUS-RTU Connection failed!\nCheck cable and powersupply\nDownload user manual from http://www.dizudi.com");

// Looks up by object name among all the window's children; it gives null when no action has that
// name.
QAction* ActionOf(TMainForm& form, const char* name)
{
    return form.findChild<QAction*>(QString::fromLatin1(name));
}

void ExpectDriveActionsEnabled(TMainForm& form, bool enabled)
{
    for (const QString& name : DriveActions)
        EXPECT_EQ(ActionOf(form, name.toLatin1().constData())->isEnabled(), enabled) << name.toStdString();
    // These four are expected to be enabled in every state, whatever the drive actions show.
    for (const char* always : {"Connect", "ShowCommParams", "HelpAbout1", "WindowCascade1"})
        EXPECT_TRUE(ActionOf(form, always)->isEnabled()) << always;
}

// isVisible is true only when the label and all its parents are shown, so the main window must be
// showing for this to report the status bar picture.
bool PictureVisible(TMainForm& form, const char* name)
{
    return form.findChild<QLabel*>(QString::fromLatin1(name))->isVisible();
}

// True once the thread has run its last notification and ended.
bool ThreadEnded(const std::weak_ptr<TThModComm>& thread)
{
    // A weak pointer does not keep the thread alive. A null lock means every owner has let it go,
    // and otherwise it must have finished, within WaitUntil's default time.
    return WaitUntil([&] {
        const std::shared_ptr<TThModComm> t = thread.lock();
        return t == nullptr || t->isFinished();
    });
}

// Every row whose second column has the name is made current, so with duplicates the last one
// wins. The current row is what gets plotted in series 0.
void SelectChartRow(TfrmParams& monitor, const QString& name)
{
    for (int row = 0; row < monitor.RowCount(); ++row) {
        if (monitor.RowItem(row)->text(1) == name)
            monitor.RowItem(row)->treeWidget()->setCurrentItem(monitor.RowItem(row));
    }
}

using MainWindowTest = AppTest;
using MainWindowNoDriveTest = NoDriveTest;

TEST_F(MainWindowNoDriveTest, StartWithoutDriveEndsOfflineWithFailureBox)
{
    StartMainForm();
    // Right after start the state is already Connecting, before the scan has had any reply.
    EXPECT_EQ(mainForm->State(), Connecting);
    // Taken before going offline: by then CurrentComm is null, but the thread may still be
    // running.
    const std::weak_ptr<TThModComm> thread = mainForm->CurrentComm();
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));
    EXPECT_EQ(mainForm->State(), Offline);
    EXPECT_EQ(mainForm->CurrentComm(), nullptr);

    // Exactly one box, the failure text with the error caption and icon.
    ASSERT_EQ(prompts.Messages().size(), 1);
    const RecordedMessage box = prompts.Messages()[0];
    EXPECT_EQ(box.text, FailedText);
    EXPECT_EQ(box.caption, QStringLiteral("Error!"));
    EXPECT_EQ(box.icon, MessageIcon::Error);

    EXPECT_TRUE(PictureVisible(*mainForm, "imgConnError"));
    EXPECT_FALSE(PictureVisible(*mainForm, "imgConnected"));
    ExpectDriveActionsEnabled(*mainForm, false);
    // The thread's second notification after the failed scan adds nothing.
    ASSERT_TRUE(ThreadEnded(thread));
    EXPECT_EQ(prompts.Messages().size(), 1);
}

TEST_F(MainWindowTest, StartWithDriveGoesOnlineAndPollsMonitorGroup)
{
    sim::DriveSimulator& drive = Drive();
    StartMainForm();
    ASSERT_TRUE(WaitForState(Online));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("online")));
    EXPECT_TRUE(PictureVisible(*mainForm, "imgConnected"));
    EXPECT_FALSE(PictureVisible(*mainForm, "imgConnError"));
    ExpectDriveActionsEnabled(*mainForm, true);
    EXPECT_TRUE(prompts.Messages().isEmpty());

    // The poll runs back to back: the request count keeps rising.
    const std::uint64_t before = drive.RequestCount();
    // Twenty more requests show that the poll keeps running and has not stopped after one round.
    ASSERT_TRUE(WaitUntil([&] { return drive.RequestCount() >= before + 20; }, 10000));

    // The image follows the drive: a value set in the drive reaches it.
    drive.SetRegister(1045, 321);
    ASSERT_TRUE(WaitUntil([&] { return mainForm->CurrentComm()->RegisterImage[1045].UValue == 321; }, 5000));

    TfrmParams& monitor = OpenMonitor();
    // The monitor's row 39 must show the value set in the drive, which tests the path from the
    // drive through the image to the window.
    ASSERT_TRUE(WaitUntil([&] { return monitor.RowItem(39)->text(2).trimmed() == QStringLiteral("321"); }, 5000));
    // A picture of the window at work: the motor turning, one current plotted.
    drive.SetServoOn(true);
    mainForm->resize(1100, 760);
    SelectChartRow(monitor, QStringLiteral("Phase U current"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QList<QPointF> points = monitor.Series(0)->points();
            // Waits for at least 190 non-zero points so the screenshot shows a filled curve.
            return std::count_if(points.begin(), points.end(), [](const QPointF& p) { return p.y() != 0; }) >= 190;
        },
        15000));
    ASSERT_TRUE(WaitUntil([&] { return monitor.RowItem(1)->text(2) == QStringLiteral("Running"); }));
    SaveScreenshot(*mainForm, QStringLiteral("main-window-online.png"));
}

TEST_F(MainWindowTest, LinkLossClosesConnectionOnceAndKeepsMonitors)
{
    sim::DriveSimulator& drive = Drive();
    StartMainForm();
    ASSERT_TRUE(WaitForState(Online));
    TfrmParams& monitor = OpenMonitor();
    ASSERT_TRUE(WaitUntil([&] { return monitor.RowItem(0)->text(2) != QStringLiteral("-na-"); }, 5000));
    // Taken while online so the test can later see the old thread end after the window drops it.
    const std::weak_ptr<TThModComm> thread = mainForm->CurrentComm();

    drive.Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    // A lost link sets the watch for the drive, so the status bar shows the waiting form of the
    // offline text.
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline \u2014 waiting for the drive")));
    ASSERT_TRUE(ThreadEnded(thread));
    // One "Connection Lost." and no other message, so the loss is reported once even though the
    // thread ends afterwards.
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Connection Lost.")), 1);
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].caption, QStringLiteral("Error!"));
    ExpectDriveActionsEnabled(*mainForm, false);

    // The monitor stays, keeps its content and still works on the ended image.
    ASSERT_EQ(mainForm->Monitor(0), &monitor);
    EXPECT_TRUE(monitor.isVisible());
    EXPECT_NE(monitor.RowItem(0)->text(2), QStringLiteral("-na-"));
    // The row to register mapping is kept: row 0 still reads register 1000.
    EXPECT_EQ(monitor.FindRowRegister(0), 1000);
}

TEST_F(MainWindowTest, ConnectTogglesBothWaysWithoutMessages)
{
    ASSERT_TRUE(StartOnline());
    Action("Connect")->trigger();
    // Disconnecting is synchronous: right after the trigger the state is Offline and no thread is
    // held.
    EXPECT_EQ(mainForm->State(), Offline);
    EXPECT_EQ(mainForm->CurrentComm(), nullptr);
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));
    ExpectDriveActionsEnabled(*mainForm, false);

    Action("Connect")->trigger();
    // The second trigger only starts connecting; going online waits for the scan.
    EXPECT_EQ(mainForm->State(), Connecting);
    ASSERT_TRUE(WaitForState(Online));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("online")));
    ExpectDriveActionsEnabled(*mainForm, true);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// Ports 1 to 4 hold devices that never answer, port 5 the drive: a scan that
// takes several response time-outs.
class SlowScanTest : public MainWindowTest {
protected:
    // The drive answers on port 5, and SetUp fills ports 1 to 4 with silent devices, so the scan
    // must time out four times before finding it.
    int DefaultDrivePort() const override { return 5; }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        sim::DriveSimulatorOptions silent;
        silent.silent = true;
        for (int port = 1; port <= 4; ++port)
            ASSERT_NE(AddDrive(port, silent), nullptr);
    }
    // Stops at the next port: the later devices are never asked.
    void ExpectScanStoppedEarly()
    {
        // Port 1 was asked, but ports 4 and 5 never were: the scan ended before reaching them.
        EXPECT_GE(DriveAt(1).RequestCount(), 1u);
        EXPECT_EQ(DriveAt(4).RequestCount(), 0u);
        EXPECT_EQ(DriveAt(5).RequestCount(), 0u);
    }
};

TEST_F(SlowScanTest, ConnectDuringScanStopsItAtTheNextPort)
{
    StartMainForm();
    // Waits until the scan is under way at port 1, so the Connect that follows lands mid-scan.
    ASSERT_TRUE(WaitUntil([&] { return DriveAt(1).RequestCount() >= 1; }, 5000));
    ASSERT_EQ(mainForm->State(), Connecting);
    Action("Connect")->trigger();
    // Connect during Connecting ends the attempt at once, without a failure box.
    EXPECT_EQ(mainForm->State(), Offline);
    EXPECT_EQ(mainForm->CurrentComm(), nullptr);
    ExpectScanStoppedEarly();
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(SlowScanTest, ClosingWhileConnectingEndsCleanly)
{
    StartMainForm();
    ASSERT_TRUE(WaitUntil([&] { return DriveAt(1).RequestCount() >= 1; }, 5000));
    ASSERT_EQ(StatusText(), QStringLiteral("Connecting..."));
    const std::weak_ptr<TThModComm> thread = mainForm->CurrentComm();
    ASSERT_FALSE(thread.expired());

    // The close must be accepted while the scan runs, and it leaves the state Offline.
    EXPECT_TRUE(mainForm->close());
    EXPECT_EQ(mainForm->State(), Offline);
    // The window holds no thread any more; the one that is left has ended.
    const std::shared_ptr<TThModComm> left = thread.lock();
    EXPECT_TRUE(left == nullptr || left->isFinished());
    ExpectScanStoppedEarly();
    EXPECT_TRUE(prompts.Messages().isEmpty());
    // Closing also saves the settings file under the working directory.
    EXPECT_TRUE(QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml"))));
    // Destroys the form inside the test, with the thread already ended.
    mainForm.reset();
}

TEST_F(MainWindowTest, ThreeMonitorsAtMostAndFreedSlotsAreReused)
{
    ASSERT_TRUE(StartOnline());
    for (int slot = 0; slot < 3; ++slot) {
        TfrmParams& monitor = OpenMonitor();
        EXPECT_EQ(monitor.WindowNumber(), slot);
        EXPECT_EQ(monitor.windowTitle(), QStringLiteral("Parameters Monitor [%1]").arg(slot));
    }
    EXPECT_EQ(mainForm->MonitorCount(), 3u);
    // A fourth request neither opens a window nor changes the count.
    Action("ShowMonitor")->trigger();
    EXPECT_EQ(mainForm->MonitorCount(), 3u);
    EXPECT_EQ(mainForm->MdiArea()->subWindowList().size(), 3);

    // The Window menu lists the open child windows after its five arrangement items.
    auto* windowMenu = mainForm->findChild<QMenu*>(QStringLiteral("Window1"));
    // Emitting the signal makes the menu rebuild its list. The first five items are skipped, then
    // come a separator, with empty text, and one numbered entry per monitor in slot order.
    emit windowMenu->aboutToShow();
    QStringList items;
    for (QAction* item : windowMenu->actions())
        items << item->text();
    EXPECT_EQ(items.mid(5),
              QStringList({"", "&1 Parameters Monitor [0]", "&2 Parameters Monitor [1]", "&3 Parameters Monitor [2]"}));

    // Closing slot 0 frees it, and the next monitor takes the lowest free slot, 0, not 3.
    CloseChild(mainForm->Monitor(0));
    EXPECT_EQ(mainForm->Monitor(0), nullptr);
    EXPECT_EQ(mainForm->MonitorCount(), 2u);
    TfrmParams& reopened = OpenMonitor();
    EXPECT_EQ(reopened.WindowNumber(), 0);
    EXPECT_EQ(mainForm->MonitorCount(), 3u);
}

TEST_F(MainWindowTest, MonitorOpenedAfterTheLinkWasLostClosesAtOnce)
{
    // The action is taken while it can still be triggered after the link has gone. Triggering it
    // must leave no monitor, no used slot and no child window.
    QAction* show = ActionStillEnabledAfterLinkLoss("ShowMonitor");
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_EQ(mainForm->MonitorCount(), 0u);
    EXPECT_EQ(mainForm->Monitor(0), nullptr);
    EXPECT_TRUE(mainForm->MdiArea()->subWindowList().isEmpty());
}

// Replies paced as on the wire, so a burst of requests fills the queue.
class PacedDriveTest : public MainWindowTest {
protected:
    // Replies take wire time, so requests pile up faster than the drive answers.
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }
};

TEST_F(PacedDriveTest, DisconnectEndsTheConnectionWhenTheQueueIsFull)
{
    ASSERT_TRUE(StartOnline());
    const std::shared_ptr<TThModComm> comm = mainForm->CurrentComm();
    // Posts reads until the queue refuses one, so the disconnect below runs with a full queue.
    while (comm->PostGroupRead(GroupManualIo, {})) {}

    Action("Connect")->trigger();

    EXPECT_EQ(mainForm->State(), Offline);
    // The thread has finished by the time the trigger returns, even with the queue full.
    EXPECT_TRUE(comm->isFinished());
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(MainWindowTest, MotorParametersRefusedWhileServoOn)
{
    // The servo is on before the start, so the first image already shows the drive running.
    Drive().SetServoOn(true);
    StartMainForm();
    ASSERT_TRUE(WaitForState(Online));
    ASSERT_TRUE(WaitUntil(
        [&] { return mainForm->CurrentComm()->RegisterImage[RegDriveStatus].UValue == DriveStatusRunning; }, 5000));
    Trigger("ShowMotorParams");
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("This parameters can't be changed while servo is ON!"));
    EXPECT_EQ(prompts.Messages()[0].caption, QStringLiteral("Error!"));
}

TEST_F(MainWindowTest, MonitorStepsPerUnitSurviveARestart)
{
    ASSERT_TRUE(StartOnline());
    OpenMonitor();
    TfrmParams& second = OpenMonitor();
    // The second monitor is slot 1; the steps value set here is stored for that slot only.
    ASSERT_EQ(second.WindowNumber(), 1);
    auto* steps = second.findChild<QLineEdit*>(QStringLiteral("edRelPosScale"));
    steps->setText(QStringLiteral("400"));
    QTest::mouseClick(second.findChild<QPushButton*>(QStringLiteral("btnRelPosScaleSet")), Qt::LeftButton);
    EXPECT_EQ(second.StepsPerUnit(), 400.0);
    ASSERT_TRUE(mainForm->close());
    // The first form must be closed and destroyed before a new one starts on the same working
    // directory.
    mainForm.reset();

    StartMainForm();  // the same drive, still on port 1
    ASSERT_TRUE(WaitForState(Online));
    QString shown[3];
    for (int slot = 0; slot < 3; ++slot)
        shown[slot] = OpenMonitor().findChild<QLineEdit*>(QStringLiteral("edRelPosScale"))->text();
    // Slots 0 and 2 show the default 1000, and slot 1 shows the 400 saved for it.
    EXPECT_EQ(shown[0], QStringLiteral("1000"));
    EXPECT_EQ(shown[1], QStringLiteral("400"));
    EXPECT_EQ(shown[2], QStringLiteral("1000"));
    EXPECT_EQ(mainForm->Monitor(1)->StepsPerUnit(), 400.0);
}

TEST_F(MainWindowTest, SettingsWithoutMonitor2AreResetWhenItOpens)
{
    QDir().mkdir(QStringLiteral("Configuration"));
    {
        QFile file(QStringLiteral("Configuration/config.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Entries only for windows 0 and 1, so the third monitor has no stored value.
        file.write(
            "<Dizudi_RIDAroviManager>"
            "<frmParameters WindowNum=\"0\"><StepsPerUnit>123</StepsPerUnit></frmParameters>"
            "<frmParameters WindowNum=\"1\"><StepsPerUnit>456</StepsPerUnit></frmParameters>"
            "</Dizudi_RIDAroviManager>");
    }
    ASSERT_TRUE(StartOnline());
    EXPECT_EQ(OpenMonitor().StepsPerUnit(), 123.0);
    EXPECT_EQ(OpenMonitor().StepsPerUnit(), 456.0);
    TfrmParams& third = OpenMonitor();
    // With no stored entry, the third monitor starts at the default 1000.
    EXPECT_EQ(third.findChild<QLineEdit*>(QStringLiteral("edRelPosScale"))->text(), QStringLiteral("1000"));
    EXPECT_EQ(third.StepsPerUnit(), 1000.0);
    ASSERT_TRUE(mainForm->close());

    TAppSettings saved(WorkDir());
    saved.Load();
    // After closing, the file holds 1000 for both slots 0 and 1, not the 123 and 456 that were
    // loaded.
    EXPECT_EQ(saved.MonitorStepsElement(0).text(), QStringLiteral("1000"));
    EXPECT_EQ(saved.MonitorStepsElement(1).text(), QStringLiteral("1000"));
}

TEST_F(MainWindowNoDriveTest, SettingsThatDoNotParseAreKeptAsideAndSaidSoInTheStatusBar)
{
    ASSERT_TRUE(QDir(WorkDir()).mkpath(QStringLiteral("Configuration")));
    QFile file(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The elements are never closed, so the file does not parse.
    file.write("<Dizudi_RIDAroviManager><frmParameters WindowNum=\"0\">");
    file.close();

    StartMainForm();

    EXPECT_EQ(mainForm->findChild<QLabel*>(QStringLiteral("StatusNotice"))->text(),
              QStringLiteral("config.xml could not be read; it is kept as config.xml.broken and the default settings "
                             "are used."));
    // The unreadable file is kept under the .broken name instead of being overwritten.
    EXPECT_TRUE(QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml.broken"))));
    EXPECT_TRUE(mainForm->grab().save(ScreenshotPath(QStringLiteral("main-window-settings-notice.png"))));
    mainForm->close();
    // Closing still writes a fresh settings file beside it.
    EXPECT_TRUE(QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml"))));
}

// Settings that cannot be written are told once, on standard error: the
// window is gone by then. A path through a regular file fails for root too.
TEST_F(MainWindowNoDriveTest, SettingsThatCannotBeSavedAreToldOnceAtExit)
{
    // A regular file named Configuration blocks creating the folder, so saving must fail.
    QFile blocker(QDir(WorkDir()).filePath(QStringLiteral("Configuration")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartMainForm();
    ASSERT_TRUE(WaitForState(Offline));

    std::ostringstream told;
    // Standard error is sent to a string for the two closes and given back afterwards.
    std::streambuf* const terminal = std::cerr.rdbuf(told.rdbuf());
    mainForm->close();
    // Shown again and closed a second time, so a second failed save happens.
    mainForm->show();
    mainForm->close();
    std::cerr.rdbuf(terminal);

    const std::string expected =
        "The settings could not be saved to " +
        QDir::toNativeSeparators(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml"))).toStdString() +
        ": ";
    const std::string text = told.str();
    // rfind at position 0 checks only the prefix; the system's reason follows it.
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    // Exactly one newline: the failure is told once, though saving failed twice.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(MainWindowNoDriveTest, ToolbarAndMenusInTheirOrder)
{
    StartMainForm();
    auto* toolBar = mainForm->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    QStringList buttons;
    for (QAction* action : toolBar->actions())
        buttons << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    EXPECT_EQ(buttons, QStringList({"Connect", "LoadParms", "SaveParms", "EEpromSave", "|", "ShowMonitor", "FastScope",
                                    "ShowJog", "|", "ShowAlarms", "|", "ShowPIDTuning", "ShowMotorParams",
                                    "ShowIOAssign", "ShowAdvanced", "|", "ShowRecording"}));
    for (const char* name : {"tbtEEPSave", "tbtMonitor", "tbtFastScope", "tbtJog", "tbtAlarms", "tbtPIDTuning",
                             "tbtMotorParams", "tbtIOAssign", "tbtAdvanced", "tbtRecording"}) {
        auto* button = toolBar->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // Every listed tool button has the same fixed size of 40 by 25.
        EXPECT_EQ(button->size(), QSize(40, 25)) << name;
    }
    EXPECT_FALSE(toolBar->findChild<QToolButton*>(QStringLiteral("tbtFastScope"))->isEnabled());
    EXPECT_EQ(Action("FastScope")->toolTip(), QStringLiteral("Parameter monitor"));

    QStringList menus;
    for (QAction* menu : mainForm->menuBar()->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("|") : item->text());
        // Each menu becomes "title: items" with its separators as "|", so one list holds the whole
        // menu bar.
        menus << menu->text() + QStringLiteral(": ") + items.join(QLatin1Char(','));
    }
    EXPECT_EQ(menus, QStringList({
                         "&File: &Connect,|,Load Parameters,Save Parameters,Compare Parameters with Drive...,Save to &EEPROM,|,&Quit",
                         "&Tools: Parameter Monitor,Jog / IO Control,FastScope,|,Show Alarms,Record Live Values...",
                         "&Configuration: Communication,Motor Parameters,PID Tuning,IO Signals",
                         "&Window: &Cascade,Tile &Horizontally,Tile &Vertically,&Minimize All,&Arrange All",
                         "&Help: &About...,&Help",
                     }));
    EXPECT_FALSE(Action("FastScope1")->isEnabled());
    EXPECT_FALSE(Action("HelpContents1")->isEnabled());
    EXPECT_EQ(Action("HelpContents1")->text(), QStringLiteral("&Contents"));
    EXPECT_EQ(Action("EEpromSave")->text(), QStringLiteral("EEpromSave"));
    EXPECT_EQ(Action("ShowCommParams")->text(), QStringLiteral("Show Communication Params"));
    // The menu items follow their actions' enabling.
    ASSERT_TRUE(WaitForState(Offline));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("offline")));
    // The menu item follows its action: the parameter monitor is disabled offline, while
    // communication stays enabled.
    EXPECT_FALSE(mainForm->findChild<QAction*>(QStringLiteral("ParameterMonitor1"))->isEnabled());
    EXPECT_TRUE(mainForm->findChild<QAction*>(QStringLiteral("Communication1"))->isEnabled());
}

TEST_F(MainWindowNoDriveTest, AboutBoxAndHelpOpenTheirTargets)
{
    QList<QUrl> opened;
    SetDefaultHandlerOpener([&opened](const QUrl& url) { opened << url; });
    StartMainForm();
    TAboutBox* about = mainForm->AboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());

    QString productName, version;
    bool wasModal = false;
    // A zero timer runs inside the modal loop that the trigger starts. It reads the labels, clicks
    // the icon and then OK, which ends exec.
    QTimer::singleShot(0, about, [&] {
        wasModal = QApplication::activeModalWidget() == about;
        productName = about->findChild<QLabel*>(QStringLiteral("ProductName"))->text();
        version = about->findChild<QLabel*>(QStringLiteral("Version"))->text();
        auto* icon = about->findChild<QLabel*>(QStringLiteral("ProgramIcon"));
        QTest::mouseClick(icon, Qt::LeftButton);
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    Action("HelpAbout1")->trigger();
    // The box must be the active modal widget while it is open.
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(about->result(), QDialog::Accepted);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(productName, QStringLiteral("RIDArovi Manager"));
    EXPECT_TRUE(version.contains(QStringLiteral(RIDAROVI_PROJECT_VERSION))) << version.toStdString();
    EXPECT_EQ(version, VersionText());

    // A compiled help file, where there is one, goes to the system's viewer.
    ASSERT_TRUE(QDir(WorkDir()).mkpath(QStringLiteral("Help")));
    QFile chm(QDir(WorkDir()).filePath(QStringLiteral("Help/Help.chm")));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    Action("Contents1")->trigger();
    // Two hand-offs: the icon click sends the web address, and then Contents sends the compiled
    // help file, once one exists.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.dizudi.com")));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QDir(WorkDir()).filePath(QStringLiteral("Help/Help.chm"))));
    EXPECT_EQ(mainForm->HelpFilePath(), QDir(WorkDir()).filePath(QStringLiteral("Help/Help.chm")));
    SetDefaultHandlerOpener({});
}

// The toolbar's buttons say in words what they do (the menus' mnemonics and
// the File menu's Connect and EEPROM items are in ToolbarAndMenusInTheirOrder).
TEST_F(MainWindowTest, ToolbarTooltipsSayInWordsWhatTheButtonsDo)
{
    StartMainForm();
    EXPECT_EQ(Action("EEpromSave")->toolTip(), QStringLiteral("Save to EEPROM"));
    EXPECT_EQ(Action("ShowJog")->toolTip(), QStringLiteral("Jog / IO Control"));
    EXPECT_EQ(Action("ShowIOAssign")->toolTip(), QStringLiteral("IO Signals"));
    EXPECT_EQ(Action("ShowAdvanced")->toolTip(), QStringLiteral("Advanced"));
    // Only the tooltip is worded; the caption stays the action's name.
    EXPECT_EQ(Action("ShowJog")->text(), QStringLiteral("ShowJog"));  // the caption stays

    ASSERT_TRUE(WaitForState(Online));
    // Once online, the Connect button's tooltip changes to Disconnect, and it changes back after
    // going offline.
    EXPECT_TRUE(WaitUntil([&] { return Action("Connect")->toolTip() == QStringLiteral("Disconnect"); }, 2000));
    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_TRUE(WaitUntil([&] { return Action("Connect")->toolTip() == QStringLiteral("Connect"); }, 2000));
}

}  // namespace
