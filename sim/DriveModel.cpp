#include "sim/DriveModel.h"

#include "core/Ridaroviregisters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace sim {

namespace {

constexpr double AngleScale = 0.01100917437;  // degrees per raw unit of the angles
constexpr double CurrentScale = 0.00390625;   // also the 5 V and 24 V supplies and the temperature
constexpr double VoltageScale = 0.025;        // the DC bus
constexpr double VelocityScale = 0.25;        // rpm
constexpr double StepFrequencyScale = 0.1220703125;
constexpr double OutputScale = 0.1;      // output power and the regulators' outputs
constexpr double MotionPeriodS = 8.0;    // the reference velocity is a sine of this period
constexpr double FollowingLagS = 0.004;  // the encoder lags the reference by this much
constexpr double TempTimeConstantS = 90.0;

// The configuration a drive leaves the factory with, one row a register
// (the register map's name in the comment); the map tells which rows fill
// two words. Registers not listed hold 0. Raw values: scales as in the map.
struct ConfigDefault {
    std::uint16_t reg;
    std::uint32_t value;
};
constexpr ConfigDefault FactoryConfig[] = {
    {2010, 1},      // CAN Node ID
    {2100, 6},      // Motor Type: PMSM AC motor
    {2101, 250},    // Motor Rated Current 2.50 A
    {2102, 48},     // Motor Rated Voltage
    {2103, 120},    // Windings Inductance 1.20 mH
    {2104, 25000},  // Windings Resistance 250.00 mOhm
    {2105, 3000},   // Motor Rated Speed
    {2106, 4},      // Motor Pole Pairs
    {2107, 12},     // Nm Per Amper Constant 0.12
    {2108, 35},     // Rotor Inertia 0.35
    {2200, 0},      // Feedback Type: incremental encoder
    {2201, 2500},   // Feedback pulses per revolution
    {2203, 0},      // Feedback Negation Config: none
    {2300, 0},      // Type of Commutation
    {2301, 0},      // Electric Angle correction
    {2400, 1},      // Electronic Gearing Numerator
    {2401, 1},      // Electronic Gearing Denominator
    {2500, 600},    // Overvoltage Alarm Level 60.0 V
    {2501, 560},    // Overvoltage Warning Level 56.0 V
    {2502, 180},    // Undervoltage Fault Level 18.0 V
    {2503, 200},    // Undervoltage Warning Level 20.0 V
    {2504, 100},    // Powerstage Max. Cont. Current 10.0 A
    {2505, 10},     // Peak Curr. Inegral Coeff. 1.0
    {2506, 1},      // Dynamic Brake Active While Fault
    {2507, 500},    // PowerStage Deadtime 500 ns
    {2508, 16000},  // PWM effective freq. 16 kHz
    {2600, 4},      // Position Reg. Frequency Divider
    {2601, 2},      // Velocity Reg. Frequency Divider
    {2602, 1200},   // iq Reg. Kp
    {2603, 150},    // iq Reg. Ki
    {2604, 1200},   // id Reg. Kp
    {2605, 150},    // id Reg. Ki
    {2606, 300},    // Pos Reg. Kp
    {2607, 0},      // Pos Reg. Ki
    {2608, 0},      // Pos Reg. Kd
    {2609, 3000},   // Pos Reg. out limit
    {2610, 800},    // Vel Reg. Kp
    {2611, 40},     // Vel Reg. Ki
    {2612, 0},      // Vel Reg. Kd
    {2613, 1000},   // Vel Reg. out limit
    {2614, 0},      // Pos Reg. Kvff
    {2615, 0},      // Pos Reg. Kaff
    {2616, 100},    // Load Inertia Ratio
    {2617, 10000},  // Max Allowed Position Error
    {2700, 300},    // Autotune velocity
    {2701, 1},      // Autotune Acceleration Ramp Time
    {2702, 50},     // Autotune Stiffness
    {2703, 2},      // Autotune Negative Distance
    {2704, 2},      // Autotune Positive Distance
    {2800, 0},      // Motion Command Source
    {2801, 0},      // Simple Trajectory Planner Dest. Pos.
    {2803, 10000},  // Simple Trajectory Planner Velocity 1000.0 rpm
    {2804, 5},      // Simple Trajectory Planner Accel. Ramp Time 0.5 s
    {2805, 3000},   // Jog Velocity 300.0 rpm
    {2806, 10},     // Jog Acceleration Ramp Time 1.0 s
};

// Hall patterns (C B A) for the six 60-degree electrical sectors from 0 degrees.
constexpr std::uint16_t HallPattern[6] = {5, 1, 3, 2, 6, 4};

std::uint16_t ClampToWord(double raw)
{
    const long v = std::lround(std::clamp(raw, -32768.0, 32767.0));
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

}  // namespace

DriveModel::DriveModel(std::uint16_t signature, Clock::time_point now)
    : regs(65537, 0), pins(65537, false), last(now), runStart(now)
{
    SetDefaults(signature);
    Advance(now);
}

void DriveModel::UnpinAll()
{
    pins.assign(pins.size(), false);
    heldInputs.reset();
    heldOutputs.reset();
}

void DriveModel::SetFromOutside(std::uint16_t reg, std::uint16_t word)
{
    if (reg == RegDigitalInputs)
        heldInputs = word;
    else if (reg == RegDigitalOutputs)
        heldOutputs = word;
    else if (IsComputed(reg))
        Pin(reg);
    regs[reg] = word;
}

std::uint32_t DriveModel::Get32(std::uint16_t reg) const
{
    return static_cast<std::uint32_t>(regs[reg]) | (static_cast<std::uint32_t>(regs[reg + 1u]) << 16);
}

void DriveModel::Set32(std::uint16_t reg, std::uint32_t value)
{
    regs[reg] = static_cast<std::uint16_t>(value & 0xFFFF);
    regs[reg + 1u] = static_cast<std::uint16_t>(value >> 16);
}

void DriveModel::Put32(std::uint16_t reg, std::uint32_t value)
{
    Put(reg, static_cast<std::uint16_t>(value & 0xFFFF));
    Put(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(value >> 16));
}

void DriveModel::SetReal(std::uint16_t reg, double value, double scale)
{
    Put(reg, ClampToWord(value / scale));
}

double DriveModel::Noise(double amplitude)
{
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    return d(rng);
}

void DriveModel::SetDefaults(std::uint16_t signature)
{
    regs[RegSignature] = signature;

    // Monitor group at rest.
    regs[RegFirmwareVersion] = 0x0123;  // firmware 1.23
    regs[RegDriveStatus] = StatusReady;
    SetReal(RegExternal5VOutput, 5.02, CurrentScale);
    SetReal(RegPowerSupply24V, 24.05, CurrentScale);
    SetReal(RegPowerstageTemperature, 31.5, CurrentScale);
    SetReal(RegDcBusVoltage, 48.0, VoltageScale);
    SetReal(RegDcBusVoltageMin, 48.0, VoltageScale);
    SetReal(RegDcBusVoltageMax, 48.0, VoltageScale);

    for (const ConfigDefault& d : FactoryConfig) {
        const RegisterDescriptor* descriptor = RegisterMap::Find(d.reg);
        if (descriptor != nullptr && descriptor->Is32Bit == 1)
            Set32(d.reg, d.value);
        else
            regs[d.reg] = static_cast<std::uint16_t>(d.value);
    }
    // Config - InOut: inputs 0..7 take functions 0..6, 6; outputs likewise.
    for (int i = 0; i < 8; ++i) {
        regs[RegInputConfigFirst + i] = static_cast<std::uint16_t>(std::min(i, 6));
        regs[RegOutputConfigFirst + i] = static_cast<std::uint16_t>(std::min(i, 6));
    }
}

void DriveModel::Advance(Clock::time_point now)
{
    if (now < last)
        now = last;
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    const bool running = ServoOn();

    TakePositionsFromOutside();
    FollowServoSwitch(running, now);
    const Motion motion = AdvanceMotion(running, now);
    const double elec = UpdateAngles(running);
    const double iq = UpdateCurrents(running, motion, elec);
    const double vbus = UpdateSupplies(running, iq, dt);
    UpdateRegulatorOutputs(running, motion, iq, vbus);
    RefreshIo();
}

std::uint32_t DriveModel::PulsesPerRevolution() const
{
    const std::uint32_t ppr = Get32(RegFeedbackPulsesPerRev);
    return ppr == 0 ? 2500 : ppr;
}

// Positions written from outside (the tool, a test) shift the motion.
void DriveModel::TakePositionsFromOutside()
{
    const std::int32_t encNow = Signed32(RegEncoderPosition);
    if (encNow != encWritten) {
        const double delta = encNow - encPos;
        encPos = encNow;
        if (wasRunning) {
            refBase += delta;
            refPos += delta;
        }
    }
    const std::int32_t refNow = Signed32(RegReferencePosition);
    if (refNow != refWritten) {
        const double delta = refNow - refPos;
        refPos = refNow;
        if (wasRunning)
            refBase += delta;
    }
}

// A motion starts from where the reference stands; a stopped motor holds
// where the encoder stands.
void DriveModel::FollowServoSwitch(bool running, Clock::time_point now)
{
    if (running && !wasRunning) {
        runStart = now;
        refBase = refPos;
    }
    if (!running && wasRunning)
        refPos = encPos;
    wasRunning = running;
}

// Positions, velocities and errors: the reference velocity is a sine, the
// encoder follows it a little late.
DriveModel::Motion DriveModel::AdvanceMotion(bool running, Clock::time_point now)
{
    const std::uint32_t ppr = PulsesPerRevolution();
    const double amplitude = regs[RegJogVelocity] > 0 ? regs[RegJogVelocity] * 0.1 : 300.0;  // rpm
    const double w = 2.0 * std::numbers::pi / MotionPeriodS;

    Motion m;
    if (running) {
        const double t = std::chrono::duration<double>(now - runStart).count();
        m.refVel = amplitude * std::sin(w * t);
        m.refAcc = amplitude * w * std::cos(w * t);
        refPos = refBase + amplitude / 60.0 * ppr * (1.0 - std::cos(w * t)) / w;
        m.encVel = amplitude * std::sin(w * (t - FollowingLagS)) + Noise(0.5);
        const double ferr = m.refVel / 60.0 * ppr * FollowingLagS + Noise(1.0);
        encPos = refPos - ferr;
    }
    encWritten = static_cast<std::int32_t>(std::llround(encPos));
    refWritten = static_cast<std::int32_t>(std::llround(refPos));
    Set32(RegEncoderPosition, static_cast<std::uint32_t>(encWritten));
    Set32(RegReferencePosition, static_cast<std::uint32_t>(refWritten));
    SetReal(RegEncoderVelocity, m.encVel, VelocityScale);
    SetReal(RegReferenceVelocity, m.refVel, VelocityScale);
    Put(RegReferenceAcceleration, ClampToWord(m.refAcc));
    SetReal(RegStepFrequency, m.refVel / 60.0 * ppr / 1000.0, StepFrequencyScale);
    // Positions wrap in 32 bits as on the drive; so does their difference.
    m.followingError =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(refWritten) - static_cast<std::uint32_t>(encWritten));
    Put32(RegFollowingError, static_cast<std::uint32_t>(m.followingError));
    const std::int64_t ferrSize = std::abs(static_cast<std::int64_t>(m.followingError));
    if (ferrSize > Signed32(RegFollowingErrorMax))
        Put32(RegFollowingErrorMax, static_cast<std::uint32_t>(ferrSize));
    const std::uint16_t velErr = ClampToWord((m.refVel - m.encVel) / VelocityScale);
    Put(RegVelocityError, velErr);
    if (std::abs(static_cast<std::int16_t>(velErr)) > static_cast<std::int16_t>(regs[RegVelocityErrorMax]))
        Put(RegVelocityErrorMax, static_cast<std::uint16_t>(std::abs(static_cast<std::int16_t>(velErr))));
    return m;
}

