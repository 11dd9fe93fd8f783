// The program's multiple-document main window and the owner of the connection
// to the drive: actions, menus, toolbar, status bar, the connection state
// machine, the Monitor poll loop and the tool window references.
#pragma once

#include "app/AppSettings.h"
#include "app/ConnectionLogic.h"
#include "app/HelpWindow.h"
#include "comm/Thmodcomm.h"
#include "monitor/Frmhparameters.h"
#include "params/LiveRecording.h"
#include "windowkit/ToolWindow.h"
#include "windowkit/ToolWindowHost.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class TAboutBox;
class TfrmCfgLoad;

class TMainForm : public QMainWindow, public IConnectionOwner, public IToolWindowHost {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // IConnectionOwner: on the GUI thread, handed over by the communication thread.
    void OnConnectionChanged(bool connected) override;
    // Completion of each queued read of the Monitor group.
    void OnMonitorGroupRead(TThModComm& comm);

    // IToolWindowHost
    ConnectionState State() const override { return state; }
    std::shared_ptr<TThModComm> CurrentComm() const override { return comm; }
    void ChildClosed(QWidget* window) override;
    QString StepsPerUnit(int window) override { return settings.MonitorStepsText(window); }
    bool SetStepsPerUnit(int window, double value) override { return settings.StoreMonitorSteps(window, value); }

    // The system wants the program to end (logout, SIGTERM): closes the
    // window as soon as no modal box or wait is running on the GUI thread,
    // without asking anything. Whoever shows the boxes must have closed them.
    void Terminate();

    TAppSettings& Settings() { return settings; }
    // The open tool window that `showAction` opens, or nullptr.
    TToolWindow* ToolWindow(const char* showAction) const;

    // Creates one kind of tool window for `host` (the main window itself when
    // a Show action opens it).
    using ToolWindowFactory = std::function<TToolWindow*(IToolWindowHost& host)>;
    struct NamedToolWindowFactory {
        QString showAction;  // the object name of the action that opens the window
        ToolWindowFactory create;
    };
    // Every kind of tool window the Show actions open, in table order.
    std::vector<NamedToolWindowFactory> ToolWindowFactories() const;

    TfrmParams* Monitor(int slot) const { return monitors[static_cast<std::size_t>(slot)]; }
    unsigned MonitorCount() const { return monitorCount; }
    QString HelpFilePath() const { return helpFilePath; }
    TAboutBox* AboutBox() const { return aboutBox; }
    // The user guide's window, once Help has opened it without a CHM file.
    THelpWindow* HelpWindow() const { return helpWindow; }
    TfrmCfgLoad* UploadWindow() const { return uploadWindow; }
    QMdiArea* MdiArea() const { return mdiArea; }
    TLiveRecording& Recording() const { return *recording; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ConnectSignals();

    // Action handlers
    void ConnectExecute();
    void LoadParmsExecute();
    void SaveParmsExecute();
    void EEpromSaveExecute();
    void CompareParmsExecute();
    void ShowMonitorExecute();
    bool MotorParamsMayOpen();
    void HelpAbout1Execute();
    void Contents1Click();
    QString FocusedWindowName() const;
    void tmrConnMonitorTimer();
    void UpdateRamOnlyPanel();
    void UpdateRecordingPanel();
    bool MayCloseWithRamOnlyChanges();
    void UpdateWindowMenu();

    // Connection lifecycle
    void StartConnection();
    void StopConnection();  // state Closing, stop the thread, wait for its end
    void KeepUntilFinished(const std::shared_ptr<TThModComm>& thread);
    void ReleaseFinished(TThModComm* thread);
    void CloseToolWindowsOnDisconnect();
    void RefreshIoWindowsAfterUpload();
    void CreateToolWindowTable();
    void ShowToolWindow(QAction* showAction);
    void PlaceInFrame(QWidget* window, QSize minimumFrame = {});
    void Shutdown();

    ConnectionState state = Connecting;
    std::shared_ptr<TThModComm> comm;
    // Threads whose connection has ended but which may still be running their
    // last hand-off; released once they have finished.
    std::vector<std::shared_ptr<TThModComm>> endingThreads;
    std::array<QPointer<TfrmParams>, MonitorSlotCount> monitors;
    unsigned monitorCount = 0;
    QString baseDirectory;
    QString helpFilePath;
    TAppSettings settings;
    bool blink = false;
    bool shutDown = false;
    bool terminating = false;
    // The latest connection's writes not stored in EEPROM; kept after the
    // connection ends (the drive still holds them), cleared by a new one.
    RamOnlySnapshot ramOnly;
    // The live values recording, fed by every Monitor poll; it outlives any
    // connection and its window.
    std::shared_ptr<TLiveRecording> recording = std::make_shared<TLiveRecording>();

    // One row per kind of tool window, each open at most once, in the order
    // in which a lost connection closes them.
    struct ToolWindowKind {
        QAction* action;                           // the Show action that opens it
        ToolWindowFactory create;                  // empty: the action opens nothing
        bool closesWithConnection;                 // closed when the connection ends
        std::function<bool()> mayOpen = nullptr;   // tells the user why not, when false
        QPointer<TToolWindow> instance = nullptr;  // the open window
    };
    std::vector<ToolWindowKind> toolWindows;
    QPointer<TToolWindow> compareWindow;  // the latest comparison of a file with the drive
    ToolWindowKind* KindOf(const QAction* showAction);

    TAboutBox* aboutBox = nullptr;
    QPointer<THelpWindow> helpWindow;
    TfrmCfgLoad* uploadWindow = nullptr;

    QMdiArea* mdiArea = nullptr;
    QMenu* windowMenu = nullptr;
    QLabel* statusPanels[2] = {nullptr, nullptr};
    QLabel* ramOnlyPanel = nullptr;  // configuration writes not yet stored in the drive's EEPROM
    QLabel* recordingPanel = nullptr;  // "REC 00:12:34" while recording
    QLabel* statusNotice = nullptr;  // a note at start, such as a settings file that could not be read
    QLabel* imgConnected = nullptr;
    QLabel* imgConnError = nullptr;
    QTimer* tmrConnMonitor = nullptr;

    QAction* actConnect = nullptr;
    QAction* actLoadParms = nullptr;
    QAction* actSaveParms = nullptr;
    QAction* actEEpromSave = nullptr;
    QAction* actShowMonitor = nullptr;
    QAction* actShowJog = nullptr;
    QAction* actShowAlarms = nullptr;
    QAction* actShowPIDTuning = nullptr;
    QAction* actShowMotorParams = nullptr;
    QAction* actShowIOAssign = nullptr;
    QAction* actShowAdvanced = nullptr;
    QAction* actShowCommParams = nullptr;
    QAction* actShowRecording = nullptr;
    QAction* actHelpAbout1 = nullptr;
    QAction* actHelpContents1 = nullptr;
    QAction* actFastScope = nullptr;  // toolbar placeholder, always disabled
    QAction* actCompareParms = nullptr;
    QAction* actQuit1 = nullptr;
    QAction* actContents1 = nullptr;
    QAction* actFastScope1 = nullptr;
    QAction* actWindowCascade1 = nullptr;
    QAction* actWindowTileHorizontal1 = nullptr;
    QAction* actWindowTileVertical1 = nullptr;
    QAction* actWindowMinimizeAll1 = nullptr;
    QAction* actWindowArrangeAll1 = nullptr;
};
