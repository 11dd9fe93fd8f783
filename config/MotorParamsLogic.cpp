/*
 * Maps the motor parameters window's edits and type buttons to drive registers, and reads the
 * values the window starts from. Edits pairs each edit with its register and format. FindEdit
 * looks a row up by widget name, OpeningValues::Value returns the opened value for that row's
 * register, and Text formats it through EditText. ReadOpeningValues fills an OpeningValues from a
 * register image, and FeedbackNegation rebuilds the feedback bit word that ReadOpeningValues
 * splits into two flags.
 */
#include "config/MotorParamsLogic.h"

#include "comm/RegisterImage.h"

namespace MotorParams {

// A row's real flag matches how ReadOpeningValues reads its register: current, R, L and torque
// constant are real and read as doubles, and these are also the rows that allow more than digits.
const std::array<EditField, EditCount> Edits = {{
    {"edMotorVolt", "Voltage", "[V]", 3, true, RegMotorRatedVoltage, false},
    {"edMotorCurr", "Current", "[A]", 4, false, RegMotorRatedCurrent, true},
    {"edMotorRPM", "Speed", "[RPM]", 4, true, RegMotorRatedSpeed, false},
    {"edWindingsR", "R", "[m\u03A9]", 6, false, RegWindingsResistance, true},
    {"edWindingsL", "L", "[mH]", 6, false, RegWindingsInductance, true},
    {"edPolePairs", "Pole Pairs", "", 5, true, RegMotorPolePairs, false},
    {"edTorque", "Torque Constant", "[Nm / A]", 5, false, RegTorqueConstant, true},
    {"edPulsesPerRev", "Pulses / Rev", "", 5, true, RegFeedbackPulsesPerRev, false},
    {"edGearNum", "X (numerator)", "", 2, true, RegGearingNumerator, false},
    {"edGearDenom", "Y (denominator)", "", 2, true, RegGearingDenominator, false},
}};

// "BLDC Motor (mode 2)" is shown and written as 3: a selection written as
// another code would come back as a type the window cannot show.
const std::array<MotorTypeButton, MotorTypeCount> MotorTypes = {{
    {"rbDC", "DC Motor", 0},
    {"rbBLDC1", "BLDC Motor (mode 1)", 2},
    {"rbBLDC2", "BLDC Motor (mode 2)", 3},
    {"rbAC", "PMSM AC Motor", 6},
}};

// A linear search by widget name. A name not in the table gives nullptr. The pointer refers into
// the static table, so it stays valid as long as the program runs.
const EditField* FindEdit(const QString& editName)
{
    for (const EditField& field : Edits) {
        if (editName == QLatin1String(field.edit))
            return &field;
    }
    return nullptr;
}

// Gives the button's index, not its code: code 3 gives 2, and code 1 gives none because no button
// carries it.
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
    // Truncates toward zero, so 1500.9 shows "1500". A real edit would show 2.5 as "2.50".
    return QString::number(static_cast<std::int64_t>(value));
}

double OpeningValues::Value(const EditField& field) const
{
    // Each Edits row has a case here. The 0.0 default only answers for a field whose register is
    // not in the table.
    switch (field.reg) {
    case RegMotorRatedCurrent:
        return ratedCurrent;
    case RegMotorRatedVoltage:
        return ratedVoltage;
    case RegWindingsInductance:
        return inductance;
    case RegWindingsResistance:
        return resistance;
    case RegMotorRatedSpeed:
        return ratedSpeed;
    case RegMotorPolePairs:
        return polePairs;
    case RegTorqueConstant:
        return torqueConstant;
    case RegFeedbackPulsesPerRev:
        return pulsesPerRevolution;
    case RegGearingNumerator:
        return gearNumerator;
    case RegGearingDenominator:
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
        // GetValue is called before ok is tested, so each register is still read after an earlier
        // failure; with ok first, && would skip the remaining reads.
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
    v.ratedVoltage = static_cast<std::int32_t>(whole(RegMotorRatedVoltage));
    v.ratedCurrent = real(RegMotorRatedCurrent);
    v.ratedSpeed = static_cast<std::int32_t>(whole(RegMotorRatedSpeed));
    v.polePairs = static_cast<std::int32_t>(whole(RegMotorPolePairs));
    v.inductance = real(RegWindingsInductance);
    v.resistance = real(RegWindingsResistance);
    v.torqueConstant = real(RegTorqueConstant);
    v.pulsesPerRevolution = static_cast<std::int32_t>(whole(RegFeedbackPulsesPerRev));
    // Both flags come from one word: 3 sets both, 2 sets only hallInvert, and other bits are
    // ignored.
    const std::uint32_t negation = whole(RegFeedbackNegation);
    v.feedbackReverse = (negation & FeedbackReverseBit) != 0;
    v.hallInvert = (negation & HallInvertBit) != 0;
    // Only the low 16 bits are kept, so 65537 becomes 1.
    v.gearNumerator = static_cast<std::uint16_t>(whole(RegGearingNumerator));
    v.gearDenominator = static_cast<std::uint16_t>(whole(RegGearingDenominator));
    // Only exactly 1 counts as inverted; 2 reads as false.
    v.invertDirection = whole(RegInverseReferenceDirection) == 1;
    v.invertStep = whole(RegInverseReferenceStep) == 1;
    // One failed read discards the whole partly filled set.
    if (!ok)
        return std::nullopt;
    return v;
}

std::uint32_t FeedbackNegation(bool reverse, bool hallInvert)
{
    // Reverse alone gives 1, both flags give 3.
    return (reverse ? FeedbackReverseBit : 0u) | (hallInvert ? HallInvertBit : 0u);
}

}  // namespace MotorParams
