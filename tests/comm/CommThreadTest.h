// Fixture for tests of the communication thread against simulated drives:
// a recording connection owner, a recording message seam, and the thread
// stopped and waited for before the simulators go away.
#pragma once

#include "RecordingPrompts.h"
#include "SimulatedDriveTest.h"
#include "Thmodcomm.h"
#include "WaitUntil.h"

#include <functional>
#include <memory>
#include <vector>

class RecordingOwner final : public IConnectionOwner {
public:
    void OnConnectionChanged(bool connected) override
    {
        notifications.push_back(connected);
        if (onChange)
            onChange(connected);
    }

    std::vector<bool> notifications;
    std::function<void(bool)> onChange;
};

// Polls the Monitor group back to back the way the main window does: every
// completed read re-posts the next one from its callback.
class MonitorPoller {
public:
    std::function<void(TThModComm&)> onPoll;  // runs on the GUI thread with every decoded poll
    int polls = 0;
    bool running = true;

    bool Start(TThModComm& comm) { return comm.PostGroupRead(GroupMonitor, Callback()); }
    GroupReadCallback Callback() { return GroupReadCallback::Bind<&MonitorPoller::Polled>(this); }

private:
    void Polled(TThModComm& comm)
    {
        ++polls;
        if (onPoll)
            onPoll(comm);
        if (running)
            comm.PostGroupRead(GroupMonitor, Callback());
    }
};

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
    void StartThread()
    {
        comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
        comm->start();
    }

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

    void StopThread()
    {
        if (!comm)
            return;
        comm->RequestScanStop();
        comm->PostStop();
        comm->WaitForEnd();
        comm.reset();
    }

    RecordingPrompts prompts;
    RecordingOwner owner;
    MonitorPoller poller;
    std::shared_ptr<TThModComm> comm;
};
