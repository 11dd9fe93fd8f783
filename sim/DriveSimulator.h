// A simulated servo drive: a MODBUS-RTU slave (address 1) on a pseudo-terminal,
// holding every register of the drive with plausible values and behaviour, with
// faults on demand. Runs on its own thread; used by tests, benchmarks, the demo
// program and the ridarovi-drive-sim command.
#pragma once

#include "sim/DriveModel.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What a libmodbus 3.1.6 master gets is in brackets. A request that suffers
// NoReply or ExceptionReply is not executed; with the other faults it is.
enum class FaultKind {
    NoReply,         // the request is swallowed [ETIMEDOUT]
    BadChecksum,     // a full reply with a wrong CRC [EMBBADCRC]
    HalfFrame,       // the first half of the reply, then silence [ETIMEDOUT after the byte timeout]
    LateReply,       // the correct reply, sent after the master has given up (lateReplyMs) [ETIMEDOUT];
                     // requests that arrive meanwhile are answered afterwards, in order
    GarbageBefore,   // a few noise bytes (00 FF 00), then the correct reply [EMBBADCRC, the rest stays queued]
    ExceptionReply,  // MODBUS exception 04 (slave device failure) [EMBXSFAIL]
    WrongSlave,      // the reply carries slave address 2 [EMBBADSLAVE]
};

// Names used by the control channel and the program: "no-reply", "bad-checksum",
// "half-frame", "late-reply", "garbage-before", "exception-reply", "wrong-slave".
const char* FaultKindName(FaultKind kind);
// Accepts those names in any case, with or without "-" or "_" (so also the enum names).
bool ParseFaultKind(std::string_view name, FaultKind* kind);

struct WriteRecord {
    int function;                      // 6 or 16
    std::uint16_t reg;                 // first register number (address + 1)
    std::vector<std::uint16_t> words;  // in wire order
};

// One request as the drive took it up (slave 1 or broadcast), faulty ones included.
struct RequestRecord {
    int function;                                // 3, 6 or 16 (others as received)
    std::uint16_t reg;                           // first register number (address + 1)
    std::chrono::steady_clock::time_point when;  // taken up
    std::uint16_t words = 0;                     // registers read (3) or written (6: 1, 16: as asked)
};

struct DriveSimulatorOptions {
    std::string linkPath;            // symlink to the tool's side of the pty; empty: none
    bool wireTiming = false;         // pace replies at 115200 baud 8E1
    std::string eepromFile;          // configuration stored by the EEPROM save command; empty: none
    std::uint16_t signature = 4660;  // word answered at register 10
    bool silent = false;             // never answers anything (a port with no drive)
    int lateReplyMs = 1500;          // delay of a LateReply fault
    bool logRequests = false;        // one line per request on stderr
};

class DriveSimulator {
public:
    explicit DriveSimulator(DriveSimulatorOptions options = {});
    ~DriveSimulator();  // stops and removes the link
    DriveSimulator(const DriveSimulator&) = delete;
    DriveSimulator& operator=(const DriveSimulator&) = delete;

    // Creates the pty (and the link), loads the EEPROM file when it exists, and
    // starts the serving thread. Start and Stop may be repeated; call them from
    // one controlling thread. Every other member may be called from any thread.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool Started() const;

    // Path the tool opens: the link when one was asked for, else the pty's slave path.
    // The tool's side is never configured by the simulator; replies are only sent
    // while that side is raw (echo off), i.e. while a tool has the port open.
    std::string DevicePath() const;
    // The pty's slave path itself (/dev/pts/N), whether or not there is a link.
    std::string PtyPath() const;

    // Register access by the drive's 1-based register numbers. Registers the
    // simulator computes (1008 to 1010, 1015 to 1045) keep a value set here
    // until ReleaseRegisters(); a position set at 1011 or 1013 is taken as the
    // new position and keeps moving; 1001 = 101 starts the motion like SetServoOn.
    // A word set at 1006 ("Digital Inputs") or 1007 ("Digital Outputs") gives
    // the levels at the input pins or of the output logic until
    // ReleaseRegisters(); inputs and outputs under manual control (4000 to
    // 4003) still show their forced states, as on a drive.
    void SetRegister(std::uint16_t reg, std::uint16_t word);
    void SetRegister32(std::uint16_t reg, std::uint32_t value);  // low word at reg
    std::uint16_t Register(std::uint16_t reg) const;
    std::uint32_t Register32(std::uint16_t reg) const;
    void ReleaseRegisters();  // the simulator computes every register again

    void SetServoOn(bool on);  // drive status 101 and a moving motor, or 100 at rest
    void RaiseAlarm(int bit);
    void RaiseWarning(int bit);
    void ResetAlarm();  // as a write of 1 to register 10001: flags cleared, status 100
    bool ServoOn() const;

    // The next `count` requests suffer the fault.
    // Faults injected one after the other queue up in order.
    void InjectFault(FaultKind kind, int count = 1);
    // The next `count` requests are answered `delayMs` after they were taken
    // up: a late reply when that is past the master's response time, a slow
    // one when it is within it. Requests that arrive meanwhile wait their turn.
    void InjectLateReply(int delayMs, int count = 1);
    // Writes starting at `reg` are refused with exception 04 (slave device
    // failure) and not carried out, as a drive refuses a value it will not
    // take; reads are served. Until ClearFaults().
    void RefuseWritesTo(std::uint16_t reg);
    // The next write starting at `reg` unplugs the drive as it is taken up:
    // neither carried out nor answered, as when the cable comes out while the
    // request is on its way. Once; ClearFaults() takes it back.
    void UnplugOnWriteTo(std::uint16_t reg);
    void ClearFaults();
    int PendingFaults() const;  // requests still to suffer a fault

    // The device disappears (pty closed, link removed) and comes back on the same path.
    // Without a link, Replug creates a new pty and DevicePath() gives its new path.
    // Replug while plugged does nothing and returns true; false when not started
    // or the pty cannot be created.
    void Unplug();
    bool Replug();
    bool Plugged() const;

    std::vector<WriteRecord> Writes() const;  // every accepted write, in order
    void ClearWrites();
    // The requests taken up since the last ClearRequests(), in order; only the
    // latest RequestLogCapacity are kept.
    static constexpr std::size_t RequestLogCapacity = 65536;
    std::vector<RequestRecord> Requests() const;
    void ClearRequests();
    // Requests received for slave 1 (or broadcast), faulty ones included;
    // malformed frames and requests for other slaves are not counted.
    std::uint64_t RequestCount() const;

    // The sequence tag that counts reads served (see DriveModel).
    static constexpr std::uint16_t SequenceTagRegister = DriveModel::SequenceTagRegister;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace sim
