// Stand-ins for the main window around a communication thread: an owner that
// records the connection notifications, and a poller that keeps the Monitor
// group read back to back the way the main window does.
#pragma once

#include "comm/Thmodcomm.h"

#include <functional>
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

// Every completed read re-posts the next one from its callback.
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
