/*
 * Fills a RecordingMetadata for live values from the application's version, the connection's port
 * and the current local time, and leaves the firmware version empty.
 */
#include "params/LiveValuesMetadata.h"

#include "comm/SerialPorts.h"
#include "comm/Thmodcomm.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

QString PortText(const TThModComm& comm)
{
    const int port = comm.PortNumber();
    const QString device = QString::fromStdString(SerialPortDevice(port));
    // Gives the port number with its device name in brackets, or the number alone when there is no
    // device name.
    return device.isEmpty() ? QString::number(port) : QStringLiteral("%1 (%2)").arg(port).arg(device);
}

}  // namespace

RecordingMetadata LiveValuesMetadata(const TThModComm* comm, int intervalMs)
{
    RecordingMetadata metadata;
    metadata.toolVersion = QCoreApplication::applicationVersion();
    if (comm != nullptr)
        metadata.port = PortText(*comm);
    metadata.startTime = QDateTime::currentDateTime();
    metadata.intervalMs = intervalMs;
    return metadata;
}
