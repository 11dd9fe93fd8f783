// What the benchmark programs share: percentiles of measured times and
// running the event loop the way the program does.
#pragma once

#include "tests/support/SimulatedPorts.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The value below which `fraction` of the values lie (nearest rank); 0 for none.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Runs the event loop as the program does (a test wait sleeps between
// rounds, which would hold the poll back).
inline void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A drive with real 115200 baud timing behind port 1 of `ports`; nullptr,
// with the reason on stderr, when it cannot start.
inline sim::DriveSimulator* StartWireTimedDrive(SimulatedPorts& ports)
{
    sim::DriveSimulatorOptions options;
    options.wireTiming = true;
    std::string error;
    sim::DriveSimulator* drive = ports.AddDrive(1, options, &error);
    if (drive == nullptr)
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return drive;
}

// Benchmarks run without a display unless the caller names a platform;
// before the application object is made.
inline void UseOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Makes `dir` the working directory, where the tool keeps its settings;
// false, said on stderr, when it cannot.
inline bool WorkIn(const QTemporaryDir& dir)
{
    if (dir.isValid() && QDir::setCurrent(dir.path()))
        return true;
    std::fprintf(stderr, "no working directory\n");
    return false;
}

// What a benchmark against one drive starts with: a temporary working
// directory, made current because the tool keeps its settings there, and a
// drive with real 115200 baud timing behind port 1.
class WireTimedBench {
public:
    WireTimedBench() : ports(workDir.path())
    {
        if (WorkIn(workDir))
            drive = StartWireTimedDrive(ports);
    }

    // The drive; nullptr, said on stderr, when the directory or the drive could not be made.
    sim::DriveSimulator* Drive() const { return drive; }
    QString Directory() const { return workDir.path(); }

private:
    QTemporaryDir workDir;
    SimulatedPorts ports;
    sim::DriveSimulator* drive = nullptr;
};
