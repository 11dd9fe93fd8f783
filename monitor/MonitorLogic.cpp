/*
 * Holds the parameter monitor's rules as free functions with no shared state. BuildRows walks the
 * listed register range and asks the caller's access lookup for each register. GroupOf and
 * GroupHeader place and title the rows. Readout helpers format the relative position and the hall
 * traces, and check the scale edits. For charts, AutoAxisRange fits the data and NiceAxisRange
 * then rounds that fit outward.
 */
#include "monitor/MonitorLogic.h"

#include "comm/RegisterImage.h"
#include "core/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MonitorLogic {

namespace {

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

}  // namespace

// The ranges are tested in order. A register in none of them gets -1, and GroupHeader turns that
// into an empty header.
int GroupOf(std::uint32_t reg)
{
    if (reg >= RegFirmwareVersion && reg <= RegPowerstageTemperature)
        return 0;
    if ((reg >= RegEncoderPosition && reg <= RegVelocityErrorMax) || reg == RegEncoderErrors)
        return 1;
    if (reg >= RegMechanicalAngleEncoder && reg <= RegHallSensorsState)
        return 2;
    if (reg >= RegPhaseUCurrent && reg <= RegOutputPower)
        return 3;
    if (reg >= RegCurrentPidOutput && reg <= RegPositionPidOutput)
        return 4;
    return -1;
}

QString GroupHeader(int group)
{
    static const char* const headers[GroupCount] = {
        "Monitor - Status",     "Monitor - Motion",         "Monitor - Commutation",
        "Monitor - Powerstage", "Monitor - PID Regulators",
    };
    return group >= 0 && group < GroupCount ? QString::fromLatin1(headers[group]) : QString();
}

std::vector<Row> BuildRows(const std::function<std::int32_t(std::uint32_t)>& accessOf, int& undefined)
{
    std::vector<Row> rows;
    undefined = 0;
    // High-word registers get no row but are not counted as undefined.
    for (std::uint32_t reg = FirstRegister; reg <= LastListedRegister; ++reg) {
        switch (accessOf(reg)) {
        case AccessReadOnly:
            rows.push_back({reg, GroupOf(reg), 3});
            break;
        case AccessReadWrite:
            rows.push_back({reg, GroupOf(reg), 4});
            break;
        case AccessHighWord:
            break;
        default:
            ++undefined;
            break;
        }
    }
    return rows;
}

int RegisterNamed(const TRegisterImage& image, const QString& name)
{
    // Searches one register past the listed range, comparing whole names exactly. The first match
    // wins.
    for (std::uint32_t reg = FirstRegister; reg <= LastSearchedRegister; ++reg) {
        if (name == QLatin1String(image.RegisterImage[reg].Name))
            return static_cast<int>(reg);
    }
    return -1;
}

QStringList RefreshRateTexts()
{
    return {QStringLiteral("Max"),   QStringLiteral("0.25 s"), QStringLiteral("0.5 s"),
            QStringLiteral("1.0 s"), QStringLiteral("5 s"),    QStringLiteral("10 s")};
}

int RefreshIntervalMs(int rateIndex)
{
    static const int intervals[] = {0, 250, 500, 1000, 5000, 10000};
    // Indexes follow the order of RefreshRateTexts. "Max" and any index out of range both give 0.
    return rateIndex >= 0 && rateIndex < 6 ? intervals[rateIndex] : 0;
}

std::optional<double> UsableStepsPerUnit(std::optional<double> scanned)
{
    // A missing value, zero, NaN or infinity gives none, so the position readout never divides by
    // them.
    if (!scanned || *scanned == 0.0 || !std::isfinite(*scanned))
        return std::nullopt;
    return scanned;
}

QString FormatRelativePosition(std::int32_t position, std::int32_t zeroOffset, double stepsPerUnit)
{
    // The difference wraps like the drive's 32-bit counter does.
    const auto relative =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(position) - static_cast<std::uint32_t>(zeroOffset));
    // Example: relative 5000 at 2000 steps per unit gives 2.5, shown as "+2.5000".
    const double units = relative / stepsPerUnit;
    // The check comes after the division: zero steps gives an infinity, or NaN for 0/0, and either
    // is caught here.
    if (stepsPerUnit == 0.0 || !std::isfinite(units))
        return QStringLiteral("-.----");
    return QString::asprintf("%+.4f", units);
}

HallLevels HallTraceLevels(std::uint32_t hallState)
{
    // Example: state 5 (bits 2 and 0) gives c = 1, b = 2, a = 5, so each signal toggles within its
    // own band.
    return {(hallState & 4u) != 0 ? 1.0 : 0.0, (hallState & 2u) != 0 ? 3.0 : 2.0, (hallState & 1u) != 0 ? 5.0 : 4.0};
}

ScaleLimits ApplyScaleEdits(const QString& maxText, const QString& minText, ScaleEdit applied)
{
    // The limits start at -50 and 50 with the texts as typed. Only a text that cannot be parsed is
    // replaced.
    ScaleLimits limits{-50.0, 50.0, minText, maxText};
    if (const auto max = ParseDecimal(maxText)) {
        limits.max = *max;
    } else {
        limits.maxText = QStringLiteral("50");
    }
    if (const auto min = ParseDecimal(minText)) {
        limits.min = *min;
    } else {
        limits.minText = QStringLiteral("-50");
    }
    // Example: max "10", min "20", with Min applied, gives max 21 and text "21". With Max applied
    // instead, min becomes 9.
    if (limits.max < limits.min) {
        if (applied == ScaleEdit::Min) {
            limits.max = limits.min + 1;
            limits.maxText = NumberText(limits.max);
        } else {
            limits.min = limits.max - 1;
            limits.minText = NumberText(limits.min);
        }
    }
    return limits;
}

AxisRange AutoAxisRange(const std::vector<const std::vector<double>*>& traces)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const std::vector<double>* trace : traces) {
        for (double v : *trace) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    // With no values, low stays infinite above high, so the range falls back to -1 to 1.
    if (!(low <= high))
        return {-1.0, 1.0};
    if (low == high)
        return {low - 0.5, high + 0.5};
    // Example: values from 0 to 100 get a 5% margin, giving -5 to 105.
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

AxisRange NiceAxisRange(AxisRange range)
{
    const double span = range.max - range.min;
    // A zero, negative or non-finite span is returned unchanged, because log10 would fail on it.
    if (!(span > 0) || !std::isfinite(span))
        return range;
    // Example: -5 to 105 has span 110 and rough 22, so magnitude is 10. Steps 10 and 20 are below
    // 22, so the step is 50, and the range becomes -50 to 150.
    const double rough = span / 5.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * magnitude;
        if (step >= rough)
            break;
    }
    return {std::floor(range.min / step) * step, std::ceil(range.max / step) * step};
}

}  // namespace MonitorLogic
