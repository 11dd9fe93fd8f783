// The motor parameters window's rules apart from its widgets: which edit
// holds which register in which format, the motor type codes and the values
// read when the window opens.
#pragma once

#include "core/Ridaroviregisters.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class TRegisterImage;

namespace MotorParams {

// One numeric edit of the window. Integer edits show and scan whole numbers
// ("%d"); real edits show two decimals and scan any number.
struct EditField {
    const char* edit;
    const char* label;
    const char* unit;  // empty: none
    int maxLength;     // of what the user types
    bool digitsOnly;
    std::uint16_t reg;
    bool real;
};

constexpr int EditCount = 10;
// In the order the window applies them when it opens and after Undo.
extern const std::array<EditField, EditCount> Edits;

const EditField* FindEdit(const QString& editName);

// The motor type radio buttons; one code each, for showing and writing.
struct MotorTypeButton {
    const char* button;
    const char* caption;
    std::int32_t code;
};
constexpr int MotorTypeCount = 4;
extern const std::array<MotorTypeButton, MotorTypeCount> MotorTypes;

// The button of a motor type code; none for a code without one.
std::optional<int> MotorTypeIndex(std::int32_t code);

constexpr std::uint32_t FeedbackReverseBit = 1u << 0;
constexpr std::uint32_t HallInvertBit = 1u << 1;

// The register groups read when the window opens, in that order.
constexpr std::array<int, 3> OpeningGroups = {GroupConfigMotor, GroupConfigFeedback, GroupConfigReference};

// `value` as the edit shows it: "%.2f" for a real edit, "%d" for an integer one.
QString EditText(const EditField& field, double value);

// What the drive held when the window opened; the motor type follows every
// selection since, so Undo shows the type selected last.
struct OpeningValues {
    std::int32_t motorType = 0;
    double ratedCurrent = 0.0;
    std::int32_t ratedVoltage = 0;
    std::int32_t ratedSpeed = 0;
    std::int32_t polePairs = 0;
    double inductance = 0.0;
    double resistance = 0.0;
    double torqueConstant = 0.0;
    std::int32_t pulsesPerRevolution = 0;
    std::uint16_t gearNumerator = 0;
    std::uint16_t gearDenominator = 0;
    bool feedbackReverse = false;
    bool hallInvert = false;
    bool invertDirection = false;  // reference DIR
    bool invertStep = false;       // reference STEP

    // The value of an edit's register.
    double Value(const EditField& field) const;
    // The value an edit shows, in its format.
    QString Text(const EditField& field) const { return EditText(field, Value(field)); }
};

// Takes the values from the register image once the opening groups are read;
// none when a register cannot be read from it.
std::optional<OpeningValues> ReadOpeningValues(const TRegisterImage& image);

// Register 2203 as the two check boxes set it; its other bits are 0.
std::uint32_t FeedbackNegation(bool reverse, bool hallInvert);

}  // namespace MotorParams
