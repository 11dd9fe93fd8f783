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

constexpr double AngleScale = 0.01100917437;  // degrees per raw unit of 1025, 1026, 1028
constexpr double CurrentScale = 0.00390625;
constexpr double MotionPeriodS = 8.0;    // the reference velocity is a sine of this period
constexpr double FollowingLagS = 0.004;  // the encoder lags the reference by this much
constexpr double TempTimeConstantS = 90.0;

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
    regs[1000] = 0x0123;  // firmware 1.23
    regs[1001] = StatusReady;
    SetReal(1008, 5.02, CurrentScale);   // external 5 V output
    SetReal(1009, 24.05, CurrentScale);  // 24 V supply
    SetReal(1010, 31.5, CurrentScale);   // powerstage temperature
    SetReal(1038, 48.0, 0.025);          // DC bus
    SetReal(1039, 48.0, 0.025);          // DC bus min
    SetReal(1040, 48.0, 0.025);          // DC bus max

    // Config - Misc
    regs[2010] = 1;  // CAN node ID
    // Config - Motor
    regs[2100] = 6;      // PMSM AC motor
    regs[2101] = 250;    // rated current 2.50 A
    regs[2102] = 48;     // rated voltage
    regs[2103] = 120;    // inductance 1.20 mH
    regs[2104] = 25000;  // resistance 250.00 mOhm
    regs[2105] = 3000;   // rated speed
    regs[2106] = 4;      // pole pairs
    regs[2107] = 12;     // 0.12 Nm/A
    regs[2108] = 35;     // rotor inertia 0.35
    // Config - Feedback
    regs[2200] = 0;     // incremental encoder
    Set32(2201, 2500);  // pulses per revolution
    regs[2203] = 0;     // no negation
    // Config - Commutation
    regs[2300] = 0;
    regs[2301] = 0;
    // Config - Reference
    regs[2400] = 1;
    regs[2401] = 1;
    // Config - Powerstage (scale 0.1 except 2506..2508)
    regs[2500] = 600;    // overvoltage alarm 60.0 V
    regs[2501] = 560;    // overvoltage warning 56.0 V
    regs[2502] = 180;    // undervoltage fault 18.0 V
    regs[2503] = 200;    // undervoltage warning 20.0 V
    regs[2504] = 100;    // max continuous current 10.0 A
    regs[2505] = 10;     // peak current integral coefficient 1.0
    regs[2506] = 1;      // dynamic brake while fault
    regs[2507] = 500;    // dead time 500 ns
    regs[2508] = 16000;  // PWM 16 kHz (scale 0.001)
    // Config - PID
    const std::uint16_t pid[17] = {4, 2, 1200, 150, 1200, 150, 300, 0, 0, 3000, 800, 40, 0, 1000, 0, 0, 100};
    for (int i = 0; i < 17; ++i)
        regs[2600 + i] = pid[i];
    Set32(2617, 10000);  // max allowed position error
    // Config - Auto Tune
    regs[2700] = 300;
    regs[2701] = 1;
    regs[2702] = 50;
    regs[2703] = 2;
    regs[2704] = 2;
    // Config - Motion
    regs[2800] = 0;
    Set32(2801, 0);
    regs[2803] = 10000;  // 1000.0 rpm
    regs[2804] = 5;      // 0.5 s
    regs[2805] = 3000;   // jog 300.0 rpm
    regs[2806] = 10;     // 1.0 s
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

    // Positions written from outside (the tool, a test) shift the motion.
    const std::int32_t encNow = Signed32(1011);
    if (encNow != encWritten) {
        const double delta = encNow - encPos;
        encPos = encNow;
        if (wasRunning) {
            refBase += delta;
            refPos += delta;
        }
    }
    const std::int32_t refNow = Signed32(1013);
    if (refNow != refWritten) {
        const double delta = refNow - refPos;
        refPos = refNow;
        if (wasRunning)
            refBase += delta;
    }
    if (running && !wasRunning) {
        runStart = now;
        refBase = refPos;
    }
    if (!running && wasRunning)
        refPos = encPos;
    wasRunning = running;

    std::uint32_t ppr = Get32(2201);
    if (ppr == 0)
        ppr = 2500;
    const double polePairs = std::max<std::uint16_t>(regs[2106], 1);
    const double amplitude = regs[2805] > 0 ? regs[2805] * 0.1 : 300.0;  // rpm
    const double w = 2.0 * std::numbers::pi / MotionPeriodS;

    double refVel = 0.0, encVel = 0.0, refAcc = 0.0;
    if (running) {
        const double t = std::chrono::duration<double>(now - runStart).count();
        refVel = amplitude * std::sin(w * t);
        refAcc = amplitude * w * std::cos(w * t);
        refPos = refBase + amplitude / 60.0 * ppr * (1.0 - std::cos(w * t)) / w;
        encVel = amplitude * std::sin(w * (t - FollowingLagS)) + Noise(0.5);
        const double ferr = refVel / 60.0 * ppr * FollowingLagS + Noise(1.0);
        encPos = refPos - ferr;
    }
    encWritten = static_cast<std::int32_t>(std::llround(encPos));
    refWritten = static_cast<std::int32_t>(std::llround(refPos));
    Set32(1011, static_cast<std::uint32_t>(encWritten));
    Set32(1013, static_cast<std::uint32_t>(refWritten));
    SetReal(1015, encVel, 0.25);
    SetReal(1016, refVel, 0.25);
    Put(1017, ClampToWord(refAcc));
    SetReal(1018, refVel / 60.0 * ppr / 1000.0, 0.1220703125);
    // Positions wrap in 32 bits as on the drive; so does their difference.
    const auto ferr =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(refWritten) - static_cast<std::uint32_t>(encWritten));
    Put32(1019, static_cast<std::uint32_t>(ferr));
    const std::int64_t ferrSize = std::abs(static_cast<std::int64_t>(ferr));
    if (ferrSize > Signed32(1021))
        Put32(1021, static_cast<std::uint32_t>(ferrSize));
    const std::uint16_t velErr = ClampToWord((refVel - encVel) / 0.25);
    Put(1023, velErr);
    if (std::abs(static_cast<std::int16_t>(velErr)) > static_cast<std::int16_t>(regs[1024]))
        Put(1024, static_cast<std::uint16_t>(std::abs(static_cast<std::int16_t>(velErr))));

    // Angles and hall sensors follow the encoder, moving or not.
    double mech = std::fmod(encPos, static_cast<double>(ppr));
    if (mech < 0)
        mech += ppr;
    mech = mech / ppr * 360.0;
    double elec = std::fmod(mech * polePairs + static_cast<std::int16_t>(regs[2301]) * 0.1, 360.0);
    if (elec < 0)
        elec += 360.0;
    const int sector = static_cast<int>(elec / 60.0) % 6;
    SetReal(1025, mech, AngleScale);
    SetReal(1026, elec, AngleScale);
    Put(1027, static_cast<std::uint16_t>(sector * 60 + 30));
    double sensorless = 0.0;
    if (running)
        sensorless = std::fmod(elec + 360.0 + Noise(3.0), 360.0);
    SetReal(1028, sensorless, AngleScale);
    Put(RegHallSensorsState, HallPattern[sector]);

    // Currents: friction, acceleration and a little torque ripple.
    double iq = 0.0, id = 0.0;
    if (running) {
        iq = 0.3 * std::tanh(encVel / 20.0) + 0.0008 * refAcc + 0.03 * std::sin(6.0 * elec * std::numbers::pi / 180.0) +
             Noise(0.02);
        id = Noise(0.03);
    }
    const double theta = elec * std::numbers::pi / 180.0;
    const double ia = id * std::cos(theta) - iq * std::sin(theta);
    const double ib = id * std::sin(theta) + iq * std::cos(theta);
    const double iu = ia;
    const double iv = -0.5 * ia + std::sqrt(3.0) / 2.0 * ib;
    const double iw = -0.5 * ia - std::sqrt(3.0) / 2.0 * ib;
    SetReal(1030, iu, CurrentScale);
    SetReal(1031, iv, CurrentScale);
    SetReal(1032, iw, CurrentScale);
    SetReal(1033, id, CurrentScale);
    SetReal(1034, iq, CurrentScale);
    SetReal(1035, running ? Noise(0.03) : 0.0, CurrentScale);
    SetReal(1036, running ? Noise(0.04) : 0.0, CurrentScale);
    const double peak = std::max({std::abs(iu), std::abs(iv), std::abs(iw)}) / CurrentScale;
    if (peak > static_cast<std::int16_t>(regs[1037]))
        Put(1037, ClampToWord(peak));

    // Supplies.
    const double vbus = 48.0 - 0.15 * std::abs(iq) + Noise(0.04);
    SetReal(1038, vbus, 0.025);
    if (regs[1039] == 0 || regs[1038] < regs[1039])
        Put(1039, regs[1038]);
    if (regs[1038] > regs[1040])
        Put(1040, regs[1038]);
    SetReal(1008, 5.02 + Noise(0.01), CurrentScale);
    SetReal(1009, 24.05 + Noise(0.03), CurrentScale);
    const double target = running ? 6.0 + 4.0 * std::abs(iq) : 0.0;
    tempRise += (target - tempRise) * (1.0 - std::exp(-dt / TempTimeConstantS));
    SetReal(1010, 31.5 + tempRise + Noise(0.05), CurrentScale);

    // Power and regulator outputs.
    const double kt = regs[2107] * 0.01;
    const double resistance = regs[2104] * 0.01 / 1000.0;  // ohm
    const double ratedSpeed = std::max<std::uint16_t>(regs[2105], 1);
    const double ratedVoltage = std::max<std::uint16_t>(regs[2102], 1);
    const double ratedCurrent = std::max(regs[2101] * 0.01, 0.01);
    double power = 0.0, curOut = 0.0, velOut = 0.0, posOut = 0.0;
    if (running) {
        power = kt * iq * encVel * 2.0 * std::numbers::pi / 60.0 + 1.5 * resistance * iq * iq;
        curOut = 100.0 * (encVel / ratedSpeed) * (ratedVoltage / vbus) + 100.0 * iq * resistance / vbus;
        velOut = 100.0 * iq / ratedCurrent;
        posOut = 100.0 * refVel / ratedSpeed + 0.2 * ferr;
    }
    SetReal(1041, power, 0.1);
    SetReal(1042, curOut, 0.1);
    SetReal(1043, velOut, 0.1);
    SetReal(1044, posOut, 0.1);

    RefreshIo();
}

