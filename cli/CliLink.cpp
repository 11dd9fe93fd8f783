/*
 * Connects the command line to the drive by starting one TThModComm thread over a range of ports,
 * then serving Qt events until the thread reports the outcome through OnConnectionChanged.
 * `connected` is empty until that first report and true or false afterwards, which both Connect
 * and Lost read. Once connected, StartMonitorPoll chains group reads: each finished read comes
 * back to Polled, which hands the values to the caller's watcher and posts the next read while
 * polling stays on. Disconnect ends the poll before stopping the thread; the destructor calls it
 * as well.
 */
#include "cli/CliLink.h"

#include "comm/SerialPorts.h"

#include <QCoreApplication>

LinkOutcome TCliLink::Connect(const QString& port)
{
    // Without `port` the whole range is scanned and askedPort stays 0.
    int first = TThModComm::FirstPort;
    int last = TThModComm::LastPort;
    if (!port.isEmpty()) {
        bool isNumber = false;
        const int number = port.toInt(&isNumber);
        if (isNumber) {
            // A number outside the range, such as 0, fails here before any thread is started.
            if (number < TThModComm::FirstPort || number > TThModComm::LastPort)
                return LinkOutcome::BadPort;
            first = last = number;
        } else {
            // A path becomes the only entry of the port list: port 1.
            qputenv(SerialPortsVariable, port.toLocal8Bit());
            first = last = 1;
        }
        // Kept so PortText can name the port asked for when no drive answers there.
        askedPort = first;
    }
    comm = std::make_shared<TThModComm>(this, TThModComm::DefaultBaudRate);
    comm->SetScanPorts(first, last);
    comm->start();
    // WaitForMoreEvents blocks until an event arrives instead of spinning. The loop ends only once
    // the thread's first report has set `connected`.
    while (!connected.has_value())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (*connected)
        return LinkOutcome::Connected;
    // Tells "no drive" apart from "a port was held by another program".
    return comm->ScanMetBusyPort() ? LinkOutcome::PortBusy : LinkOutcome::NoDrive;
}

void TCliLink::Disconnect()
{
    // Returns at once when there is no thread, as after an earlier Disconnect; main calls it and
    // the destructor then calls it again.
    if (!comm)
        return;
    StopMonitorPoll();
    comm->RequestScanStop();
    comm->PostStop();
    comm->WaitForEnd();
    comm.reset();
}

QString TCliLink::PortText() const
{
    // The found port only counts while connected. Otherwise askedPort is used, where 0 means a
    // scan was asked for.
    const int port = comm && connected.value_or(false) ? comm->PortNumber() : askedPort;
    if (port == 0)
        return QStringLiteral("ports %1 to %2").arg(TThModComm::FirstPort).arg(TThModComm::LastPort);
    return QStringLiteral("port %1 (%2)").arg(port).arg(QString::fromStdString(SerialPortDevice(port)));
}

void TCliLink::StartMonitorPoll(std::function<void(const TThModComm&)> eachPoll, std::function<void()> linkLost)
{
    polling = true;
    pollWatcher = std::move(eachPoll);
    lossWatcher = std::move(linkLost);
    // Only the first read is posted here; Polled posts each read after it.
    comm->PostGroupRead(GroupMonitor, GroupReadCallback::Bind<&TCliLink::Polled>(this));
}

void TCliLink::StopMonitorPoll()
{
    // A read still on the wire comes back to nobody.
    polling = false;
    pollWatcher = nullptr;
    lossWatcher = nullptr;
}

void TCliLink::OnConnectionChanged(bool isConnected)
{
    // The first report ends Connect's wait.
    connected = isConnected;
    if (!isConnected && lossWatcher)
        lossWatcher();
}

void TCliLink::Polled(TThModComm& thread)
{
    if (!polling)
        return;
    if (pollWatcher)
        pollWatcher(thread);
    // pollWatcher may have stopped the poll itself, so `polling` is checked again before the next
    // read is posted.
    if (polling)
        thread.PostGroupRead(GroupMonitor, GroupReadCallback::Bind<&TCliLink::Polled>(this));
}