// Angles and hall sensors follow the encoder, moving or not. Returns the
// electrical angle in degrees.
double DriveModel::UpdateAngles(bool running)
{
    const std::uint32_t ppr = PulsesPerRevolution();
    const double polePairs = std::max<std::uint16_t>(regs[RegMotorPolePairs], 1);
    double mech = std::fmod(encPos, static_cast<double>(ppr));
    if (mech < 0)
        mech += ppr;
    mech = mech / ppr * 360.0;
    double elec =
        std::fmod(mech * polePairs + static_cast<std::int16_t>(regs[RegElectricAngleCorrection]) * 0.1, 360.0);
    if (elec < 0)
        elec += 360.0;
    const int sector = static_cast<int>(elec / 60.0) % 6;
    SetReal(RegMechanicalAngleEncoder, mech, AngleScale);
    SetReal(RegElectricalAngleEncoder, elec, AngleScale);
    Put(RegElectricalAngleHall, static_cast<std::uint16_t>(sector * 60 + 30));
    double sensorless = 0.0;
    if (running)
        sensorless = std::fmod(elec + 360.0 + Noise(3.0), 360.0);
    SetReal(RegElectricalAngleSensorless, sensorless, AngleScale);
    Put(RegHallSensorsState, HallPattern[sector]);
    return elec;
}

