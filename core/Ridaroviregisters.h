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

// Registers that code refers to by name, the tool's and the simulator's; the
// others are known through their descriptors only.
enum DriveRegister : std::uint32_t {
    RegSignature = 10,  // answers 4660 when a drive is on the port
    RegFirmwareVersion = 1000,
    RegDriveStatus = 1001,
    RegAlarmFlags = 1002,
    RegWarningFlags = 1004,
    RegDigitalInputs = 1006,
    RegDigitalOutputs = 1007,
    RegExternal5VOutput = 1008,
    RegPowerSupply24V = 1009,
    RegPowerstageTemperature = 1010,
    RegEncoderPosition = 1011,
    RegReferencePosition = 1013,
    RegEncoderVelocity = 1015,
    RegReferenceVelocity = 1016,
    RegReferenceAcceleration = 1017,
    RegStepFrequency = 1018,
    RegFollowingError = 1019,
    RegFollowingErrorMax = 1021,
    RegVelocityError = 1023,
    RegVelocityErrorMax = 1024,
    RegMechanicalAngleEncoder = 1025,
    RegElectricalAngleEncoder = 1026,
    RegElectricalAngleHall = 1027,
    RegElectricalAngleSensorless = 1028,
    RegHallSensorsState = 1029,
    RegPhaseUCurrent = 1030,
    RegPhaseVCurrent = 1031,
    RegPhaseWCurrent = 1032,
    RegVectorIdCurrent = 1033,
    RegVectorIqCurrent = 1034,
    RegVectorIdError = 1035,
    RegVectorIqError = 1036,
    RegPeakOutputCurrent = 1037,
    RegDcBusVoltage = 1038,
    RegDcBusVoltageMin = 1039,
    RegDcBusVoltageMax = 1040,
    RegOutputPower = 1041,
    RegCurrentPidOutput = 1042,
    RegVelocityPidOutput = 1043,
    RegPositionPidOutput = 1044,
    RegEncoderErrors = 1045,
    RegCanNodeId = 2010,
    RegMotorType = 2100,
    RegMotorRatedCurrent = 2101,
    RegMotorRatedVoltage = 2102,
    RegWindingsInductance = 2103,
    RegWindingsResistance = 2104,
    RegMotorRatedSpeed = 2105,
    RegMotorPolePairs = 2106,
    RegTorqueConstant = 2107,  // "Nm Per Amper Constant"
    RegTorqueCompAmplitude = 2109,
    RegTorqueCompHarmonic = 2110,
    RegTorqueCompPhaseShift = 2111,
    RegFeedbackPulsesPerRev = 2201,
    RegFeedbackNegation = 2203,  // "Feedback Negation Config"
    RegElectricAngleCorrection = 2301,
    RegGearingNumerator = 2400,
    RegGearingDenominator = 2401,
    RegInverseReferenceDirection = 2402,
    RegInverseReferenceStep = 2403,  // "Inverse Reference Step Signal"
    RegIqKp = 2602,
    RegIqKi = 2603,
    RegIdKp = 2604,
    RegIdKi = 2605,
    RegPositionKp = 2606,
    RegPositionKi = 2607,
    RegPositionKd = 2608,
    RegVelocityKp = 2610,
    RegVelocityKi = 2611,
    RegVelocityKd = 2612,
    RegPositionKvff = 2614,
    RegPositionKaff = 2615,
    RegLoadInertiaRatio = 2616,
    RegMaxPositionError = 2617,  // "Max Allowed Position Error"
    RegAutotuneVelocity = 2700,
    RegAutotuneRampTime = 2701,
    RegAutotuneStiffness = 2702,
    RegAutotuneNegativeDistance = 2703,
    RegAutotunePositiveDistance = 2704,
    RegJogVelocity = 2805,
    RegInputConfigFirst = 2900,
    RegOutputConfigFirst = 2908,
    RegOutputsManualMask = 4000,    // "Outputs in manual control"
    RegOutputsManualStates = 4001,  // "Outputs manual control states"
    RegInputsManualMask = 4002,     // "Inputs in manual control"
    RegInputsManualStates = 4003,   // "Inputs manual control states"
    RegAlarmReset = 10001,
    RegSaveConfigToEeprom = 10002,
    RegReloadConfigFromEeprom = 10003,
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

// True for a register of the groups a parameter file holds (FirstConfigGroup
// to LastConfigGroup), described or not: the upper word of a 32-bit register
// and a gap inside a group count too.
bool IsConfigRegister(std::uint32_t reg);
}  // namespace RegisterMap
