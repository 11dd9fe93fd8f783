// Texts of drive status codes, alarm and warning bits and IO signal functions.
#pragma once

#include <QString>
#include <cstdint>

constexpr int IoFunctionCount = 7;
constexpr std::uint32_t IoFunctionMask = 0x7FFF;  // bits 0..14 of an IO configuration word
constexpr std::uint32_t IoInvertedBit = 0x8000;   // bit 15: the signal is inverted

extern const char* const InputFunctionNames[IoFunctionCount];
extern const char* const OutputFunctionNames[IoFunctionCount];

// Name of an input or output function code; codes the tables do not know
// (the drive may hold any value) read "Unknown (<code>)".
QString InputFunctionName(std::uint32_t code);
QString OutputFunctionName(std::uint32_t code);

// Each writes "Unknown?" and returns false for a code or bit it does not know.
bool StatusText(std::int32_t code, QString& text);
bool AlarmText(int bit, QString& text);
bool WarningText(int bit, QString& text);
