// MODBUS-RTU master on a serial port. The only code that talks to the serial
// library; every call returns 0 on success and non-zero on failure.
#pragma once

#include "comm/LinkStatistics.h"

#include <cstdint>

struct MBMLink;
using MBMHandle = MBMLink*;  // nullptr stands for an absent link

constexpr int MBM_MODE_RTU = 0;
constexpr int MBM_PARITY_EVEN = 2;

int eMBMSerialInit(MBMHandle* handle, int mode, std::uint8_t port, std::int32_t baudRate, int parity);
int eMBMReadHoldingRegisters(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint8_t count,
                             std::uint16_t* words);
int eMBMWriteSingleRegister(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint16_t value);
int eMBMWriteMultipleRegisters(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint16_t count,
                               const std::uint16_t* words);
int eMBMGetStatistics(MBMHandle handle, LinkStatistics* statistics);
int eMBMResetStatistics(MBMHandle handle);
int eMBMClose(MBMHandle handle);

// Time limits of a link, in milliseconds. A link starts with the scan set.
struct MBMTimeouts {
    int ResponseMs;    // request sent -> first byte of the reply
    int ByteMs;        // between two bytes of one reply
    int QuietMs;       // silence that proves a failed transfer's reply is over
    int QuietLimitMs;  // longest wait for that silence on a line that keeps talking
};

// The signature read of the scan: a drive answers it in about 2 ms of wire
// time; 80 ms to the first byte also covers a busy PC that gets round to the
// port late, and keeps a scan of 40 silent ports near 4 s (with the 25 ms
// settle after each read). A failed scan read is followed by closing the
// port, so its quiet wait never runs.
inline constexpr MBMTimeouts MBMScanTimeouts{80, 50, 50, 500};
// Serving a found drive: 150 ms to the first byte leaves room for a busy
// drive and a USB adapter's latency timer on top of the 11 ms a Monitor read
// takes on the wire; 50 ms between bytes outlasts the adapter's 16 to 32 ms
// chunking and a briefly descheduled process. After a failure the line must
// stay silent for 150 ms before the next request, so a reply up to ~300 ms
// late is drained; a later one is caught by the check after recovery (the
// first reply after a failure counts only when no further frame follows it
// within the response time). A silent drive thus costs 150 ms per attempt
// plus the quiet wait, the caller's pause overlapping it.
inline constexpr MBMTimeouts MBMServeTimeouts{150, 50, 150, 1000};

// Not a call of the drive maker's library: switches a link's time limits
// (the communication thread moves to the serving set once the drive is found).
int MBMSetTimeouts(MBMHandle handle, const MBMTimeouts& timeouts);
