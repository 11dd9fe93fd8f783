/*
 * Watch runs on a thread started by the constructor. Each pass tries the drive's own port, or
 * every port once ScanInterval has passed, then sleeps until PortInterval after the pass began.
 * The mutex guards foundLink and foundPort and is held while stop is set, so the destructor's
 * notify cannot fall between SleepUntil's check of stop and its wait.
 */
#include "comm/DriveWatch.h"

#include "comm/Thmodcomm.h"

TDriveWatch::TDriveWatch(std::uint8_t drivePort, std::int32_t baudRate, std::function<void()> found)
    : drivePort(drivePort), baudRate(baudRate), found(std::move(found)), thread([this] { Watch(); })
{}

TDriveWatch::~TDriveWatch()
{
    {
        std::lock_guard lock(mutex);
        stop.store(true);
    }
    wake.notify_all();
    thread.join();
}

OwnedLink TDriveWatch::TakeFound(std::uint8_t& port)
{
    std::lock_guard lock(mutex);
    port = foundPort;
    return std::move(foundLink);
}

bool TDriveWatch::SleepUntil(std::chrono::steady_clock::time_point when)
{
    std::unique_lock lock(mutex);
    // wait_until returns the predicate's value, true when stop was set, so only a timeout makes
    // this true.
    return !wake.wait_until(lock, when, [this] { return stop.load(); });
}

void TDriveWatch::Watch()
{
    using Clock = std::chrono::steady_clock;
    // Until the first ScanInterval has passed, only drivePort is tried.
    Clock::time_point nextScan = Clock::now() + ScanInterval;
    while (!stop.load()) {
        const Clock::time_point started = Clock::now();
        // The full search includes the drive's own port.
        const bool everyPort = started >= nextScan;
        PortScanResult scan = everyPort ? ScanForDrive(TThModComm::FirstPort, TThModComm::LastPort, baudRate, stop)
                                        : ScanForDrive(drivePort, drivePort, baudRate, stop);
        if (everyPort)
            nextScan = Clock::now() + ScanInterval;
        if (scan.link) {
            {
                std::lock_guard lock(mutex);
                // Checked under the same lock the destructor sets stop under, so no link is stored
                // once the destructor has begun.
                if (stop.load())
                    return;  // the link closes with `scan`
                foundLink = std::move(scan.link);
                foundPort = scan.port;
            }
            // Runs with the lock released, so `found` may call TakeFound at once.
            found();
            return;
        }
        if (!SleepUntil(started + PortInterval))
            return;
    }
}