// Currents: friction, acceleration and a little torque ripple. Returns iq in
// amperes.
double DriveModel::UpdateCurrents(bool running, const Motion& motion, double elec)
{
    double iq = 0.0, id = 0.0;
    if (running) {
        iq = 0.3 * std::tanh(motion.encVel / 20.0) + 0.0008 * motion.refAcc +
             0.03 * std::sin(6.0 * elec * std::numbers::pi / 180.0) + Noise(0.02);
        id = Noise(0.03);
    }
    const double theta = elec * std::numbers::pi / 180.0;
    const double ia = id * std::cos(theta) - iq * std::sin(theta);
    const double ib = id * std::sin(theta) + iq * std::cos(theta);
    const double iu = ia;
    const double iv = -0.5 * ia + std::sqrt(3.0) / 2.0 * ib;
    const double iw = -0.5 * ia - std::sqrt(3.0) / 2.0 * ib;
    SetReal(RegPhaseUCurrent, iu, CurrentScale);
    SetReal(RegPhaseVCurrent, iv, CurrentScale);
    SetReal(RegPhaseWCurrent, iw, CurrentScale);
    SetReal(RegVectorIdCurrent, id, CurrentScale);
    SetReal(RegVectorIqCurrent, iq, CurrentScale);
    SetReal(RegVectorIdError, running ? Noise(0.03) : 0.0, CurrentScale);
    SetReal(RegVectorIqError, running ? Noise(0.04) : 0.0, CurrentScale);
    const double peak = std::max({std::abs(iu), std::abs(iv), std::abs(iw)}) / CurrentScale;
    if (peak > static_cast<std::int16_t>(regs[RegPeakOutputCurrent]))
        Put(RegPeakOutputCurrent, ClampToWord(peak));
    return iq;
}

