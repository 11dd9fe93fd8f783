/*
 * Builds the tool's main window: an MDI area framed by menus, a toolbar and a status bar, which
 * drive one communication thread (TThModComm) and the tool windows listed in a table of show
 * actions. The connection moves through state: StartConnection starts a thread,
 * OnConnectionChanged applies what DecideConnectionChange returns, and after a lost link a
 * TDriveWatch waits until DriveAnswered reconnects on the same port. A dropped thread leaves comm
 * but stays in endingThreads until its finished signal, so its late notifications and polls still
 * reach a live object. A 500 ms timer enables the drive actions, blinks the indicator and
 * refreshes the RAM-only and recording panels. Closing asks about unsaved RAM-only changes, saves
 * the settings and then stops the connection.
 */
#include "app/Mainform.h"

#include "app/AboutBox.h"
#include "app/AlarmStatusPanel.h"
#include "app/DesktopOpen.h"
#include "app/HelpWindow.h"
#include "app/InstallPlaces.h"
#include "app/MdiArrange.h"
#include "app/ParameterActions.h"
#include "app/Product.h"
#include "app/RamOnlyTexts.h"
#include "config/Frmhadvanced.h"
#include "config/Frmhcomm.h"
#include "config/Frmhcompare.h"
#include "config/Frmhioassign.h"
#include "config/Frmhmotorparams.h"
#include "config/Frmhpidtuning.h"
#include "core/UserPrompts.h"
#include "monitor/Frmhalarms.h"
#include "monitor/Frmhfastscope.h"
#include "monitor/Frmhjog.h"
#include "monitor/Frmhparameters.h"
#include "monitor/Frmhrecording.h"
#include "params/Frmhconfigload.h"
#include "windowkit/EditColours.h"
#include "windowkit/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <iostream>

namespace {

// Status timer period. The blink flag flips at each tick, so one on/off cycle of the indicator
// lasts 1000 ms.
constexpr int ConnMonitorIntervalMs = 500;
// How often Terminate checks whether the nested event loops have returned.
constexpr int TerminateCheckMs = 10;
constexpr int BaudRate = 115200;

// The client area behind the child windows, with the maker's picture centred.
class TMdiBackground : public QMdiArea {
public:
    explicit TMdiBackground(QWidget* parent) : QMdiArea(parent), picture(QString::fromLatin1(Pictures::Background))
    {
        setBackground(QColor(0x5a, 0x6e, 0x82));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMdiArea::paintEvent(event);
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        // The picture is drawn unscaled over the base paint, centred on the viewport. A 200×100
        // picture in an 800×600 viewport has its top left at (300, 250); a viewport smaller than
        // the picture clips its edges.
        painter.drawPixmap(area.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
    }

private:
    QPixmap picture;
};

// The owner parents the action and deletes it. The object name lets other code find the action by
// name, and a null picture leaves it without an icon.
QAction* NewAction(QObject* owner, const char* name, const QString& caption, const char* picture = nullptr)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (picture != nullptr)
        action->setIcon(QIcon(QString::fromLatin1(picture)));
    return action;
}

// A menu item whose caption differs from its action's: it runs the action and
// follows its enabling.
QAction* MenuProxy(QMenu* menu, const char* name, const QString& caption, QAction* target)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // The enabled state is copied once here and then followed through enabledChanged, so the item
    // matches its target from the start.
    item->setEnabled(target->isEnabled());
    QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
    QObject::connect(target, &QAction::enabledChanged, item, &QAction::setEnabled);
    return item;
}

}  // namespace

// helpFilePath and settings are built from baseDirectory. The class must declare baseDirectory
// before them, because members are initialised in declaration order.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      baseDirectory(QDir::currentPath()),
      helpFilePath(QDir(baseDirectory).filePath(QStringLiteral("Help/Help.chm"))),
      settings(TAppSettings::AtFile(SettingsFileFor(baseDirectory)))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(Product::Name));
    // Files the tool writes name the version that wrote them.
    QCoreApplication::setApplicationVersion(QStringLiteral(RIDAROVI_VERSION));
    setWindowIcon(QIcon(QString::fromLatin1(Pictures::AppIcon)));

    mdiArea = new TMdiBackground(this);
    mdiArea->setObjectName(QStringLiteral("MdiArea"));
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);

    // The order matters: the menus and toolbar use the actions, and ConnectSignals walks the tool
    // window table and uses the status bar's alarm panel.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateToolWindowTable();

    tmrConnMonitor = new QTimer(this);
    tmrConnMonitor->setObjectName(QStringLiteral("tmrConnMonitor"));
    tmrConnMonitor->setInterval(ConnMonitorIntervalMs);

    ConnectSignals();
    // The client area is 929×666, and the height adds the menu bar, the status bar and 31 pixels
    // more. With a 21-pixel menu bar and a 22-pixel status bar the window is 929×740.
    resize(929, 666 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height() + 31);

    StartConnection();
    // Whatever text Load returns is shown in the notice panel.
    statusNotice->setText(settings.Load());

    // Both windows are created once, hidden, and reused.
    aboutBox = new TAboutBox(this);
    aboutBox->hide();
    uploadWindow = new TfrmCfgLoad(this);
    uploadWindow->hide();

    // One tick runs now, so the actions and the indicator are right before the first 500 ms have
    // passed.
    tmrConnMonitorTimer();
    tmrConnMonitor->start();
}

