/*
 * Holds the PID tuning window's slider tables and the conversions between a gain register's raw
 * counts, a slider position and the edit text. A gain read from the drive becomes a slider
 * position by negation in SliderPosition and shows as text through GainText. A typed gain goes
 * back to counts through GainRaw. ScanMaxError turns the maximum following error edit into a
 * non-negative value and the text to show. OpeningValues maps each read register to one field
 * through Field, and ReadOpeningValues fills those fields through a reader the caller supplies.
 */
#include "config/PidTuningLogic.h"

#include "core/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace PidTuning {

// Min sets the largest gain a slider reaches, at 1024 counts per unit: -4096 reaches 4.000 and
// -256 reaches 0.250. Only the two current rows name a second register.
const std::array<GainSlider, GainSliderCount> GainSliders = {{
    {"tbPosKp", "edPosKp", "Kp", -4096, 100, 1000, RegPositionKp, 0},
    {"tbPosKi", "edPosKi", "Ki", -256, 5, 10, RegPositionKi, 0},
    {"tbPosKd", "edPosKd", "Kd", -16384, 100, 1000, RegPositionKd, 0},
    {"tbVelKp", "edVelKp", "Kp", -8192, 100, 1000, RegVelocityKp, 0},
    {"tbVelKi", "edVelKi", "Ki", -156, 5, 10, RegVelocityKi, 0},
    {"tbVelKd", "edVelKd", "Kd", -16384, 100, 1000, RegVelocityKd, 0},
    {"tbVff", "edVff", "Vff", -2560, 10, 100, RegPositionKvff, 0},
    {"tbAff", "edAff", "Aff", -25600, 10, 100, RegPositionKaff, 0},
    {"tbInertia", "edInertia", "", -30720, 100, 1000, RegLoadInertiaRatio, 0},
    {"tbCurrKp", "edCurrKp", "Kp", -4096, 100, 1000, RegIqKp, RegIdKp},
    {"tbCurrKi", "edCurrKi", "Ki", -512, 5, 10, RegIqKi, RegIdKi},
}};

const StiffnessSlider Stiffness = {"tbAtStiffness", -1000, 100, 200, RegAutotuneStiffness};

// Harmonic runs 1..32 from 1, shows its plain position and has no band. Amplitude and phase are
// symmetric around 0 with a band, so an amplitude at 128 shows "0.125".
const std::array<RippleSlider, RippleSliderCount> RippleSliders = {{
    {"tbAmpl", "lbAmpl", "Ampl", -128, 128, 5, 0, true, true, RegTorqueCompAmplitude},
    {"tbHrm", "lbHrm", "Hrm", 1, 32, 1, 1, false, false, RegTorqueCompHarmonic},
    {"tbPhase", "lbPhase", "Phase", -1024, 1024, 10, 0, true, true, RegTorqueCompPhaseShift},
}};

// Stiffness stands between inertia and the current sliders, so this order differs from
// GainSliders; the extra element is that slider.
const std::array<const char*, GainSliderCount + 1> OpeningHandlerOrder = {
    "tbPosKp", "tbPosKi", "tbPosKd",   "tbVelKp",       "tbVelKi",  "tbVelKd",
    "tbVff",   "tbAff",   "tbInertia", "tbAtStiffness", "tbCurrKp", "tbCurrKi",
};

// A null result for a name not in GainSliders must be checked by the caller.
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
    // The position is widened before negating, so even the lowest int negates without overflow.
    // Position -2048 shows "2.000".
    return QString::asprintf("%.3lf", static_cast<double>(-static_cast<std::int64_t>(position)) / RawPerUnit);
}

std::int64_t GainRaw(double value)
{
    // Adding 0.5 and then truncating toward zero: 1.5 gives 1536.5, which becomes 1536, and 2.0004
    // gives 2048.9096, which becomes 2048.
    const double raw = value * RawPerUnit + 0.5;
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    // NaN must be caught here because clamp passes NaN through, and converting it to an integer is
    // undefined. Infinities are held at the limits by the clamp.
    if (std::isnan(raw))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(raw, Lowest, Highest)));
}

int SliderPosition(std::int64_t raw, int min, int max)
{
    // Clamped in 64 bits before narrowing. Raw 5000 on a slider from -4096 gives -4096, and a
    // negative raw is held at the top end.
    return static_cast<int>(std::clamp<std::int64_t>(-raw, min, max));
}