// Supplies and the powerstage's temperature. Returns the DC bus voltage.
double DriveModel::UpdateSupplies(bool running, double iq, double dt)
{
    const double vbus = 48.0 - 0.15 * std::abs(iq) + Noise(0.04);
    SetReal(RegDcBusVoltage, vbus, VoltageScale);
    if (regs[RegDcBusVoltageMin] == 0 || regs[RegDcBusVoltage] < regs[RegDcBusVoltageMin])
        Put(RegDcBusVoltageMin, regs[RegDcBusVoltage]);
    if (regs[RegDcBusVoltage] > regs[RegDcBusVoltageMax])
        Put(RegDcBusVoltageMax, regs[RegDcBusVoltage]);
    SetReal(RegExternal5VOutput, 5.02 + Noise(0.01), CurrentScale);
    SetReal(RegPowerSupply24V, 24.05 + Noise(0.03), CurrentScale);
    const double target = running ? 6.0 + 4.0 * std::abs(iq) : 0.0;
    tempRise += (target - tempRise) * (1.0 - std::exp(-dt / TempTimeConstantS));
    SetReal(RegPowerstageTemperature, 31.5 + tempRise + Noise(0.05), CurrentScale);
    return vbus;
}

// Power and regulator outputs.
void DriveModel::UpdateRegulatorOutputs(bool running, const Motion& motion, double iq, double vbus)
{
    const double kt = regs[RegTorqueConstant] * 0.01;
    const double resistance = regs[RegWindingsResistance] * 0.01 / 1000.0;  // ohm
    const double ratedSpeed = std::max<std::uint16_t>(regs[RegMotorRatedSpeed], 1);
    const double ratedVoltage = std::max<std::uint16_t>(regs[RegMotorRatedVoltage], 1);
    const double ratedCurrent = std::max(regs[RegMotorRatedCurrent] * 0.01, 0.01);
    double power = 0.0, curOut = 0.0, velOut = 0.0, posOut = 0.0;
    if (running) {
        power = kt * iq * motion.encVel * 2.0 * std::numbers::pi / 60.0 + 1.5 * resistance * iq * iq;
        curOut = 100.0 * (motion.encVel / ratedSpeed) * (ratedVoltage / vbus) + 100.0 * iq * resistance / vbus;
        velOut = 100.0 * iq / ratedCurrent;
        posOut = 100.0 * motion.refVel / ratedSpeed + 0.2 * motion.followingError;
    }
    SetReal(RegOutputPower, power, OutputScale);
    SetReal(RegCurrentPidOutput, curOut, OutputScale);
    SetReal(RegVelocityPidOutput, velOut, OutputScale);
    SetReal(RegPositionPidOutput, posOut, OutputScale);
}