TMainForm::~TMainForm()
{
    Shutdown();
    // Threads whose connection ended may still be handing over their last
    // notification; none may outlive the window it reports to.
    while (!endingThreads.empty()) {
        // The local shared_ptr keeps the thread alive through WaitForEnd after its list entry is
        // gone.
        std::shared_ptr<TThModComm> thread = endingThreads.back();
        endingThreads.pop_back();
        thread->WaitForEnd();
    }
}

void TMainForm::CreateActions()
{
    actConnect = NewAction(this, "Connect", QStringLiteral("Connect"), Pictures::Connect);
    actLoadParms = NewAction(this, "LoadParms", QStringLiteral("Load Parameters"), Pictures::LoadParams);
    actSaveParms = NewAction(this, "SaveParms", QStringLiteral("Save Parameters"), Pictures::SaveParams);
    actEEpromSave = NewAction(this, "EEpromSave", QStringLiteral("EEpromSave"), Pictures::EepromSave);
    actShowMonitor = NewAction(this, "ShowMonitor", QStringLiteral("Monitor"), Pictures::Monitor);
    actShowJog = NewAction(this, "ShowJog", QStringLiteral("ShowJog"), Pictures::Jog);
    actShowAlarms = NewAction(this, "ShowAlarms", QStringLiteral("Show Alarms"), Pictures::Alarms);
    actShowPIDTuning = NewAction(this, "ShowPIDTuning", QStringLiteral("PID Tuning"), Pictures::PidTuning);
    actShowMotorParams = NewAction(this, "ShowMotorParams", QStringLiteral("Motor Parameters"), Pictures::MotorParams);
    actShowIOAssign = NewAction(this, "ShowIOAssign", QStringLiteral("ShowIOAssign"), Pictures::IoAssign);
    actShowAdvanced = NewAction(this, "ShowAdvanced", QStringLiteral("ShowAdvanced"), Pictures::Advanced);
    // Captions that are internal names keep them; the toolbar says in words what they do.
    actEEpromSave->setToolTip(QStringLiteral("Save to EEPROM"));
    actShowJog->setToolTip(QStringLiteral("Jog / IO Control"));
    actShowIOAssign->setToolTip(QStringLiteral("IO Signals"));
    actShowAdvanced->setToolTip(QStringLiteral("Advanced"));
    actShowCommParams = NewAction(this, "ShowCommParams", QStringLiteral("Show Communication Params"));
    actShowRecording =
        NewAction(this, "ShowRecording", QStringLiteral("Record Live Values..."), Pictures::RecordLiveValues);
    actHelpAbout1 = NewAction(this, "HelpAbout1", QStringLiteral("&About..."));
    actHelpContents1 = NewAction(this, "HelpContents1", QStringLiteral("&Contents"));
    actHelpContents1->setEnabled(false);

    actFastScope = NewAction(this, "FastScope", QStringLiteral("Parameter monitor"), Pictures::FastScope);
    actFastScope->setEnabled(false);

    actCompareParms = NewAction(this, "CompareParms", QStringLiteral("Compare Parameters with Drive..."));
    actQuit1 = NewAction(this, "Quit1", QStringLiteral("&Quit"));
    actContents1 = NewAction(this, "Contents1", QStringLiteral("&Help"));
    actContents1->setShortcut(QKeySequence::HelpContents);
    actContents1->setShortcutContext(Qt::ApplicationShortcut);  // F1 in every window of the tool
    actFastScope1 = NewAction(this, "FastScope1", QStringLiteral("FastScope"));
    actFastScope1->setEnabled(false);  // until online

    actWindowCascade1 = NewAction(this, "WindowCascade1", QStringLiteral("&Cascade"));
    actWindowTileHorizontal1 = NewAction(this, "WindowTileHorizontal1", QStringLiteral("Tile &Horizontally"));
    actWindowTileVertical1 = NewAction(this, "WindowTileVertical1", QStringLiteral("Tile &Vertically"));
    actWindowMinimizeAll1 = NewAction(this, "WindowMinimizeAll1", QStringLiteral("&Minimize All"));
    actWindowArrangeAll1 = NewAction(this, "WindowArrangeAll1", QStringLiteral("&Arrange All"));
}

