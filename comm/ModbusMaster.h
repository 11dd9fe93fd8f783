// MODBUS-RTU master on a serial port. The only code that talks to the serial
// library; every call returns 0 on success and non-zero on failure.
#pragma once

#include "comm/LinkStatistics.h"

#include <cstdint>

struct MBMLink;
using MBMHandle = MBMLink*;  // nullptr stands for an absent link

constexpr int MBM_MODE_RTU = 0;
constexpr int MBM_PARITY_EVEN = 2;
// What a call returns when the drive answered with an exception: it refused
// the request, and the answer was not lost.
constexpr int MBM_DRIVE_REFUSED = 8;
// What eMBMSerialInit returns for a port it could not open: nothing there, the
// user may not open it (on Linux: not in the group that owns serial devices),
// or another program holds it.
constexpr int MBM_PORT_MISSING = 2;
constexpr int MBM_PORT_DENIED = 10;
constexpr int MBM_PORT_IN_USE = 3;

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
    int QuietMs;       // silence on the line before a marker is sent (see below)
    int QuietLimitMs;  // longest wait for that silence, and for the marker's answer
};

// After a failed transfer the drive may still owe answers to earlier
// requests, and an RTU answer carries nothing that says which request it
// answers. The drive answers in order, so before the next request the link
// waits for a quiet line and sends a marker: the one-register signature
// read, whose 7-byte answer no group read, write or exception reply can
// have. Every byte before that answer belongs to an earlier request and is
// dropped; only then is the link in step again and the request sent. A
// marker left unanswered fails the transfer as an unanswered request would,
// and the next transfer sends another; an answer to an earlier marker that
// turns up later is recognised and dropped.
//
// The signature read of the scan: a drive answers it in about 2 ms of wire
// time; 80 ms to the first byte also covers a busy PC that gets round to the
// port late, and keeps a scan of 40 silent ports near 4 s (with the 25 ms
// settle after each read). A failed scan read is followed by closing the
// port, so no marker is sent with these limits.
inline constexpr MBMTimeouts MBMScanTimeouts{80, 50, 50, 500};
// Serving a found drive: 150 ms to the first byte leaves room for a busy
// drive and a USB adapter's latency timer on top of the 11 ms a Monitor read
// takes on the wire; 50 ms between bytes outlasts the adapter's 16 to 32 ms
// chunking and a briefly descheduled process. The quiet wait lets a drive
// that is still answering finish before the marker goes out (a two-wire line
// must not be talked over), and spaces the attempts so that six of them ride
// out a drive that is a second late. Every byte that arrives behind the
// marker gives its answer another response time, up to 1 s. A silent drive
// thus costs 150 ms for the request, then 300 ms per attempt.
inline constexpr MBMTimeouts MBMServeTimeouts{150, 50, 150, 1000};

// Not a call of the drive maker's library: true when bytes have arrived that
// no transfer has read (the scan looks for a late answer with it).
bool MBMBytesWaiting(MBMHandle handle);

// Not a call of the drive maker's library: switches a link's time limits
// (the communication thread moves to the serving set once the drive is found).
int MBMSetTimeouts(MBMHandle handle, const MBMTimeouts& timeouts);
