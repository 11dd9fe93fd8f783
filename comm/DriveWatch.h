// Waits for a lost drive to answer again, on a thread of its own: every
// 500 ms it tries the port where the drive was with the signature read, and
// every 5 s it searches all ports quietly (the drive may come back on another
// port, a USB adapter on another device name). It never writes to the drive.
// Once the drive answers it keeps that link open for its owner and stops.
#pragma once

#include "comm/PortScan.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class TDriveWatch {
public:
    static constexpr std::chrono::milliseconds PortInterval{500};
    static constexpr std::chrono::milliseconds ScanInterval{5000};

    // Starts watching. `found` runs on the watch's thread once the drive has
    // answered; the owner then takes the link with TakeFound().
    TDriveWatch(std::uint8_t drivePort, std::int32_t baudRate, std::function<void()> found);
    // Ends the watch at once (a port being tried is given up at the next
    // step); a link found but not taken is closed.
    ~TDriveWatch();
    TDriveWatch(const TDriveWatch&) = delete;
    TDriveWatch& operator=(const TDriveWatch&) = delete;

    // The drive's link and port once found (any thread); empty before and
    // after it has been taken.
    OwnedLink TakeFound(std::uint8_t& port);

private:
    void Watch();
    // False when the watch was ended meanwhile.
    bool SleepUntil(std::chrono::steady_clock::time_point when);

    const std::uint8_t drivePort;
    const std::int32_t baudRate;
    const std::function<void()> found;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    OwnedLink foundLink;
    std::uint8_t foundPort = 0;
    std::thread thread;
};
