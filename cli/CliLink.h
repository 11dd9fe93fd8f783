// The command line's connection to the drive: one communication thread, as
// the main window holds it, found by the same port scan, limited to one port
// when the caller names it.
#pragma once

#include "comm/Thmodcomm.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

enum class LinkOutcome {
    Connected,
    NoDrive,   // nothing answered on the port or ports scanned
    PortBusy,  // nothing answered, and a port was held by another program
    BadPort,   // the port given is neither a number from 1 to 40 nor a path
};

class TCliLink : public IConnectionOwner {
public:
    ~TCliLink() override { Disconnect(); }

    // `port`: empty to scan ports 1 to 40 as the GUI does, a port number, or
    // a device path. Waits for the scan, serving the thread's hand-offs.
    LinkOutcome Connect(const QString& port);
    void Disconnect();

    TThModComm& Comm() { return *comm; }
    const std::shared_ptr<TThModComm>& SharedComm() const { return comm; }
    bool Lost() const { return connected.has_value() && !*connected; }
    // "port N (PATH)" of the drive found, or of the port asked for.
    QString PortText() const;

    // Keeps the Monitor group polled back to back, as the main window does,
    // for a recording. `eachPoll` sees every poll's values, `linkLost` hears
    // when the link goes down; both on this thread, until the poll stops.
    void StartMonitorPoll(std::function<void(const TThModComm&)> eachPoll, std::function<void()> linkLost);
    void StopMonitorPoll();

private:
    void OnConnectionChanged(bool isConnected) override;
    void Polled(TThModComm& thread);

    std::shared_ptr<TThModComm> comm;
    std::optional<bool> connected;
    int askedPort = 0;
    bool polling = false;
    std::function<void(const TThModComm&)> pollWatcher;
    std::function<void()> lossWatcher;
};
