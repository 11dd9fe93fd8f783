#include "config/MotorParamsLogic.h"

#include "comm/RegisterImage.h"

namespace MotorParams {

const std::array<EditField, EditCount> Edits = {{
    {"edMotorVolt", "Voltage", "[V]", 3, true, 2102, false},
    {"edMotorCurr", "Current", "[A]", 4, false, 2101, true},
    {"edMotorRPM", "Speed", "[RPM]", 4, true, 2105, false},
    {"edWindingsR", "R", "[m\u03A9]", 6, false, 2104, true},
    {"edWindingsL", "L", "[mH]", 6, false, 2103, true},
    {"edPolePairs", "Pole Pairs", "", 5, true, 2106, false},
    {"edTorque", "Torque Constant", "[Nm / A]", 5, false, 2107, true},
    {"edPulsesPerRev", "Pulses / Rev", "", 5, true, 2201, false},
    {"edGearNum", "X (numerator)", "", 2, true, 2400, false},
    {"edGearDenom", "Y (denominator)", "", 2, true, 2401, false},
}};

// "BLDC Motor (mode 2)" is shown and written as 3: a selection written as
// another code would come back as a type the window cannot show.
const std::array<MotorTypeButton, MotorTypeCount> MotorTypes = {{
    {"rbDC", "DC Motor", 0},
    {"rbBLDC1", "BLDC Motor (mode 1)", 2},
    {"rbBLDC2", "BLDC Motor (mode 2)", 3},
    {"rbAC", "PMSM AC Motor", 6},
}};

const EditField* FindEdit(const QString& editName)
{
    for (const EditField& field : Edits) {
        if (editName == QLatin1String(field.edit))
            return &field;
    }
    return nullptr;
}

std::optional<int> MotorTypeIndex(std::int32_t code)
{
    for (int i = 0; i < MotorTypeCount; ++i) {
        if (MotorTypes[static_cast<std::size_t>(i)].code == code)
            return i;
    }
    return std::nullopt;
}

QString EditText(const EditField& field, double value)
{
    if (field.real)
        return QString::asprintf("%.2f", value);
    return QString::number(static_cast<std::int64_t>(value));
}

double OpeningValues::Value(const EditField& field) const
{
    switch (field.reg) {
    case 2101:
        return ratedCurrent;
    case 2102:
        return ratedVoltage;
    case 2103:
        return inductance;
    case 2104:
        return resistance;
    case 2105:
        return ratedSpeed;
    case 2106:
        return polePairs;
    case 2107:
        return torqueConstant;
    case 2201:
        return pulsesPerRevolution;
    case 2400:
        return gearNumerator;
    case 2401:
        return gearDenominator;
    default:
        return 0.0;
    }
}

std::optional<OpeningValues> ReadOpeningValues(const TRegisterImage& image)
{
    bool ok = true;
    const auto whole = [&](std::uint16_t reg) {
        std::uint32_t value = 0;
        ok = image.GetValue(reg, value) && ok;
        return value;
    };
    const auto real = [&](std::uint16_t reg) {
        double value = 0.0;
        ok = image.GetValue(reg, value) && ok;
        return value;
    };
    // In the drive's order: type, rated values, windings, encoder, reference.
    OpeningValues v;
    v.motorType = static_cast<std::int32_t>(whole(RegMotorType));
    v.ratedVoltage = static_cast<std::int32_t>(whole(2102));
    v.ratedCurrent = real(2101);
    v.ratedSpeed = static_cast<std::int32_t>(whole(2105));
    v.polePairs = static_cast<std::int32_t>(whole(2106));
    v.inductance = real(2103);
    v.resistance = real(2104);
    v.torqueConstant = real(2107);
    v.pulsesPerRevolution = static_cast<std::int32_t>(whole(2201));
    const std::uint32_t negation = whole(RegFeedbackNegation);
    v.feedbackReverse = (negation & FeedbackReverseBit) != 0;
    v.hallInvert = (negation & HallInvertBit) != 0;
    v.gearNumerator = static_cast<std::uint16_t>(whole(2400));
    v.gearDenominator = static_cast<std::uint16_t>(whole(2401));
    v.invertDirection = whole(RegInvertDirection) == 1;
    v.invertStep = whole(RegInvertStep) == 1;
    if (!ok)
        return std::nullopt;
    return v;
}

std::uint32_t FeedbackNegation(bool reverse, bool hallInvert)
{
    return (reverse ? FeedbackReverseBit : 0u) | (hallInvert ? HallInvertBit : 0u);
}

}  // namespace MotorParams
