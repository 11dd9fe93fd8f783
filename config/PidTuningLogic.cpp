#include "config/PidTuningLogic.h"

#include "core/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace PidTuning {

const std::array<GainSlider, GainSliderCount> GainSliders = {{
    {"tbPosKp", "edPosKp", "Kp", -4096, 100, 1000, 2606, 0},
    {"tbPosKi", "edPosKi", "Ki", -256, 5, 10, 2607, 0},
    {"tbPosKd", "edPosKd", "Kd", -16384, 100, 1000, 2608, 0},
    {"tbVelKp", "edVelKp", "Kp", -8192, 100, 1000, 2610, 0},
    {"tbVelKi", "edVelKi", "Ki", -156, 5, 10, 2611, 0},
    {"tbVelKd", "edVelKd", "Kd", -16384, 100, 1000, 2612, 0},
    {"tbVff", "edVff", "Vff", -2560, 10, 100, 2614, 0},
    {"tbAff", "edAff", "Aff", -25600, 10, 100, 2615, 0},
    {"tbInertia", "edInertia", "", -30720, 100, 1000, 2616, 0},
    {"tbCurrKp", "edCurrKp", "Kp", -4096, 100, 1000, 2602, 2604},
    {"tbCurrKi", "edCurrKi", "Ki", -512, 5, 10, 2603, 2605},
}};

const StiffnessSlider Stiffness = {"tbAtStiffness", -1000, 100, 200, 2702};

const std::array<RippleSlider, RippleSliderCount> RippleSliders = {{
    {"tbAmpl", "lbAmpl", "Ampl", -128, 128, 5, 0, true, true, 2109},
    {"tbHrm", "lbHrm", "Hrm", 1, 32, 1, 1, false, false, 2110},
    {"tbPhase", "lbPhase", "Phase", -1024, 1024, 10, 0, true, true, 2111},
}};

const std::array<const char*, GainSliderCount + 1> OpeningHandlerOrder = {
    "tbPosKp", "tbPosKi", "tbPosKd",   "tbVelKp",       "tbVelKi",  "tbVelKd",
    "tbVff",   "tbAff",   "tbInertia", "tbAtStiffness", "tbCurrKp", "tbCurrKi",
};

const GainSlider* FindGainSlider(const QString& sliderName)
{
    for (const GainSlider& slider : GainSliders) {
        if (sliderName == QLatin1String(slider.slider))
            return &slider;
    }
    return nullptr;
}

QString GainText(int position)
{
    return QString::asprintf("%.3lf", static_cast<double>(-static_cast<std::int64_t>(position)) / RawPerUnit);
}

std::int64_t GainRaw(double value)
{
    const double raw = value * RawPerUnit + 0.5;
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(raw))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(raw, Lowest, Highest)));
}

int SliderPosition(std::int64_t raw, int min, int max)
{
    return static_cast<int>(std::clamp<std::int64_t>(-raw, min, max));
}

QString RippleText(const RippleSlider& slider, int position)
{
    if (slider.perUnit)
        return QString::asprintf("%.3lf", static_cast<double>(position) / RawPerUnit);
    return QString::asprintf("%d", position);
}

Band BandFromZero(int position)
{
    return {std::min(position, 0), std::max(position, 0)};
}

MaxErrorInput ScanMaxError(const QString& text)
{
    const std::optional<std::int64_t> scanned = ParseLeadingInteger(text);
    if (!scanned)
        return {DefaultMaxError, QString::number(DefaultMaxError)};
    // A following error counts by its size; more than a signed 32-bit
    // position difference can reach means "as large as possible".
    constexpr std::int64_t Largest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t size = *scanned < -Largest ? Largest : std::min<std::int64_t>(std::abs(*scanned), Largest);
    const auto value = static_cast<std::uint32_t>(size);
    return {value, size == *scanned ? text : QString::number(value)};
}

const std::int32_t* OpeningValues::Field(std::uint16_t reg) const
{
    switch (reg) {
    case 2602:
        return &currentKp;
    case 2603:
        return &currentKi;
    case 2604:
        return &idKp;
    case 2605:
        return &idKi;
    case 2606:
        return &positionKp;
    case 2607:
        return &positionKi;
    case 2608:
        return &positionKd;
    case 2610:
        return &speedKp;
    case 2611:
        return &speedKi;
    case 2612:
        return &speedKd;
    case 2614:
        return &velocityFeedForward;
    case 2615:
        return &accelerationFeedForward;
    case 2616:
        return &inertiaRatio;
    case 2617:
        return &maxError;
    case 2700:
        return &autotuneVelocity;
    case 2701:
        return &autotuneRampTime;
    case 2702:
        return &autotuneStiffness;
    case 2703:
        return &autotuneNegativeDistance;
    case 2704:
        return &autotunePositiveDistance;
    case 2109:
        return &rippleAmplitude;
    case 2110:
        return &rippleHarmonic;
    case 2111:
        return &ripplePhase;
    default:
        return nullptr;
    }
}

std::int32_t* OpeningValues::Field(std::uint16_t reg)
{
    return const_cast<std::int32_t*>(std::as_const(*this).Field(reg));
}

OpeningValues ReadOpeningValues(const std::function<std::int32_t(std::uint16_t)>& signedValue)
{
    static constexpr std::uint16_t ReadOrder[] = {2604, 2605, 2602, 2603, 2606, 2607, 2608, 2610, 2611, 2612, 2614,
                                                  2615, 2616, 2617, 2700, 2701, 2702, 2703, 2704, 2109, 2110, 2111};
    OpeningValues values;
    for (const std::uint16_t reg : ReadOrder)
        *values.Field(reg) = signedValue(reg);
    return values;
}

}  // namespace PidTuning