void TMainForm::CreateMenus()
{
    // Menu items whose caption differs from their action's go through MenuProxy. The others reuse
    // the action itself, so the menu and toolbar share one enabled state.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    MenuProxy(file, "Connect1", QStringLiteral("&Connect"), actConnect);
    file->addSeparator();
    file->addAction(actLoadParms);
    file->addAction(actSaveParms);
    file->addAction(actCompareParms);
    MenuProxy(file, "EEpromSave1", QStringLiteral("Save to &EEPROM"), actEEpromSave);
    file->addSeparator();
    file->addAction(actQuit1);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    MenuProxy(tools, "ParameterMonitor1", QStringLiteral("Parameter Monitor"), actShowMonitor);
    MenuProxy(tools, "JogIOControl1", QStringLiteral("Jog / IO Control"), actShowJog);
    tools->addAction(actFastScope1);
    tools->addSeparator();
    tools->addAction(actShowAlarms);
    tools->addAction(actShowRecording);

    QMenu* configuration = menuBar()->addMenu(QStringLiteral("&Configuration"));
    configuration->setObjectName(QStringLiteral("Configuration1"));
    MenuProxy(configuration, "Communication1", QStringLiteral("Communication"), actShowCommParams);
    configuration->addAction(actShowMotorParams);
    configuration->addAction(actShowPIDTuning);
    MenuProxy(configuration, "IOSignals1", QStringLiteral("IO Signals"), actShowIOAssign);

    windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    windowMenu->setObjectName(QStringLiteral("Window1"));
    // Filled now and refilled each time the menu opens, since child windows come and go.
    UpdateWindowMenu();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(actHelpAbout1);
    help->addAction(actContents1);
}

void TMainForm::CreateToolBar()
{
    QToolBar* toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(20, 20));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    const auto add = [&](QAction* action, const char* buttonName) {
        toolBar->addAction(action);
        // widgetForAction returns the button the toolbar made for the action; that button is named
        // and fixed at 40×25.
        QWidget* button = toolBar->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setFixedSize(40, 25);
    };
    add(actConnect, "tbtConnect");
    add(actLoadParms, "tbtLoadParms");
    add(actSaveParms, "tbtSaveParms");
    add(actEEpromSave, "tbtEEPSave");
    toolBar->addSeparator();
    add(actShowMonitor, "tbtMonitor");
    add(actFastScope, "tbtFastScope");
    add(actShowJog, "tbtJog");
    toolBar->addSeparator();
    add(actShowAlarms, "tbtAlarms");
    toolBar->addSeparator();
    add(actShowPIDTuning, "tbtPIDTuning");
    add(actShowMotorParams, "tbtMotorParams");
    add(actShowIOAssign, "tbtIOAssign");
    add(actShowAdvanced, "tbtAdvanced");
    toolBar->addSeparator();
    add(actShowRecording, "tbtRecording");
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Widths in pixels: the first is a minimum, the second fixed.
    const int widths[2] = {120, 50};
    for (int i = 0; i < 2; ++i) {
        statusPanels[i] = new QLabel(bar);
        statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The first grows for a longer text ("offline — waiting for the drive").
        if (i == 0)
            statusPanels[i]->setMinimumWidth(widths[i]);
        else
            statusPanels[i]->setFixedWidth(widths[i]);
        statusPanels[i]->setAlignment(Qt::AlignCenter);
        statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(statusPanels[i]);
    }
    ramOnlyPanel = new QLabel(bar);
    ramOnlyPanel->setObjectName(QStringLiteral("StatusPanel2"));
    ramOnlyPanel->setMinimumWidth(130);
    ramOnlyPanel->setContentsMargins(6, 0, 6, 0);
    ramOnlyPanel->setAlignment(Qt::AlignCenter);
    ramOnlyPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // EditChangedColour only shows while autoFillBackground is on, and UpdateRamOnlyPanel turns
    // that on only while the panel has text.
    QPalette attention = ramOnlyPanel->palette();
    attention.setColor(QPalette::Window, EditChangedColour);
    ramOnlyPanel->setPalette(attention);
    bar->addWidget(ramOnlyPanel);
    recordingPanel = new QLabel(bar);
    recordingPanel->setObjectName(QStringLiteral("StatusRecording"));
    recordingPanel->setContentsMargins(6, 0, 6, 0);
    recordingPanel->setAlignment(Qt::AlignCenter);
    recordingPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    recordingPanel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    QFont bold = recordingPanel->font();
    bold.setBold(true);
    // The minimum width fits the widest text at this bold font, "REC 000:00:00", plus 12 pixels
    // for the 6-pixel margins on each side, so the panel does not widen as the time grows.
    recordingPanel->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("REC 000:00:00")) + 12);
    // Hidden until UpdateRecordingPanel sees a recording.
    recordingPanel->hide();
    bar->addWidget(recordingPanel);
    alarmPanel = new TAlarmStatusPanel(bar);
    bar->addWidget(alarmPanel);
    statusNotice = new QLabel(bar);
    statusNotice->setObjectName(QStringLiteral("StatusNotice"));
    // Stretch factor 1: the notice takes the status bar's remaining width.
    bar->addWidget(statusNotice, 1);
    // The connection pictures sit at a fixed 16×16 spot at the bar's top left, outside its layout.
    // The timer shows them and raises them above the panels.
    const auto picture = [&](const char* name, const char* file) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(name));
        label->setPixmap(QPixmap(QString::fromLatin1(file)));
        label->setGeometry(2, 2, 16, 16);
        label->hide();
        return label;
    };
    imgConnected = picture("imgConnected", Pictures::Connected);
    imgConnError = picture("imgConnError", Pictures::ConnError);
}

