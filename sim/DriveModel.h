// The simulated drive's register bank and behaviour, without any I/O or
// locking: DriveSimulator owns one and guards it with its mutex.
#pragma once

#include "core/Ridaroviregisters.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sim {

class DriveModel {
public:
    using Clock = std::chrono::steady_clock;

    // Status codes of register 1001 the model uses.
    static constexpr std::uint16_t StatusReady = 100;
    static constexpr std::uint16_t StatusRunning = DriveStatusRunning;
    static constexpr std::uint16_t StatusAlarm = 800;

    // Register 1046, the word after the Monitor group that every group read of
    // it carries along, is a sequence tag: it counts up on every read served,
    // so a reply carrying an old tag is a stale reply.
    static constexpr std::uint16_t SequenceTagRegister = 1046;

    explicit DriveModel(std::uint16_t signature, Clock::time_point now = Clock::now());

    // Raw access by register number (1 to 65535); no behaviour.
    std::uint16_t Get(std::uint16_t reg) const { return regs[reg]; }
    std::uint32_t Get32(std::uint16_t reg) const;
    void Set(std::uint16_t reg, std::uint16_t word) { regs[reg] = word; }
    void Set32(std::uint16_t reg, std::uint32_t value);

    // A pinned register keeps its value: Advance no longer computes it.
    void Pin(std::uint16_t reg) { pins[reg] = true; }
    void UnpinAll();
    // A word set from outside (a test, the control channel): a computed
    // register is pinned to it. The digital words 1006 and 1007 instead take
    // it as the levels at the input pins and of the output logic, which
    // manual control through 4000 to 4003 still overrides, as on a drive.
    void SetFromOutside(std::uint16_t reg, std::uint16_t word);
    // Registers Advance computes and Pin may freeze: 1006 to 1010 and 1015 to 1045.
    static bool IsComputed(std::uint32_t reg)
    {
        const bool position = reg >= RegEncoderPosition && reg <= RegReferencePosition + 1;
        return reg >= RegDigitalInputs && reg <= RegEncoderErrors && !position;
    }

    // Brings the moving quantities and the digital words up to `now`.
    void Advance(Clock::time_point now);

    // A read request: `count` words from register `first` (registers past 65535
    // read 0). Counts the sequence tag (register 1046) up first.
    std::vector<std::uint16_t> ServeRead(std::uint32_t first, int count, Clock::time_point now);

    // A write request: stores the words from register `first` and runs the
    // commands they carry (alarm reset, EEPROM save and reload, manual IO).
    // False, with a reason, when a command failed (the EEPROM file).
    bool ApplyWrite(std::uint32_t first, const std::vector<std::uint16_t>& words, Clock::time_point now,
                    std::string* error);

    void SetServoOn(bool on, Clock::time_point now);
    bool ServoOn() const { return regs[RegDriveStatus] == StatusRunning; }
    void RaiseAlarm(int bit);
    void RaiseWarning(int bit);
    void ResetAlarms();  // what a write of 1 to register 10001 does

    // The configuration registers (groups 2 to 11) in a text file, one
    // "REGISTER VALUE" line each.
    std::string eepromFile;
    bool SaveConfig(std::string* error) const;
    bool LoadConfig(std::string* error);  // true, doing nothing, when the file does not exist

private:
    // What one step of the motion gives the steps after it.
    struct Motion {
        double refVel = 0.0;              // rpm
        double encVel = 0.0;              // rpm
        double refAcc = 0.0;              // rpm/s
        std::int32_t followingError = 0;  // pulses, as the drive shows it
    };

    void SetDefaults(std::uint16_t signature);
    // The steps of Advance, in order.
    void TakePositionsFromOutside();
    void FollowServoSwitch(bool running, Clock::time_point now);
    Motion AdvanceMotion(bool running, Clock::time_point now);
    double UpdateAngles(bool running);
    double UpdateCurrents(bool running, const Motion& motion, double elec);
    double UpdateSupplies(bool running, double iq, double dt);
    void UpdateRegulatorOutputs(bool running, const Motion& motion, double iq, double vbus);
    std::uint32_t PulsesPerRevolution() const;
    void RefreshIo();
    std::int32_t Signed32(std::uint16_t reg) const { return static_cast<std::int32_t>(Get32(reg)); }
    void Put(std::uint16_t reg, std::uint16_t word)
    {
        if (!pins[reg])
            regs[reg] = word;
    }
    void Put32(std::uint16_t reg, std::uint32_t value);
    void SetReal(std::uint16_t reg, double value, double scale);  // through Put
    double Noise(double amplitude);

    std::vector<std::uint16_t> regs;  // indexed by register number, 0 to 65536
    std::vector<bool> pins;
    std::optional<std::uint16_t> heldInputs;   // levels at the input pins, else simulated
    std::optional<std::uint16_t> heldOutputs;  // levels of the output logic, else simulated

    // Motion state.
    Clock::time_point last;
    Clock::time_point runStart;
    bool wasRunning = false;
    double refBase = 0.0;  // reference position when the motion started
    double encPos = 0.0;
    double refPos = 0.0;
    std::int32_t encWritten = 0;  // what the model last put into 1011 and 1013
    std::int32_t refWritten = 0;
    double tempRise = 0.0;
    std::minstd_rand rng{12345};
};

}  // namespace sim
