// The fast scope: up to four registers of the Monitor group sampled by the
// communication thread back to back between the Monitor reads, drawn at the
// moments their answers arrived. "Roll" scrolls the last window by;
// "Trigger" waits for a level crossing and holds one window around it
// ("Single" once, "Normal" again and again). A lost link stops it, and it
// says so; a new connection does not start it again by itself.
#pragma once

#include "monitor/FastScopeLogic.h"
#include "windowkit/ToolWindow.h"

#include <QDateTime>
#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TScopePlot;
class TThModComm;

class TfrmFastScope : public TToolWindow {
    Q_OBJECT
public:
    // Samples reach the window in batches this often.
    static constexpr int DrainIntervalMs = 50;
    static constexpr int DefaultWindowMs = 500;
    static constexpr std::size_t MaxCostsKept = 100000;

    explicit TfrmFastScope(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmFastScope() override;

    bool Running() const { return stream != nullptr; }
    std::int64_t SampleCount() const { return samples; }
    // The GUI thread's time per sample of each batch taken (drawing
    // included), in microseconds, since the start; for the benchmark.
    const std::vector<double>& GuiMicrosPerSample() const { return guiMicrosPerSample; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateSettings();
    void btnStartClick();
    void btnStopClick();
    void btnSavePictureClick();
    void btnSaveDataClick();
    void tmrDrainTimer();
    void StopSampling(const QString& why);
    void ShowState();
    std::vector<std::uint32_t> ChosenRegisters() const;

    std::array<QComboBox*, MaxSampledRegisters> cbRegister{};
    QComboBox* cbMode = nullptr;
    QSpinBox* sbWindow = nullptr;
    QComboBox* cbTriggerSource = nullptr;
    QLineEdit* edTriggerLevel = nullptr;
    QComboBox* cbTriggerEdge = nullptr;
    QSpinBox* sbPreTrigger = nullptr;
    QComboBox* cbSweep = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnSavePicture = nullptr;
    QPushButton* btnSaveData = nullptr;
    QLabel* lbSamples = nullptr;
    QLabel* lbState = nullptr;
    TScopePlot* chFastScope = nullptr;
    QTimer* tmrDrain = nullptr;

    // The sampling in progress (or last run) and what it shows.
    std::shared_ptr<TThModComm> samplingComm;
    std::shared_ptr<TFastSampleStream> stream;
    std::vector<std::uint32_t> registers;
    QStringList traceNames;
    std::unique_ptr<TScopeTraces> traces;
    std::unique_ptr<TSampleDecoder> decoder;
    FastSample::Clock::time_point started;
    QDateTime startedAt;
    std::vector<FastSample> batch;  // reused by every drain
    std::int64_t samples = 0;
    std::vector<double> guiMicrosPerSample;
};