void TMainForm::ConnectSignals()
{
    connect(actConnect, &QAction::triggered, this, &TMainForm::ConnectExecute);
    connect(actLoadParms, &QAction::triggered, this, &TMainForm::LoadParmsExecute);
    connect(actCompareParms, &QAction::triggered, this, &TMainForm::CompareParmsExecute);
    connect(actSaveParms, &QAction::triggered, this, &TMainForm::SaveParmsExecute);
    connect(actEEpromSave, &QAction::triggered, this, &TMainForm::EEpromSaveExecute);
    connect(actShowMonitor, &QAction::triggered, this, &TMainForm::ShowMonitorExecute);
    // Every table row shares one handler, which looks up the row by its action.
    // CreateToolWindowTable must already have run, or no row gets connected.
    for (const ToolWindowKind& kind : toolWindows) {
        QAction* action = kind.action;
        connect(action, &QAction::triggered, this, [this, action] { ShowToolWindow(action); });
    }
    // Clicking the alarm panel opens the alarm window as the toolbar button does.
    connect(alarmPanel, &TAlarmStatusPanel::activated, actShowAlarms, &QAction::trigger);
    connect(actHelpAbout1, &QAction::triggered, this, &TMainForm::HelpAbout1Execute);
    // Quit goes through close(), and so through closeEvent and its question about RAM-only
    // changes.
    connect(actQuit1, &QAction::triggered, this, &QWidget::close);
    connect(actContents1, &QAction::triggered, this, &TMainForm::Contents1Click);

    connect(actWindowCascade1, &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
    connect(actWindowTileHorizontal1, &QAction::triggered, this, [this] { TileHorizontally(*mdiArea); });
    connect(actWindowTileVertical1, &QAction::triggered, this, [this] { TileVertically(*mdiArea); });
    connect(actWindowMinimizeAll1, &QAction::triggered, this, [this] { MinimizeAll(*mdiArea); });
    connect(actWindowArrangeAll1, &QAction::triggered, this, [this] { ArrangeMinimized(*mdiArea); });
    // Rebuilt on each opening, so its list of child windows is current.
    connect(windowMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateWindowMenu);

    connect(tmrConnMonitor, &QTimer::timeout, this, &TMainForm::tmrConnMonitorTimer);
}

// ---- Connection lifecycle -------------------------------------------------

void TMainForm::StartConnection(OwnedLink found, std::uint8_t port)
{
    // Each connection gets a new thread object. The record of RAM-only changes belongs to the
    // window and is handed to each thread, so a new connection adds to the same record.
    comm = std::make_shared<TThModComm>(this, BaudRate);
    comm->ShareRamOnlyChanges(ramOnlyChanges);
    // A link taken from the drive watch is handed over together with its port; without one, found
    // is empty and the thread starts on its own.
    if (found)
        comm->AdoptLink(std::move(found), port);
    TThModComm* raw = comm.get();
    // The raw pointer identifies this thread later. The connection is queued, so ReleaseFinished
    // runs on the GUI thread, and by then comm may hold a newer thread, which the pointer
    // comparison leaves alone.
    connect(
        raw, &QThread::finished, this, [this, raw] { ReleaseFinished(raw); }, Qt::QueuedConnection);
    comm->start();
}

void TMainForm::StopConnection()
{
    // Held here: the thread's final notification drops the window's reference
    // while we are still waiting for it.
    const std::shared_ptr<TThModComm> thread = comm;
    // The state reads Closing while the stop is waited for and Offline after it. Clearing
    // reconnecting keeps a pending reconnect from finishing on this connection.
    state = Closing;
    reconnecting = false;
    // A scan in progress stops at the next port instead of trying all forty,
    // and a full queue cannot swallow the stop.
    thread->RequestStop();
    thread->WaitForEnd();
    comm.reset();
    state = Offline;
}

void TMainForm::KeepUntilFinished(const std::shared_ptr<TThModComm>& thread)
{
    // A thread is listed at most once, so the single ReleaseFinished from its finished signal
    // removes it.
    if (std::find(endingThreads.begin(), endingThreads.end(), thread) == endingThreads.end())
        endingThreads.push_back(thread);
}

void TMainForm::ReleaseFinished(TThModComm* thread)
{
    // Matched by address because the finished handler holds only the raw pointer; a thread not in
    // the list changes nothing.
    std::erase_if(endingThreads, [thread](const std::shared_ptr<TThModComm>& t) { return t.get() == thread; });
}

void TMainForm::OnConnectionChanged(bool connected)
{
    // With no current thread, an empty list of unopenable ports is passed.
    const ConnectionChange change =
        DecideConnectionChange(state, connected, comm ? comm->UnopenablePorts() : std::vector<UnopenablePort>{});
    std::uint8_t lostPort = 0;
    // Every loss of link is told to the recording. If it cannot record that, the error is reported
    // from a zero timer, after this handler returns.
    if (!connected && !recording->MarkLinkLost())
        QTimer::singleShot(0, this, [this] { ReportRecordingError(*recording); });
    // The dropped thread leaves comm but stays in endingThreads until its finished signal, since
    // it may still deliver notifications. Its port is kept for the watch.
    if (change.dropConnection && comm) {
        UpdateRamOnlyPanel();  // the connection's last count
        lostPort = comm->PortNumber();
        KeepUntilFinished(comm);
        comm.reset();
    }
    if (change.closeToolWindows)
        CloseToolWindowsOnDisconnect();
    // Before the box: the drive may answer again while it is still open.
    state = change.next;
    // The watch starts only when a port was dropped here, automatic reconnection is on and the
    // tool is not shutting down. A drop with no current thread leaves lostPort at 0 and starts no
    // watch.
    if (change.watchForDrive && lostPort != 0 && settings.ReconnectAutomatically() && !shutDown)
        StartWatch(lostPort);
    // A reconnect started by DriveAnswered completes on the first connected report that leaves the
    // state Online.
    if (connected && state == Online && reconnecting)
        FinishReconnect();
    if (!change.errorText.isEmpty())
        ShowErrorMessage(change.errorText);
    // This starts the chain of monitor polls: each OnMonitorGroupRead posts the next read.
    if (change.startPolling && comm)
        comm->PostGroupRead(GroupMonitor, GroupReadCallback::Bind<&TMainForm::OnMonitorGroupRead>(this));
}

void TMainForm::OnMonitorGroupRead(TThModComm& polled)
{
    // The poll may come from a thread that was already dropped. Finding it in endingThreads still
    // gives the monitors a shared owner; if neither place has it, thread stays empty and monitors
    // only update from their image.
    std::shared_ptr<TThModComm> thread;
    if (comm.get() == &polled) {
        thread = comm;
    } else {
        for (const auto& t : endingThreads) {
            if (t.get() == &polled)
                thread = t;
        }
    }
    for (const QPointer<TfrmParams>& monitor : monitors) {
        if (monitor.isNull())
            continue;
        if (thread)
            monitor->SetComm(thread);
        monitor->UpdateFromImage();
    }
    // The message waits until the poll's hand-off is over: the poll goes on meanwhile.
    if (!recording->TakePoll(polled))
        QTimer::singleShot(0, this, [this] { ReportRecordingError(*recording); });
    // A poll found only in endingThreads never equals comm, which was reset when the thread was
    // listed, so a dropped connection's poll leaves the alarm panel alone.
    if (thread == comm)
        alarmPanel->ShowFlags(polled.RegisterImage[RegAlarmFlags].UValue, polled.RegisterImage[RegWarningFlags].UValue);
    // The next read is posted on the thread that was polled, whether it is current or dropped.
    polled.PostGroupRead(GroupMonitor, GroupReadCallback::Bind<&TMainForm::OnMonitorGroupRead>(this));
}

void TMainForm::CloseToolWindowsOnDisconnect()
{
    // Parameter monitors and the communication window stay open.
    for (ToolWindowKind& kind : toolWindows) {
        // Rows marked not to close with the connection, and rows with no open window, are skipped.
        if (!kind.closesWithConnection || kind.instance.isNull())
            continue;
        kind.instance->CloseWindow();
    }
}

void TMainForm::StartWatch(std::uint8_t drivePort)
{
    // The time away and the count of RAM-only changes at the loss feed the message FinishReconnect
    // shows.
    awaySince.start();
    ramOnlyAtLoss = ramOnlyChanges->Snapshot().Count();
    statusNotice->clear();
    // The watch's thread only says that the drive answered; the link is
    // taken here, on the GUI thread, if the watch still runs by then.
    watch = std::make_unique<TDriveWatch>(drivePort, BaudRate, [this] {
        QMetaObject::invokeMethod(
            this, [this] { DriveAnswered(); }, Qt::QueuedConnection);
    });
}

void TMainForm::DriveAnswered()
{
    // A queued call that arrives after the watch was reset, or after the state left Offline, does
    // nothing.
    if (!watch || state != Offline)
        return;
    std::uint8_t port = 0;
    OwnedLink found = watch->TakeFound(port);
    // An empty link leaves the watch running.
    if (!found)
        return;
    // The watch is dropped before the new connection starts, and reconnecting tells
    // OnConnectionChanged to finish the reconnect when it is online.
    watch.reset();
    reconnecting = true;
    state = Connecting;
    StartConnection(std::move(found), port);
}

void TMainForm::FinishReconnect()
{
    reconnecting = false;
    // Milliseconds become seconds: 12500 ms gives 12.5.
    statusNotice->setText(ReconnectedText(static_cast<double>(awaySince.elapsed()) / 1000.0, ramOnlyAtLoss));
    DismissUserMessage(ConnectionLostText);
    // Monitors take the new connection with its first poll.
    for (ToolWindowKind& kind : toolWindows) {
        if (!kind.closesWithConnection && !kind.instance.isNull())
            kind.instance->FollowConnection(comm);
    }
}

void TMainForm::Shutdown()
{
    // Runs once; both closeEvent and the destructor call it.
    if (shutDown)
        return;
    shutDown = true;
    // With the watch reset first, a DriveAnswered still in the queue finds no watch and returns.
    watch.reset();
    tmrConnMonitor->stop();
    // The recording ends with the tool, its file closed whole, without a question.
    recording->Stop();
    if (comm)
        StopConnection();
}

void TMainForm::Terminate()
{
    if (terminating)
        return;
    terminating = true;
    // Later calls return at the check above.
    uploadWindow->EndNow();
    // Closing inside a nested loop (a box shown from a hand-off of the
    // communication thread) would wait for that thread while it waits for
    // us; the close waits until every such loop has returned.
    auto* closer = new QTimer(this);
    closer->setInterval(TerminateCheckMs);
    connect(closer, &QTimer::timeout, this, [this, closer] {
        // A loop level above 1 means a nested loop, such as a modal box, is running on this
        // thread.
        if (thread()->loopLevel() > 1)
            return;
        closer->stop();
        close();
    });
    closer->start();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Only an ordinary close asks the question; during a shutdown or a Terminate the window closes
    // without it.
    if (!shutDown && !terminating && !MayCloseWithRamOnlyChanges()) {
        event->ignore();
        return;
    }
    SaveSettingsAtExit();
    Shutdown();
    event->accept();
}

void TMainForm::SaveSettingsAtExit()
{
    QString failure;
    // Nothing is printed when the save worked, when it failed without a text, or when a failure
    // was printed already.
    if (settings.Save(&failure) || failure.isEmpty() || settingsFailureTold)
        return;
    // The window is going: the only place left to tell is the terminal.
    settingsFailureTold = true;
    std::cerr << failure.toStdString() << std::endl;
}

// ---- Actions ----------------------------------------------------------------

void TMainForm::ConnectExecute()
{
    // With a thread, the Connect action disconnects instead.
    if (comm) {
        StopConnection();
        return;
    }
    // A scan of its own replaces the wait for a lost drive.
    watch.reset();
    state = Connecting;
    StartConnection();
}

void TMainForm::LoadParmsExecute()
{
    // After an upload the IO windows are refreshed so they show the drive's new functions.
    LoadParametersFlow(state, comm, *uploadWindow, [this] { RefreshIoWindowsAfterUpload(); });
}

void TMainForm::SaveParmsExecute()
{
    SaveParametersFlow(state, comm);
}

void TMainForm::EEpromSaveExecute()
{
    EepromSaveFlow(state, comm);
}

void TMainForm::CompareParmsExecute()
{
    std::optional<ComparedFile> compared = CompareParametersFlow(state, comm);
    // Without a result no window opens.
    if (!compared)
        return;
    // One comparison at a time: a new one replaces the last.
    if (!compareWindow.isNull())
        compareWindow->CloseWindow();
    const QPointer<TToolWindow> window = new TfrmCompare(*this, compared->fileName, std::move(compared->result));
    // The window is held through a QPointer, which turns null if the window deleted itself while
    // it was created.
    if (window.isNull() || window->IsClosed())
        return;
    compareWindow = window;
    PlaceInFrame(window);
}

void TMainForm::RefreshIoWindowsAfterUpload()
{
    // The IO signal window reads the functions back from the drive first; the
    // jog window then shows them. A window whose read fails closes itself, and
    // the second is refreshed all the same.
    for (QAction* action : {actShowIOAssign, actShowJog}) {
        TToolWindow* window = KindOf(action)->instance;
        if (window == nullptr)
            continue;
        window->RefreshAfterUpload();
    }
}

void TMainForm::ShowMonitorExecute()
{
    // monitorCount is a quick check; the slot scan decides, and a negative slot means none is
    // free.
    if (monitorCount >= MonitorSlotCount)
        return;
    std::array<bool, MonitorSlotCount> occupied{};
    for (int i = 0; i < MonitorSlotCount; ++i)
        occupied[static_cast<std::size_t>(i)] = !monitors[static_cast<std::size_t>(i)].isNull();
    const int slot = LowestFreeMonitorSlot(occupied);
    if (slot < 0)
        return;
    auto* monitor = new TfrmParams(*this, slot);
    // A monitor that closed itself at creation (not online) takes no slot.
    if (monitor->IsClosed())
        return;
    monitors[static_cast<std::size_t>(slot)] = monitor;
    ++monitorCount;
    // Monitors open at their fixed minimum frame size, not at their own size.
    PlaceInFrame(monitor, TfrmParams::MinimumFrameSize);
}

// Each row holds the show action, the factory, whether the window closes when the connection
// drops, and an optional check that may refuse to open it.
void TMainForm::CreateToolWindowTable()
{
    // Each window folder adds its row's factory once the window exists.
    toolWindows = {
        {actShowAlarms, [](IToolWindowHost& host) { return new TfrmAlarms(host); }, true},
        {actShowJog, [](IToolWindowHost& host) { return new TfrmJog(host); }, true},
        {actShowMotorParams, [](IToolWindowHost& host) { return new TfrmMotorParams(host); }, true,
         [this] { return MotorParamsMayOpen(); }},
        {actShowPIDTuning, [](IToolWindowHost& host) { return new TfrmPIDTuning(host); }, true},
        {actShowIOAssign, [](IToolWindowHost& host) { return new TfrmIOAssign(host); }, true},
        {actShowAdvanced, [](IToolWindowHost& host) { return new TfrmAdvanced(host); }, true},
        {actShowCommParams, [](IToolWindowHost& host) { return new TfrmComm(host); }, false},
        {actShowRecording,
         [this](IToolWindowHost& host) { return new TfrmRecording(host, recording); }, false},
        {actFastScope1, [](IToolWindowHost& host) { return new TfrmFastScope(host); }, false},
    };
}

std::vector<TMainForm::NamedToolWindowFactory> TMainForm::ToolWindowFactories() const
{
    std::vector<NamedToolWindowFactory> factories;
    for (const ToolWindowKind& kind : toolWindows) {
        // Rows without a factory are left out; each factory is named by its action's object name,
        // such as "ShowAlarms".
        if (kind.create)
            factories.push_back({kind.action->objectName(), kind.create});
    }
    return factories;
}

TMainForm::ToolWindowKind* TMainForm::KindOf(const QAction* showAction)
{
    for (ToolWindowKind& kind : toolWindows) {
        if (kind.action == showAction)
            return &kind;
    }
    return nullptr;
}

// Looks up the row by the action's object name. The result is null when no row matches or its
// window is not open.
TToolWindow* TMainForm::ToolWindow(const char* showAction) const
{
    for (const ToolWindowKind& kind : toolWindows) {
        if (kind.action->objectName() == QLatin1String(showAction))
            return kind.instance;
    }
    return nullptr;
}

bool TMainForm::MotorParamsMayOpen()
{
    // The motor data cannot change under a running motor.
    if (comm && comm->RegisterImage[RegDriveStatus].UValue == DriveStatusRunning) {
        ShowErrorMessage(QStringLiteral("This parameters can't be changed while servo is ON!"));
        return false;
    }
    return true;
}

void TMainForm::ShowToolWindow(QAction* showAction)
{
    ToolWindowKind* kind = KindOf(showAction);
    // A refusing mayOpen can tell the user why, as MotorParamsMayOpen does while the drive runs.
    if (kind == nullptr || (kind->mayOpen && !kind->mayOpen()))
        return;
    // An open window is not brought to the front.
    if (!kind->instance.isNull() || !kind->create)
        return;
    // A window that closed itself while being created leaves no reference
    // (and may already be gone when its creation ran an event loop).
    const QPointer<TToolWindow> window = kind->create(*this);
    if (window.isNull() || window->IsClosed())
        return;
    // Only a window that survived its creation is recorded and framed.
    kind->instance = window;
    PlaceInFrame(window);
}

void TMainForm::PlaceInFrame(QWidget* window, QSize minimumFrame)
{
    // The window's size is read before framing and taken as the client area. With a 400×300 client
    // and margins of 4, 30, 4 and 4, the frame is 408×334.
    const QSize client = window->size();
    QMdiSubWindow* frame = mdiArea->addSubWindow(window);
    // Closing the frame deletes it together with the window inside.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (minimumFrame.isValid()) {
        frame->setMinimumSize(minimumFrame);
        frame->resize(minimumFrame);
    } else {
        // The window's own size is its client area; the frame goes around it.
        frame->ensurePolished();
        frame->resize(client.grownBy(frame->contentsMargins()));
    }
    frame->show();
    // The area's own placement cascades new windows off its edge; one that
    // does not fit opens at the top left, and the area scrolls to the rest.
    KeepInside(*mdiArea, *frame);
}

