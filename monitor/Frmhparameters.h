// The parameter monitor: the live list of the Monitor group's registers, a
// three-trace chart of the selected one and the motor position in user units.
// Refreshed by the main window's Monitor poll; up to three exist at once.
#pragma once

#include "monitor/MonitorLogic.h"
#include "windowkit/ToolWindow.h"

#include <QElapsedTimer>
#include <QSize>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TRegisterImage;
class TThModComm;

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

class TfrmParams : public TToolWindow {
    Q_OBJECT
public:
    static constexpr int SeriesCount = 3;
    static constexpr QSize MinimumFrameSize{870, 570};

    TfrmParams(IToolWindowHost& host, int windowNumber, QWidget* parent = nullptr);
    ~TfrmParams() override;

    void SetComm(const std::shared_ptr<TThModComm>& thread);
    void UpdateFromImage();
    // The register shown in list row `row` (insertion order), -1 if none.
    int FindRowRegister(int row) const;

    int WindowNumber() const { return windowNumber; }
    double StepsPerUnit() const { return stepsPerUnit; }
    double ScaleMin() const { return scaleMin; }
    double ScaleMax() const { return scaleMax; }
    std::int32_t ZeroOffset() const { return zeroOffset; }
    int RowCount() const { return static_cast<int>(rowItems.size()); }
    QTreeWidgetItem* RowItem(int row) const { return rowItems[static_cast<std::size_t>(row)]; }
    QChart* Chart() const { return chMonitor; }
    QLineSeries* Series(int index) const { return series[static_cast<std::size_t>(index)]; }
    QValueAxis* ValueAxis() const { return axisY; }
    // The chart's context menu: "Save Picture...", "Save Data...", "Copy Data".
    QMenu* ChartMenu() const { return chartMenu; }
    // The sampled points on the chart as a file of live values (empty: none).
    QByteArray ChartData() const;

private:
    void CreateControls();
    QWidget* CreateListPane();
    QWidget* CreateChartPane();  // the chart over its scope and position controls
    void CreateChart();
    QGroupBox* CreateScopeGroup();
    QGroupBox* CreatePositionGroup();
    void ConnectSignals();
    void FillList();
    void LoadSettings();

    void lvMonitorSelectItem();
    void lvMonitorDblClick();
    void btnRelPosZeroClick();
    void btnRelPosScaleSetClick();
    void edExit(QLineEdit* edit);
    void edScaleKeyPress(QLineEdit* edit);
    void edRelPosScaleKeyPress();

    void ApplyStepsPerUnit();
    void ApplyScale(MonitorLogic::ScaleEdit applied);
    void RefreshWidgets();
    void UpdateList();
    void UpdateAxis();
    void UpdateChart();
    void SetAxisRange(MonitorLogic::AxisRange range);
    void ShiftIn(int index, double value);
    void ShowTrace(int index);
    void ClearTraces();
    const TRegisterImage& Image() const;
    void CreateChartMenu();
    void ShowChartMenu(const QPoint& position);
    void SaveChartPicture();
    void SaveChartData();
    void CopyChartData();
    bool HasLiveValues() const;  // online, with the link of the shown image up
    void ShowLiveness(bool live);

    const int windowNumber;
    double stepsPerUnit = 0.0;
    QString stepsText;  // the edit's text of the steps per unit in use
    double scaleMin = -50.0;
    double scaleMax = 50.0;
    std::int32_t zeroOffset = 0;
    QElapsedTimer lastListUpdate;
    QElapsedTimer lastChartUpdate;

    std::vector<MonitorLogic::Row> rows;
    std::vector<QTreeWidgetItem*> rowItems;  // in register order, as rows are counted
    int selectedRow = -1;
    std::array<std::vector<double>, SeriesCount> traces;  // y values, oldest first
    // Beside the traces, for the export: each point's time on chartClock
    // (-1 for a point never sampled) and its value as the list shows it.
    std::vector<qint64> pointTimesMs;
    std::vector<QString> pointTexts;
    int sampledRegister = -1;
    QElapsedTimer chartClock;
    // The widgets are brought up to date just after the poll's hand-off.
    QTimer* deferredRefresh = nullptr;
    QTimer* livenessCheck = nullptr;  // a lost link stops the poll that would tell
    bool showsLive = true;
    static constexpr int ChartPaintIntervalMs = 40;
    QElapsedTimer lastChartPaint;
    MonitorLogic::AxisRange wantedAxis{-50.0, 50.0};
    bool listDue = false;
    std::array<bool, SeriesCount> seriesDirty{};

    QTreeWidget* lvMonitor = nullptr;
    QChartView* chartView = nullptr;
    QMenu* chartMenu = nullptr;
    QChart* chMonitor = nullptr;
    std::array<QLineSeries*, SeriesCount> series{};
    QValueAxis* axisX = nullptr;
    QValueAxis* axisY = nullptr;
    QComboBox* cbOscRate = nullptr;
    QCheckBox* cbAutoScale = nullptr;
    QLineEdit* edScaleMax = nullptr;
    QLineEdit* edScaleMin = nullptr;
    QLineEdit* edRelPosScale = nullptr;
    QLabel* panRelPos = nullptr;
    QPushButton* btnRelPosScaleSet = nullptr;
    QPushButton* btnRelPosZero = nullptr;
};