void DriveModel::RefreshIo()
{
    const bool running = ServoOn();
    const bool alarm = regs[RegDriveStatus] == StatusAlarm;
    const bool warning = Get32(RegWarningFlags) != 0;
    const bool inPosition = running && std::abs(Signed32(1019)) < 50;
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
    const std::uint16_t outMask = regs[4000], outStates = regs[4001];
    const std::uint16_t inMask = regs[4002], inStates = regs[4003];
    Put(RegDigitalInputs, static_cast<std::uint16_t>((inputs & ~inMask) | (inStates & inMask)));
    Put(RegDigitalOutputs, static_cast<std::uint16_t>((outputs & ~outMask) | (outStates & outMask)));
}

std::vector<std::uint16_t> DriveModel::ServeRead(std::uint32_t first, int count, Clock::time_point now)
{
    ++regs[1046];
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
    if (written(10003, &value) && value != 0)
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

bool DriveModel::IsConfigRegister(std::uint32_t reg)
{
    for (int g = RegisterMap::FirstConfigGroup; g <= RegisterMap::LastConfigGroup; ++g) {
        const RegisterGroup& group = RegisterMap::Groups[g];
        if (reg >= group.Start && reg < static_cast<std::uint32_t>(group.Start) + group.Count)
            return true;
    }
    return false;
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
        if (!(fields >> reg >> value) || value > 0xFFFF || !IsConfigRegister(reg)) {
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
