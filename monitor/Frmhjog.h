// The jog and IO window: the drive's six digital inputs and three outputs
// with their connector pins, states, manual control and functions, the
// buttons that put a signal under manual control and force it, and the jog
// frame. It reads the manual IO group itself every 200 ms; the input and
// output words come with the main window's Monitor poll.
#pragma once

#include "monitor/JogLogic.h"
#include "windowkit/ToolWindow.h"

#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmJog : public TToolWindow {
    Q_OBJECT
public:
    static constexpr int UpdateIntervalMs = 200;
    // Columns of the IO list; the cells of Manual and State keep their icon
    // (JogLogic::Icon) under Qt::UserRole.
    enum Column { ColumnNumber = 0, ColumnPin = 1, ColumnManual = 2, ColumnState = 3, ColumnFunction = 4 };

    explicit TfrmJog(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmJog() override;

    // Redraws the Function column from the register image.
    void RefreshIoFunctions();
    // After a parameter file upload: reads the IO configuration back from the
    // drive and shows the functions it now holds.
    void RefreshAfterUpload() override;

    QTreeWidgetItem* RowItem(int row) const { return rowItems[static_cast<std::size_t>(row)]; }

private:
    void CreateControls();
    void CreateIoList();
    QGroupBox* CreateIoGroup();   // the IO list over its three buttons
    QGroupBox* CreateJogGroup();  // the servo state and the jog controls
    void ConnectSignals();
    void BuildList();
    void RefreshIoStates();
    void ShowServoState();  // the drive status of the latest Monitor poll
    void PostManualIoRead();
    void ManualIoRead(TThModComm& comm);  // completion of a queued read of the manual IO group
    int SelectedRow() const;
    // Reads the manual IO group into the register image; a failed read
    // closes the window. False when the window has closed.
    bool ReadManualIo();
    void Force(bool on);

    void UpdateTimerTimer();
    void btnManAutoClick();
    void btnSetClick();
    void btnClrClick();

    std::array<QTreeWidgetItem*, JogLogic::RowCount> rowItems{};
    // One read of the manual IO group at a time: on a slow line the requests
    // would otherwise pile up in the queue ahead of the Monitor poll.
    bool readPending = false;

    QTreeWidget* lvIO = nullptr;
    QPushButton* btnManAuto = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnClr = nullptr;
    QToolButton* btnServoOn = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QToolButton* btnJogCcw = nullptr;
    QToolButton* btnJogCw = nullptr;
    QTimer* UpdateTimer = nullptr;
};