void TMainForm::HelpAbout1Execute()
{
    aboutBox->exec();
}

void TMainForm::Contents1Click()
{
    // A help file under the base folder's Help takes precedence. Otherwise the built-in guide
    // opens at the page for the focused window.
    if (QFileInfo::exists(helpFilePath)) {
        OpenWithDefaultHandler(QUrl::fromLocalFile(helpFilePath));
        return;
    }
    const QString page = GuidePageFor(FocusedWindowName());
    // The guide window is created once and reused. UserGuideFolder may return empty, and the
    // window then says that no guide was found.
    if (helpWindow.isNull())
        helpWindow = new THelpWindow(UserGuideFolder(), this);
    helpWindow->ShowPage(page);
}

QString TMainForm::FocusedWindowName() const
{
    // A window of its own (the upload report) first, then the child window
    // the main window has current, which it keeps while its menu is open.
    const QWidget* active = QApplication::activeWindow();
    // The help window is skipped, so F1 pressed in it looks for the page of the window behind it.
    if (active != nullptr && active != this && active != helpWindow.data())
        return active->objectName();
    const QMdiSubWindow* current = mdiArea->currentSubWindow();
    if (current != nullptr && current->widget() != nullptr)
        return current->widget()->objectName();
    // The main window's own name leads GuidePageFor to index.html.
    return objectName();
}

