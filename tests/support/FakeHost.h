// A stand-in for the main window, so a tool window can be created and driven
// against a simulated drive without TMainForm: it owns a real communication
// thread connected to the drive, polls the Monitor group back to back the way
// the main window does when asked, records ChildClosed, and remembers steps
// per unit in memory.
#pragma once

#include "comm/Thmodcomm.h"
#include "tests/support/CommThreadLife.h"
#include "tests/support/ConnectionDoubles.h"
#include "tests/support/WaitUntil.h"
#include "windowkit/ToolWindowHost.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class FakeHost final : public IToolWindowHost {
public:
    FakeHost()
    {
        owner.onChange = [this](bool connected) { state = connected ? Online : Offline; };
    }
    ~FakeHost() override { Disconnect(); }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Starts a communication thread and waits until it has found the drive.
    // On a loaded machine a scan can miss a simulated drive that is slow to
    // answer its signature read (the scan waits 80 ms per port); the drive is
    // then looked for again, up to `scans` times.
    bool Connect(int timeoutMs = 20000, int scans = 3)
    {
        for (int scan = 0; scan < scans; ++scan) {
            Disconnect();
            owner.notifications.clear();
            state = Connecting;
            comm = StartCommThread(owner);
            if (!WaitUntil([&] { return !owner.notifications.empty(); }, timeoutMs))
                return false;
            if (state == Online)
                return true;
        }
        return false;
    }

    // Reads the Monitor group back to back; `onPoll` runs with every decoded
    // read, as the main window refreshes its monitors.
    bool StartMonitorPoll(std::function<void(TThModComm&)> onPoll = {})
    {
        poller.onPoll = std::move(onPoll);
        poller.running = true;
        return comm && poller.Start(*comm);
    }
    int Polls() const { return poller.polls; }

    // Ends the connection the way the user's Connect does.
    void Disconnect()
    {
        poller.running = false;
        if (!comm)
            return;
        EndCommThread(comm);
        state = Offline;
    }

    // The window as the main window creates it: shown unless it closed itself.
    template <typename Window, typename... Args>
    QPointer<Window> Open(Args&&... args)
    {
        auto* window = new Window(*this, std::forward<Args>(args)...);
        if (!window->IsClosed())
            window->show();
        return window;
    }

    void SetState(ConnectionState s) { state = s; }
    ConnectionState State() const override { return state; }
    std::shared_ptr<TThModComm> CurrentComm() const override { return comm; }
    void ChildClosed(QWidget* window) override { closed.push_back(window); }
    QString StepsPerUnit(int window) override
    {
        const auto found = stepsPerUnit.find(window);
        return found != stepsPerUnit.end() ? QString::number(found->second) : QStringLiteral("1000");
    }
    bool SetStepsPerUnit(int window, double value) override
    {
        stepsPerUnit[window] = value;
        return true;
    }

    TThModComm& Comm() { return *comm; }
    std::vector<QWidget*> closed;  // windows that called ChildClosed, in order
    std::map<int, double> stepsPerUnit;
    RecordingOwner owner;

private:
    ConnectionState state = Offline;
    std::shared_ptr<TThModComm> comm;
    MonitorPoller poller;
};
