/*
 * Turns raw drive codes into display texts. Status codes are found by searching value and text
 * pairs, alarm and warning bits by indexing a table with the bit number, and IO function codes by
 * indexing one of two seven-entry tables. An unknown code gets a fixed fallback text instead of a
 * failure.
 */
#include "core/ValueTexts.h"

#include <array>
#include <utility>

// The index is the function code from bits 0..14 of an input's configuration word; code 6 is
// Unused.
const char* const InputFunctionNames[IoFunctionCount] = {
    "Alarm Reset", "Home", "E-STOP", "Limit [+]", "Limit [-]", "Servo On", "Unused",
};

const char* const OutputFunctionNames[IoFunctionCount] = {
    "Alarm", "Home Sync Out", "Warning", "On Position", "Brake", "Always On", "Always Off",
};

namespace {

const char* const UnknownText = "Unknown?";

// Status codes are sparse (0, 1, 100..104, 800), so they are matched by value instead of used as
// an index.
const std::array<std::pair<std::int32_t, const char*>, 8> StatusTexts = {{
    {0, "Reset..."},
    {1, "Initialization..."},
    {100, "Ready"},
    {101, "Running"},
    {102, "Autotunning Active"},
    {103, "Trajectory Planner"},
    {104, "Free PWM Mode (DEBUG)"},
    {800, "ALARM"},
}};

// Entry i is the text of alarm bit i; negative bits and bits from 16 up fall back to Unknown?.
const std::array<const char*, 16> AlarmTexts = {
    "DC-Bus overvoltage.",
    "Overload.",
    "Overcurrent, check motor and cables.",
    "Powerstage temperature is too high.",
    "Motor overspeed.",
    "DC-Bus undervoltage, check powersupply.",
    "Following error.",
    "Hall sensors error. Check motor and wiring.",
    "Encoder error. Check motor and wiring.",
    "Rotor positioning error.",
    "External 5V power output overload.",
    "24V power supply error.",
    "LEM sensors calibration error.",
    "Bad EEPROM CRC, default configuration loaded.",
    "EEPROM Failure. Critical error!",
    "Motor control driver error.",
};

const std::array<const char*, 5> WarningTexts = {
    "High DC-Bus Voltage Warning.",     "Low DC-Bus Voltage Warning.",
    "Motor load above 100% Warning.",   "Warning, Powerstage temperature above 65'C.",
    "EEPROM memory r/w retry warning.",
};

template <std::size_t N>
bool BitText(const std::array<const char*, N>& table, int bit, QString& text)
{
    // The range check runs before indexing, so a bad bit never reads past the table; for example,
    // warning bit 5 gives Unknown? and false.
    if (bit < 0 || static_cast<std::size_t>(bit) >= N) {
        text = QString::fromLatin1(UnknownText);
        return false;
    }
    text = QString::fromLatin1(table[static_cast<std::size_t>(bit)]);
    return true;
}

QString FunctionName(const char* const (&table)[IoFunctionCount], std::uint32_t code)
{
    if (code < IoFunctionCount)
        return QString::fromLatin1(table[code]);
    // Unlike the other lookups this one keeps the code in the text, so code 9 reads Unknown (9).
    return QStringLiteral("Unknown (%1)").arg(code);
}

}  // namespace

QString InputFunctionName(std::uint32_t code)
{
    return FunctionName(InputFunctionNames, code);
}

QString OutputFunctionName(std::uint32_t code)
{
    return FunctionName(OutputFunctionNames, code);
}

bool StatusText(std::int32_t code, QString& text)
{
    for (const auto& [value, name] : StatusTexts) {
        if (value == code) {
            text = QString::fromLatin1(name);
            return true;
        }
    }
    text = QString::fromLatin1(UnknownText);
    return false;
}

bool AlarmText(int bit, QString& text)
{
    return BitText(AlarmTexts, bit, text);
}

bool WarningText(int bit, QString& text)
{
    return BitText(WarningTexts, bit, text);
}
