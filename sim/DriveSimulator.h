// A simulated servo drive: a MODBUS-RTU slave (address 1) on a pseudo-terminal,
// holding every register of the drive with plausible values and behaviour, with
// faults on demand. Runs on its own thread; used by tests, benchmarks, the demo
// program and the ridarovi-drive-sim command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

enum class FaultKind {
    NoReply,         // the request is swallowed
    BadChecksum,     // a full reply with a wrong CRC
    HalfFrame,       // the first half of the reply, then silence
    LateReply,       // the correct reply, sent after the master has given up
    GarbageBefore,   // a few noise bytes, then the correct reply
    ExceptionReply,  // MODBUS exception 04 (slave device failure)
    WrongSlave,      // the reply carries slave address 2
};

struct WriteRecord {
    int function;                      // 6 or 16
    std::uint16_t reg;                 // first register number (address + 1)
    std::vector<std::uint16_t> words;  // in wire order
};

struct DriveSimulatorOptions {
    std::string linkPath;            // symlink to the tool's side of the pty; empty: none
    bool wireTiming = false;         // pace replies at 115200 baud 8E1
    std::string eepromFile;          // configuration stored by the EEPROM save command; empty: none
    std::uint16_t signature = 4660;  // word answered at register 10
    bool silent = false;             // never answers anything (a port with no drive)
    int lateReplyMs = 1500;          // delay of a LateReply fault
};

class DriveSimulator {
public:
    explicit DriveSimulator(DriveSimulatorOptions options = {});
    ~DriveSimulator();  // stops and removes the link
    DriveSimulator(const DriveSimulator&) = delete;
    DriveSimulator& operator=(const DriveSimulator&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    // Path the tool opens: the link when one was asked for, else the pty's slave path.
    std::string DevicePath() const;

    // Register access by the drive's 1-based register numbers.
    void SetRegister(std::uint16_t reg, std::uint16_t word);
    void SetRegister32(std::uint16_t reg, std::uint32_t value);  // low word at reg
    std::uint16_t Register(std::uint16_t reg) const;
    std::uint32_t Register32(std::uint16_t reg) const;

    void SetServoOn(bool on);  // drive status 101 and a moving motor, or 100 at rest
    void RaiseAlarm(int bit);
    void RaiseWarning(int bit);

    // The next `count` requests suffer the fault.
    void InjectFault(FaultKind kind, int count = 1);

    // The device disappears (pty closed, link removed) and comes back on the same path.
    void Unplug();
    bool Replug();

    std::vector<WriteRecord> Writes() const;  // every accepted write, in order
    void ClearWrites();
    std::uint64_t RequestCount() const;  // requests received, faulty ones included

    // Register 1046, the word after the Monitor group that every group read of
    // it carries along, is a sequence tag: it counts up on every read served,
    // so a reply carrying an old tag is a stale reply.
    static constexpr std::uint16_t SequenceTagRegister = 1046;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace sim
