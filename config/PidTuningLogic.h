// The PID tuning window's rules apart from its widgets: which slider sets
// which register, how a gain is encoded, the selection bands, the maximum
// following error edit and the values read when the window opens.
//
// A gain register holds a fixed-point number with 1024 raw counts per unit.
// A vertical slider has its minimum at the top, where the largest gain
// belongs, so a gain slider's position is the negated raw value.
#pragma once

#include "core/Ridaroviregisters.h"
#include "windowkit/WriteFailed.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace PidTuning {

constexpr int RawPerUnit = 1024;

inline constexpr const char* SecondWriteFailedText = "Write RegN2 parameter failed! (ModBus Thread Info)";

// One gain slider with its edit. Ranges run from Min up to 0.
struct GainSlider {
    const char* slider;
    const char* edit;
    const char* label;  // the caption above the slider (empty: the group's caption names it)
    int min;
    int lineStep;
    int pageStep;
    std::uint16_t reg;
    std::uint16_t reg2;  // 0: none; the current gains go to the id pair as well
};

constexpr int GainSliderCount = 11;
// In the order of the pages: position, speed, feed forward, inertia, current.
extern const std::array<GainSlider, GainSliderCount> GainSliders;

// The autotune stiffness slider only shows its register (RegAutotuneStiffness).
struct StiffnessSlider {
    const char* slider;
    int min;
    int lineStep;
    int pageStep;
    std::uint16_t reg;
};
extern const StiffnessSlider Stiffness;

// The horizontal torque ripple sliders.
struct RippleSlider {
    const char* slider;
    const char* valueLabel;
    const char* caption;
    int min;
    int max;
    int pageStep;
    int start;
    bool perUnit;  // the label shows position / 1024, else the position itself
    bool band;
    std::uint16_t reg;
};
constexpr int RippleSliderCount = 3;
extern const std::array<RippleSlider, RippleSliderCount> RippleSliders;

// The slider names whose handlers run when the window opens, in that order.
extern const std::array<const char*, GainSliderCount + 1> OpeningHandlerOrder;

const GainSlider* FindGainSlider(const QString& sliderName);

// The edit text of a gain slider position: "%.3lf" of -position / 1024.
QString GainText(int position);
// Raw counts of a gain: value * 1024 + 0.5 truncated toward zero, held at
// the limits of 32 bits.
std::int64_t GainRaw(double value);
// The position of a gain slider with positions min..max that shows `raw`
// counts, held at the slider's ends.
int SliderPosition(std::int64_t raw, int min, int max);

// The ripple label text of a position.
QString RippleText(const RippleSlider& slider, int position);

// A highlighted stretch of a slider, from `start` to `end` (start <= end);
// empty when equal.
struct Band {
    int start;
    int end;
    bool operator==(const Band&) const = default;
};
// The stretch between 0 and the position: a gain slider's band runs from its
// position to 0, a ripple slider's from 0 to its position either way.
Band BandFromZero(int position);

// The maximum following error as the edit's text gives it.
struct MaxErrorInput {
    std::uint32_t value;
    QString shownText;  // the text the edit shows afterwards
};
// The text's leading whole number; 1000 for a text without one. A negative
// number counts by its size, and a number beyond the largest error a signed
// 32-bit position difference can hold is held there.
MaxErrorInput ScanMaxError(const QString& text);

constexpr std::uint32_t DefaultMaxError = 1000;

// What the drive held when the window opened; Undo brings it back.
struct OpeningValues {
    std::int32_t currentKp = 0;
    std::int32_t currentKi = 0;
    std::int32_t idKp = 0;
    std::int32_t idKi = 0;
    std::int32_t speedKp = 0;
    std::int32_t speedKi = 0;
    std::int32_t speedKd = 0;
    std::int32_t positionKp = 0;
    std::int32_t positionKi = 0;
    std::int32_t positionKd = 0;
    std::int32_t velocityFeedForward = 0;
    std::int32_t accelerationFeedForward = 0;
    std::int32_t rippleAmplitude = 0;
    std::int32_t rippleHarmonic = 0;
    std::int32_t ripplePhase = 0;
    std::int32_t inertiaRatio = 0;
    std::int32_t maxError = 0;
    std::int32_t autotuneVelocity = 0;
    std::int32_t autotuneRampTime = 0;
    std::int32_t autotuneStiffness = 0;
    std::int32_t autotuneNegativeDistance = 0;
    std::int32_t autotunePositiveDistance = 0;

    // The field that holds register `reg`; nullptr for a register not read.
    const std::int32_t* Field(std::uint16_t reg) const;
    std::int32_t* Field(std::uint16_t reg);
};

// The register groups read when the window opens, in that order.
constexpr std::array<int, 3> OpeningGroups = {GroupConfigPid, GroupConfigAutoTune, GroupConfigMotor};

// Fills the values from the register image through `signedValue` (the
// signed form of GetValue), in the order the drive's registers are taken.
OpeningValues ReadOpeningValues(const std::function<std::int32_t(std::uint16_t)>& signedValue);

}  // namespace PidTuning
