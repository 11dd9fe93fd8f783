// Simulated drives behind the tool's serial port numbers: each drive serves
// its own pseudo-terminal through a link in a directory the caller owns, and
// RIDAROVI_SERIAL_PORTS names the links, so port N opens the N-th one.
// Used by the test fixtures and by the benchmarks.
#pragma once

#include "comm/SerialPorts.h"
#include "sim/DriveSimulator.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>

class SimulatedPorts {
public:
    explicit SimulatedPorts(const QString& directory) : directory(directory) { Publish(); }
    ~SimulatedPorts()
    {
        drives.clear();  // stops every simulator and removes its link
        qunsetenv(SerialPortsVariable);
    }
    SimulatedPorts(const SimulatedPorts&) = delete;
    SimulatedPorts& operator=(const SimulatedPorts&) = delete;

    // Starts a simulator behind port `port`; nullptr (with the reason in
    // `error`) when it cannot start.
    sim::DriveSimulator* AddDrive(int port, sim::DriveSimulatorOptions options = {}, std::string* error = nullptr)
    {
        options.linkPath = Path(port).toStdString();
        auto drive = std::make_unique<sim::DriveSimulator>(options);
        if (!drive->Start(error))
            return nullptr;
        sim::DriveSimulator* started = drive.get();
        drives[port] = std::move(drive);
        used[port] = true;
        Publish();
        return started;
    }

    // Port `port` names a device that does not exist.
    void AddMissing(int port)
    {
        used[port] = true;
        Publish();
    }

    sim::DriveSimulator& At(int port) { return *drives.at(port); }
    QString Path(int port) const { return QDir(directory).filePath(QStringLiteral("port%1").arg(port)); }

private:
    void Publish()
    {
        QStringList entries;
        const int last = used.empty() ? 0 : used.rbegin()->first;
        for (int port = 1; port <= last; ++port)
            entries << (used.count(port) != 0 ? Path(port) : QString());
        qputenv(SerialPortsVariable, entries.join(QLatin1Char(':')).toLocal8Bit());
    }

    QString directory;
    std::map<int, std::unique_ptr<sim::DriveSimulator>> drives;
    std::map<int, bool> used;
};
