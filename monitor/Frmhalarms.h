// The alarms window: the drive's active alarms and warnings in words, its
// status, and the alarm reset. It reads nothing itself: the flags and the
// status belong to the Monitor group the main window keeps polling, and the
// window redraws from the register image four times a second.
#pragma once

#include "core/AlarmList.h"
#include "windowkit/ToolWindow.h"

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class TfrmAlarms : public TToolWindow {
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 250;

    explicit TfrmAlarms(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmAlarms() override;

private:
    void CreateControls();
    void ConnectSignals();
    void Refresh();
    void btnResetClick();
    void tmrTimer();

    std::vector<AlarmList::Row> shownRows;

    QPushButton* btnReset = nullptr;
    QPushButton* btnHistoryClr = nullptr;
    QLabel* lbInfo = nullptr;
    QGroupBox* gbList = nullptr;
    QTreeWidget* lvAlarms = nullptr;
    QTimer* tmr = nullptr;
};
