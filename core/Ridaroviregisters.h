// The drive's register model: every holding register the firmware exposes,
// the sixteen register groups the tool reads, and the texts of their values.
#pragma once

#include <cstdint>

enum RegisterType : std::int32_t {
    TypeUnsigned = 0,
    TypeSigned = 1,
    TypeReal = 2,
};

enum RegisterAccess : std::int32_t {
    AccessUndefined = 0,  // no register has this number
    AccessHighWord = 1,   // upper word of a 32-bit register (register image only)
    AccessReadOnly = 2,
    AccessReadWrite = 3,
};

struct RegisterDescriptor {
    std::uint32_t Register;  // the drive's 1-based number; Modbus address is Register - 1
    const char* Name;
    const char* Unit;
    std::int32_t Type;
    std::int32_t Is32Bit;  // 1: low word at Register, high word at Register + 1
    std::int32_t Access;
    bool Scaled;
    double Scale;  // displayed = raw * Scale
    bool Chartable;
    std::int32_t ChartMin;
    std::int32_t ChartMax;
};

struct RegisterGroup {
    const char* Name;
    std::uint16_t Start;
    std::uint16_t Count;
};

// Group indexes used as constants throughout the tool.
enum RegisterGroupIndex : int {
    GroupAlarmHistory = 0,
    GroupMonitor = 1,
    GroupConfigMisc = 2,
    GroupConfigMotor = 3,
    GroupConfigFeedback = 4,
    GroupConfigCommutation = 5,
    GroupConfigReference = 6,
    GroupConfigPowerstage = 7,
    GroupConfigPid = 8,
    GroupConfigAutoTune = 9,
    GroupConfigMotion = 10,
    GroupConfigInOut = 11,
    GroupManualIo = 12,
    GroupCommandMotion = 13,
    GroupCommandSpecial = 14,
    GroupFastScope = 15,
};

// Registers the tool treats specially.
enum DriveRegister : std::uint32_t {
    RegSignature = 10,  // answers 4660 when a drive is on the port
    RegFirmwareVersion = 1000,
    RegDriveStatus = 1001,
    RegAlarmFlags = 1002,
    RegWarningFlags = 1004,
    RegDigitalInputs = 1006,
    RegDigitalOutputs = 1007,
    RegEncoderPosition = 1011,
    RegHallSensorsState = 1029,
    RegInputConfigFirst = 2900,
    RegOutputConfigFirst = 2908,
    RegAlarmReset = 10001,
    RegSaveConfigToEeprom = 10002,
};

constexpr std::uint16_t DriveSignatureWord = 4660;   // 0x1234
constexpr std::uint16_t EepromSaveCommand = 0x5A0F;  // 23055
constexpr std::uint32_t DriveStatusRunning = 101;
constexpr int DriveSlaveAddress = 1;

namespace RegisterMap {
constexpr int DescriptorCount = 125;
constexpr int GroupCount = 16;
constexpr int FirstConfigGroup = GroupConfigMisc;  // groups 2..11 form a parameter file
constexpr int LastConfigGroup = GroupConfigInOut;

// DescriptorCount entries in ascending register order, then an end marker
// whose Access is AccessUndefined.
extern const RegisterDescriptor Descriptors[DescriptorCount + 1];
extern const RegisterGroup Groups[GroupCount];

// The descriptor of a register number, or nullptr when none describes it.
const RegisterDescriptor* Find(std::uint32_t reg);
}  // namespace RegisterMap
