// Tests against a simulated drive through a real communication thread, the
// way the main window holds one: the thread has found the drive and the
// Monitor group has been read once, so the firmware version and the drive
// status are in the register image.
#pragma once

#include "comm/Thmodcomm.h"
#include "tests/support/CommThreadLife.h"
#include "tests/support/ConnectionDoubles.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"

#include <memory>

class DriveConnection {
public:
    ~DriveConnection() { Disconnect(); }

    // The port list names this one device while the thread scans, so a
    // second connection cannot find the first one's drive.
    void Connect(const QString& device)
    {
        qputenv(SerialPortsVariable, device.toLocal8Bit());
        comm = StartCommThread(owner);
        ASSERT_TRUE(WaitUntil([&] { return !owner.notifications.empty(); }, 20000));
        ASSERT_TRUE(owner.notifications.back());
        ASSERT_TRUE(comm->ReadGroup(GroupMonitor));
    }

    void Disconnect()
    {
        if (!comm)
            return;
        polling.running = false;
        EndCommThread(comm);
    }

    RecordingOwner owner;
    MonitorPoller polling;
    std::shared_ptr<TThModComm> comm;
};

// One drive behind port 1 with a connected thread; writes made while
// connecting are forgotten.
class ConnectedDriveTest : public SimulatedDriveTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SimulatedDriveTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(link.Connect(PortPath(1)));
        comm = link.comm;
        Drive().ClearWrites();
    }

    void TearDown() override
    {
        comm.reset();
        link.Disconnect();
        SimulatedDriveTest::TearDown();
    }

    RecordingPrompts prompts;
    DriveConnection link;
    std::shared_ptr<TThModComm> comm;
};
