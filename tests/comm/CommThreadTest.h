// Fixture for tests of the communication thread against simulated drives:
// a recording connection owner, a recording message seam, and the thread
// stopped and waited for before the simulators go away.
#pragma once

#include "comm/Thmodcomm.h"
#include "tests/support/CommThreadLife.h"
#include "tests/support/ConnectionDoubles.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"

#include <memory>

class CommThreadTest : public SimulatedDriveTest {
protected:
    void TearDown() override
    {
        // Hooks capture the test body's locals, which are gone by now.
        poller.running = false;
        poller.onPoll = nullptr;
        owner.onChange = nullptr;
        StopThread();
        SimulatedDriveTest::TearDown();
    }

    // A new thread that scans the ports, with `owner` told about the connection.
    void StartThread() { comm = StartCommThread(owner); }

    // Starts the thread and waits until it has found the drive.
    bool StartConnected()
    {
        StartThread();
        return WaitUntil([&] { return !owner.notifications.empty(); }) && owner.notifications.front() &&
               comm->IsConnected();
    }

    // The thread has ended and told its owner so.
    bool WaitForThreadEnd()
    {
        return WaitUntil([&] { return comm->isFinished(); });
    }

    void StopThread() { EndCommThread(comm); }

    RecordingPrompts prompts;
    RecordingOwner owner;
    MonitorPoller poller;
    std::shared_ptr<TThModComm> comm;
};
