// The search for the drive: ports tried in order with the signature read,
// the first port whose device answers 4660 taken. Used by the communication
// thread when it starts and by the watch that waits for a lost drive.
#pragma once

#include "comm/OwnedLink.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A port that exists but could not be opened, and why.
enum class PortProblem { Denied, InUse };
struct UnopenablePort {
    std::string device;
    PortProblem problem;
};

struct PortScanResult {
    OwnedLink link;         // the drive's link, serving time limits set; empty when no drive answered
    std::uint8_t port = 0;  // its port number
    std::vector<UnopenablePort> unopenable;
};

// Lets the drive settle after each signature read before the next port.
constexpr int ScanSettleMs = 25;

// Tries ports `first` to `last` in order and keeps the first drive found
// open; every other port is closed again before it returns. A port that
// does not answer in time is held open while the scan goes on (a drive on a
// busy PC may answer late), and once more briefly at the end. `stop` ends
// the scan at the next port; `current`, when given, follows the port being
// tried.
PortScanResult ScanForDrive(int first, int last, std::int32_t baudRate, const std::atomic<bool>& stop,
                            std::atomic<std::uint8_t>* current = nullptr);