void DriveModel::RefreshIo()
{
    const bool running = ServoOn();
    const bool alarm = regs[RegDriveStatus] == StatusAlarm;
    const bool warning = Get32(RegWarningFlags) != 0;
    const bool inPosition = running && std::abs(Signed32(RegFollowingError)) < 50;
    std::uint16_t inputs = 0, outputs = 0;
    for (int i = 0; i < 8; ++i) {
        const std::uint16_t in = regs[RegInputConfigFirst + i];
        bool level = (in & 0x7FFF) == 5 && running;  // "Servo On"
        if (in & 0x8000)
            level = !level;
        if (level)
            inputs |= static_cast<std::uint16_t>(1u << i);

        const std::uint16_t out = regs[RegOutputConfigFirst + i];
        switch (out & 0x7FFF) {
        case 0:
            level = alarm;
            break;  // Alarm
        case 2:
            level = warning;
            break;  // Warning
        case 3:
            level = inPosition;
            break;  // On Position
        case 4:
            level = running;
            break;  // Brake (released while running)
        case 5:
            level = true;
            break;  // Always On
        default:
            level = false;
            break;  // Home Sync Out, Always Off, unknown
        }
        if (out & 0x8000)
            level = !level;
        if (level)
            outputs |= static_cast<std::uint16_t>(1u << i);
    }
    inputs = heldInputs.value_or(inputs);
    outputs = heldOutputs.value_or(outputs);
    const std::uint16_t outMask = regs[RegOutputsManualMask], outStates = regs[RegOutputsManualStates];
    const std::uint16_t inMask = regs[RegInputsManualMask], inStates = regs[RegInputsManualStates];
    Put(RegDigitalInputs, static_cast<std::uint16_t>((inputs & ~inMask) | (inStates & inMask)));
    Put(RegDigitalOutputs, static_cast<std::uint16_t>((outputs & ~outMask) | (outStates & outMask)));
}