void TMainForm::ChildClosed(QWidget* window)
{
    // A closed window is cleared from whichever of the three places holds it, and a monitor also
    // frees its slot and count.
    for (QPointer<TfrmParams>& monitor : monitors) {
        if (!monitor.isNull() && monitor.data() == window) {
            monitor.clear();
            --monitorCount;
        }
    }
    for (ToolWindowKind& kind : toolWindows) {
        if (kind.instance.data() == window)
            kind.instance.clear();
    }
    if (compareWindow.data() == window)
        compareWindow.clear();
}

// ---- Status ---------------------------------------------------------------------

void TMainForm::tmrConnMonitorTimer()
{
    // Every drive action follows the state; a disabled action also disables its menu proxies
    // through MenuProxy.
    const bool on = DriveActionsEnabled(state);
    for (QAction* action : {actLoadParms, actSaveParms, actCompareParms, actShowMonitor, actShowJog, actShowAlarms,
                            actShowPIDTuning, actShowMotorParams, actShowIOAssign, actShowAdvanced, actEEpromSave,
                            actShowRecording, actFastScope1})
        action->setEnabled(on);

    const ConnectionIndicator indicator = IndicatorFor(state, blink, watch != nullptr);
    actConnect->setToolTip(comm ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    imgConnected->setVisible(indicator.connectedPicture);
    imgConnError->setVisible(indicator.errorPicture);
    imgConnected->raise();
    imgConnError->raise();
    statusPanels[0]->setText(QString::fromUtf8(indicator.text));
    // The flag flips at each tick, so IndicatorFor can blink the indicator.
    blink = !blink;
    UpdateRamOnlyPanel();
    UpdateRecordingPanel();
    if (!on)
        alarmPanel->Clear();  // no poll tells what the drive reports now
}

void TMainForm::UpdateRecordingPanel()
{
    // A write error is told while no poll comes too (a link being lost).
    if (!recording->CheckWriter())
        QTimer::singleShot(0, this, [this] { ReportRecordingError(*recording); });
    // The panel shows only while recording and then shows the elapsed time.
    recordingPanel->setVisible(recording->IsRecording());
    if (recording->IsRecording())
        recordingPanel->setText(QStringLiteral("REC ") + RecordingElapsedText(recording->ElapsedMs()));
}

void TMainForm::UpdateRamOnlyPanel()
{
    const RamOnlySnapshot changes = ramOnlyChanges->Snapshot();
    const QString text = RamOnlyPanelText(changes);
    const QString toolTip = RamOnlyToolTip(changes);
    // Nothing is set when the text and tooltip are unchanged.
    if (ramOnlyPanel->text() == text && ramOnlyPanel->toolTip() == toolTip)
        return;
    ramOnlyPanel->setText(text);
    ramOnlyPanel->setToolTip(toolTip);
    // The attention colour shows only while there is text.
    ramOnlyPanel->setAutoFillBackground(!text.isEmpty());
}

bool TMainForm::MayCloseWithRamOnlyChanges()
{
    UpdateRamOnlyPanel();
    const RamOnlySnapshot changes = ramOnlyChanges->Snapshot();
    // With no changes, or with the question turned off in the settings, the window closes without
    // asking.
    if (changes.Count() <= 0 || !settings.AskOnCloseWithRamOnlyChanges())
        return true;
    QuestionRequest question;
    question.text = RamOnlyCloseQuestion(changes);
    question.caption = QString::fromLatin1(Product::Name);
    question.acceptText = RamOnlyCloseText;
    question.alternativeText = RamOnlySaveAndCloseText;
    question.rejectText = RamOnlyCancelText;
    question.rejectIsDefault = true;  // Enter loses nothing
    // Accept closes; Alternative saves to EEPROM first and closes only if that worked; Reject
    // keeps the tool open.
    switch (AskChoice(question)) {
    case QuestionAnswer::Accept:
        return true;
    case QuestionAnswer::Alternative:
        return SaveToEepromBeforeClose();
    case QuestionAnswer::Reject:
        break;
    }
    return false;
}

bool TMainForm::SaveToEepromBeforeClose()
{
    // A failed save has told the user why; the tool stays open with its changes.
    if (!DriveActionsEnabled(state) || !comm) {
        ShowErrorMessage(QStringLiteral("Save config to eeprom failed! The drive is not connected; the tool stays open."));
        return false;
    }
    if (!comm->SaveToEeprom())
        return false;
    // The panel is refreshed so it shows the count after the save.
    UpdateRamOnlyPanel();
    return true;
}

void TMainForm::UpdateWindowMenu()
{
    // The menu is rebuilt from scratch each time, so its items never point at frames that have
    // closed.
    windowMenu->clear();
    windowMenu->addAction(actWindowCascade1);
    windowMenu->addAction(actWindowTileHorizontal1);
    windowMenu->addAction(actWindowTileVertical1);
    windowMenu->addAction(actWindowMinimizeAll1);
    windowMenu->addAction(actWindowArrangeAll1);
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    windowMenu->addSeparator();
    int number = 1;
    for (QMdiSubWindow* child : children) {
        // Items are numbered in creation order with a mnemonic: the third window, titled Alarms,
        // becomes "&3 Alarms" and is picked with 3.
        QAction* item = windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == mdiArea->activeSubWindow());
        connect(item, &QAction::triggered, mdiArea, [this, child] { mdiArea->setActiveSubWindow(child); });
    }
}
