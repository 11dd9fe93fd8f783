// Fixture for tests that talk to a simulated drive: every test runs in its
// own working directory with its own simulator on its own pseudo-terminal,
// started before the test and stopped after it. By default one drive sits
// behind port 1; override DefaultDrivePort (0: none) or DefaultDriveOptions.
#pragma once

#include "tests/support/SimulatedPorts.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

class SimulatedDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workDir.path()));
        ports = std::make_unique<SimulatedPorts>(workDir.path());
        if (DefaultDrivePort() > 0) {
            ASSERT_NE(AddDrive(DefaultDrivePort(), DefaultDriveOptions()), nullptr);
        }
    }

    void TearDown() override
    {
        ports.reset();
        QDir::setCurrent(previousDir);
    }

    virtual int DefaultDrivePort() const { return 1; }
    virtual sim::DriveSimulatorOptions DefaultDriveOptions() const { return {}; }
    // A drive that answers at the pace of 115200 baud 8E1, as on a real line.
    static sim::DriveSimulatorOptions WireTimedDrive()
    {
        sim::DriveSimulatorOptions options;
        options.wireTiming = true;
        return options;
    }

    sim::DriveSimulator& Drive() { return ports->At(DefaultDrivePort()); }
    sim::DriveSimulator& DriveAt(int port) { return ports->At(port); }

    // A further drive behind `port`; nullptr (and a test failure) when it cannot start.
    sim::DriveSimulator* AddDrive(int port, sim::DriveSimulatorOptions options = {})
    {
        std::string error;
        sim::DriveSimulator* drive = ports->AddDrive(port, std::move(options), &error);
        EXPECT_NE(drive, nullptr) << "simulator on port " << port << ": " << error;
        return drive;
    }
    void AddMissingPort(int port) { ports->AddMissing(port); }
    QString PortPath(int port) const { return ports->Path(port); }
    QString WorkDir() const { return workDir.path(); }

private:
    QTemporaryDir workDir;
    QString previousDir;
    std::unique_ptr<SimulatedPorts> ports;
};