std::vector<std::uint16_t> DriveModel::ServeRead(std::uint32_t first, int count, Clock::time_point now)
{
    ++regs[SequenceTagRegister];
    Advance(now);
    std::vector<std::uint16_t> words;
    words.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint32_t reg = first + static_cast<std::uint32_t>(i);
        words.push_back(reg < regs.size() ? regs[reg] : 0);
    }
    return words;
}

bool DriveModel::ApplyWrite(std::uint32_t first, const std::vector<std::uint16_t>& words, Clock::time_point now,
                            std::string* error)
{
    Advance(now);
    for (std::size_t i = 0; i < words.size(); ++i)
        if (first + i < regs.size())
            regs[first + i] = words[i];

    bool ok = true;
    auto written = [&](std::uint32_t reg, std::uint16_t* value) {
        if (reg < first || reg >= first + words.size())
            return false;
        *value = words[reg - first];
        return true;
    };
    std::uint16_t value = 0;
    if (written(RegAlarmReset, &value) && value == 1)
        ResetAlarms();
    if (written(RegSaveConfigToEeprom, &value) && value == EepromSaveCommand)
        ok = SaveConfig(error) && ok;
    if (written(RegReloadConfigFromEeprom, &value) && value != 0)
        ok = LoadConfig(error) && ok;
    Advance(now);
    return ok;
}

void DriveModel::SetServoOn(bool on, Clock::time_point now)
{
    Advance(now);
    if (on && regs[RegDriveStatus] != StatusAlarm)
        regs[RegDriveStatus] = StatusRunning;
    else if (!on && regs[RegDriveStatus] == StatusRunning)
        regs[RegDriveStatus] = StatusReady;
    Advance(now);
}

void DriveModel::RaiseAlarm(int bit)
{
    if (bit < 0 || bit > 31)
        return;
    Set32(RegAlarmFlags, Get32(RegAlarmFlags) | (1u << bit));
    regs[RegDriveStatus] = StatusAlarm;  // the servo stops at the next Advance
    RefreshIo();
}

void DriveModel::RaiseWarning(int bit)
{
    if (bit < 0 || bit > 31)
        return;
    Set32(RegWarningFlags, Get32(RegWarningFlags) | (1u << bit));
    RefreshIo();
}

void DriveModel::ResetAlarms()
{
    Set32(RegAlarmFlags, 0);
    Set32(RegWarningFlags, 0);
    if (regs[RegDriveStatus] == StatusAlarm)
        regs[RegDriveStatus] = StatusReady;
    RefreshIo();
}

bool DriveModel::SaveConfig(std::string* error) const
{
    if (eepromFile.empty())
        return true;  // an EEPROM nobody looks at
    const std::string temp = eepromFile + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "# ridarovi-drive-sim EEPROM: configuration registers, REGISTER VALUE\n";
        for (int g = RegisterMap::FirstConfigGroup; g <= RegisterMap::LastConfigGroup; ++g) {
            const RegisterGroup& group = RegisterMap::Groups[g];
            for (std::uint32_t r = group.Start; r < static_cast<std::uint32_t>(group.Start) + group.Count; ++r)
                out << r << ' ' << regs[r] << '\n';
        }
        out.flush();
        if (!out) {
            if (error)
                *error = "cannot write " + temp;
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), eepromFile.c_str()) != 0) {
        if (error)
            *error = "cannot replace " + eepromFile;
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool DriveModel::LoadConfig(std::string* error)
{
    if (eepromFile.empty())
        return true;
    std::error_code ec;
    if (!std::filesystem::exists(eepromFile, ec))
        return true;  // nothing saved yet: the drive keeps its defaults
    std::ifstream in(eepromFile);
    if (!in) {
        if (error)
            *error = "cannot read " + eepromFile;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::uint32_t reg = 0, value = 0;
        if (!(fields >> reg >> value) || value > 0xFFFF || !RegisterMap::IsConfigRegister(reg)) {
            if (error)
                *error = eepromFile + ":" + std::to_string(lineNo) + ": bad line ignored";
            continue;
        }
        regs[reg] = static_cast<std::uint16_t>(value);
    }
    RefreshIo();
    return true;
}

}  // namespace sim