QString RippleText(const RippleSlider& slider, int position)
{
    // Phase at 512 shows "0.500"; harmonic at 7 shows "7".
    if (slider.perUnit)
        return QString::asprintf("%.3lf", static_cast<double>(position) / RawPerUnit);
    return QString::asprintf("%d", position);
}

Band BandFromZero(int position)
{
    // -300 gives {-300, 0} and 50 gives {0, 50}.
    return {std::min(position, 0), std::max(position, 0)};
}

MaxErrorInput ScanMaxError(const QString& text)
{
    const std::optional<std::int64_t> scanned = ParseLeadingInteger(text);
    // Text with no leading number falls back to 1000 and shows "1000".
    if (!scanned)
        return {DefaultMaxError, QString::number(DefaultMaxError)};
    // A following error counts by its size; more than a signed 32-bit
    // position difference can reach means "as large as possible".
    constexpr std::int64_t Largest = std::numeric_limits<std::int32_t>::max();
    // The lower bound is tested first because std::abs of the lowest 64-bit value is undefined.
    // "-250" gives 250, and "-3000000000" or "99999999999" gives 2147483647.
    const std::int64_t size = *scanned < -Largest ? Largest : std::min<std::int64_t>(std::abs(*scanned), Largest);
    const auto value = static_cast<std::uint32_t>(size);
    // Typed text stays only when the scanned number was kept: "500 mm" remains, while "-5" becomes
    // "5".
    return {value, size == *scanned ? text : QString::number(value)};
}

const std::int32_t* OpeningValues::Field(std::uint16_t reg) const
{
    // There is one case per register in ReadOpeningValues' list. ReadOpeningValues writes through
    // the result unchecked, so a register added there needs a case here too.
    switch (reg) {
    case RegIqKp:
        return &currentKp;
    case RegIqKi:
        return &currentKi;
    case RegIdKp:
        return &idKp;
    case RegIdKi:
        return &idKi;
    case RegPositionKp:
        return &positionKp;
    case RegPositionKi:
        return &positionKi;
    case RegPositionKd:
        return &positionKd;
    case RegVelocityKp:
        return &speedKp;
    case RegVelocityKi:
        return &speedKi;
    case RegVelocityKd:
        return &speedKd;
    case RegPositionKvff:
        return &velocityFeedForward;
    case RegPositionKaff:
        return &accelerationFeedForward;
    case RegLoadInertiaRatio:
        return &inertiaRatio;
    case RegMaxPositionError:
        return &maxError;
    case RegAutotuneVelocity:
        return &autotuneVelocity;
    case RegAutotuneRampTime:
        return &autotuneRampTime;
    case RegAutotuneStiffness:
        return &autotuneStiffness;
    case RegAutotuneNegativeDistance:
        return &autotuneNegativeDistance;
    case RegAutotunePositiveDistance:
        return &autotunePositiveDistance;
    case RegTorqueCompAmplitude:
        return &rippleAmplitude;
    case RegTorqueCompHarmonic:
        return &rippleHarmonic;
    case RegTorqueCompPhaseShift:
        return &ripplePhase;
    default:
        return nullptr;
    }
}

std::int32_t* OpeningValues::Field(std::uint16_t reg)
{
    // The non-const overload reuses the const switch. Casting away const is sound because *this is
    // not const here.
    return const_cast<std::int32_t*>(std::as_const(*this).Field(reg));
}

OpeningValues ReadOpeningValues(const std::function<std::int32_t(std::uint16_t)>& signedValue)
{
    // signedValue is called in this sequence, with the id pair before the iq pair.
    static constexpr std::uint16_t ReadOrder[] = {RegIdKp, RegIdKi, RegIqKp, RegIqKi, RegPositionKp, RegPositionKi, RegPositionKd, RegVelocityKp, RegVelocityKi, RegVelocityKd, RegPositionKvff,
                                                  RegPositionKaff, RegLoadInertiaRatio, RegMaxPositionError, RegAutotuneVelocity, RegAutotuneRampTime, RegAutotuneStiffness, RegAutotuneNegativeDistance, RegAutotunePositiveDistance, RegTorqueCompAmplitude, RegTorqueCompHarmonic, RegTorqueCompPhaseShift};
    OpeningValues values;
    for (const std::uint16_t reg : ReadOrder)
        *values.Field(reg) = signedValue(reg);
    return values;
}

}  // namespace PidTuning
