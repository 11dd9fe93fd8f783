// The parameter monitor's rules, apart from its widgets: which registers form
// the list and in which group, the readout text, the hall traces, the scale
// edits and the refresh rates.
#pragma once

#include "comm/RegisterImage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace MonitorLogic {

constexpr std::uint32_t FirstRegister = MonitorFirstRegister;
constexpr std::uint32_t LastListedRegister = MonitorLastRegister;
constexpr std::uint32_t LastSearchedRegister = MonitorLastRegister + 1;  // FindRowRegister looks one further
constexpr int ChartPoints = 200;
constexpr int ListIntervalMs = 100;
constexpr int GroupCount = 5;

// Group id of a register of the Monitor range, -1 outside it.
int GroupOf(std::uint32_t reg);
QString GroupHeader(int group);

struct Row {
    std::uint32_t reg;
    int group;
    int icon;  // 3 read only, 4 read-write
};

// The list's rows in register order from the registers' access codes; each
// undefined register of the range adds one to `undefined` and gets no row.
std::vector<Row> BuildRows(const std::function<std::int32_t(std::uint32_t)>& accessOf, int& undefined);

// The first register from 1000 to 1046 whose name in the image is `name`; -1 if none.
int RegisterNamed(const TRegisterImage& image, const QString& name);

// Items of the refresh rate list and their intervals.
QStringList RefreshRateTexts();
int RefreshIntervalMs(int rateIndex);

// The motor position in user units: "+2.5000", or "-.----" when it cannot be
// computed (no steps per unit).
QString FormatRelativePosition(std::int32_t position, std::int32_t zeroOffset, double stepsPerUnit);

// A scanned steps-per-unit value the readout can divide by: none for no
// number, 0 or a value that is not finite.
std::optional<double> UsableStepsPerUnit(std::optional<double> scanned);

// The three hall signals as stacked digital traces at 0/1, 2/3 and 4/5.
struct HallLevels {
    double c;  // bit 2, first trace
    double b;  // bit 1, second trace
    double a;  // bit 0, third trace
};
HallLevels HallTraceLevels(std::uint32_t hallState);

enum class ScaleEdit { Min, Max };

struct ScaleLimits {
    double min;
    double max;
    QString minText;  // what the edits show afterwards
    QString maxText;
};

// Applies the Max and Min edits after `applied` was confirmed: unreadable texts
// fall back to 50 and -50; a maximum below the minimum is moved to one above
// it when Min was applied, otherwise the minimum to one below the maximum.
ScaleLimits ApplyScaleEdits(const QString& maxText, const QString& minText, ScaleEdit applied);

// Axis range that shows every value; a flat trace gets a range of one around it.
struct AxisRange {
    double min;
    double max;
};
AxisRange AutoAxisRange(const std::vector<const std::vector<double>*>& traces);

// Widens a range to round bounds (steps of 1, 2 or 5 times a power of ten,
// about five of them), so the automatic axis keeps still while the values
// stay inside it.
AxisRange NiceAxisRange(AxisRange range);

}  // namespace MonitorLogic
