// The PID tuning window: the gains of the position, speed and current
// regulators, feed-forward, load inertia, the maximum following error and the
// motor's torque ripple compensation. Every change goes to the drive at once,
// also while the motor runs, so gains are tuned live.
#pragma once

#include "config/PidTuningLogic.h"
#include "windowkit/ToolWindow.h"

#include <QSize>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TGainChain;
class TSelectionSlider;
class TWriteBurst;

class TfrmPIDTuning : public TToolWindow {
    Q_OBJECT
public:
    static constexpr QSize ClientSize{640, 430};

    explicit TfrmPIDTuning(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmPIDTuning() override;

    // What the drive held when the window opened.
    const PidTuning::OpeningValues& Opening() const { return openingValues; }

private:
    void CreateControls();
    QWidget* CreateManualTuningPage();
    QWidget* CreateAdditionalPage();
    QWidget* CreateAutoTuningPage();
    QWidget* CreateCurrentPage();
    // A labelled column of a gain slider over its edit, wired into its chain.
    QWidget* GainColumn(const char* sliderName);
    void ConnectSignals();

    // Reads the drive's values, shows them and writes the gains back as the
    // sliders hold them; closes the window when a read fails.
    void FormCreate();
    // Puts the opening values back into the sliders and the maximum error
    // edit; each slider whose position changes writes its value again.
    void FillControls();
    void RunGainHandler(const char* sliderName);
    void tbAtStiffnessChange();
    void tbTCompChange(int index);
    void edMaxErrorKeyPress();
    void btnUndoClick();
    bool WriteGain(std::uint16_t reg, std::uint32_t raw);

    TWriteBurst* sliderWrites;  // a drag's writes go before the Monitor poll
    PidTuning::OpeningValues openingValues;
    std::array<TGainChain*, PidTuning::GainSliderCount> chains{};
    std::array<TSelectionSlider*, PidTuning::RippleSliderCount> rippleSliders{};
    std::array<QLabel*, PidTuning::RippleSliderCount> rippleLabels{};
    TSelectionSlider* tbAtStiffness = nullptr;
    QLineEdit* edMaxError = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* btnUndo = nullptr;
};
