// The advanced window: the Modbus link counters with their reset, and an
// OpenGL test page that draws a scrolling trace of the drive's iq current.
// The trace belongs to the program run, not to the window: reopening the
// window continues it.
#pragma once

#include "windowkit/ToolWindow.h"

#include <QSize>

class QGroupBox;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;
class TOpenGLTarnPanel;

class TfrmAdvanced : public TToolWindow {
    Q_OBJECT
public:
    static constexpr QSize ClientSize{480, 360};
    static constexpr int StatsIntervalMs = 200;
    static constexpr int GlIntervalMs = 25;

    explicit TfrmAdvanced(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmAdvanced() override;

private:
    void CreateControls();
    QWidget* CreateStatsPage();
    QWidget* CreateGlPage();
    void ConnectSignals();

    void tmrModbusStatsTimer();
    void btnModStatsResetClick();
    void glPanelInit(TOpenGLTarnPanel& sender);
    void glPanelResize(TOpenGLTarnPanel& sender);
    void glPanelPaint(TOpenGLTarnPanel& sender);
    void glTimerTimer();

    QTabWidget* PageControl1 = nullptr;
    QTableWidget* lvModbusStats = nullptr;
    QPushButton* btnModStatsReset = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TOpenGLTarnPanel* glPanel = nullptr;
    QTimer* tmrModbusStats = nullptr;
    QTimer* glTimer = nullptr;
};
