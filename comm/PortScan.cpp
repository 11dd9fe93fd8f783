/*
 * Searches serial ports for the drive by opening each one, reading the signature register once and
 * comparing the word with the drive's signature. A port that stays silent is handed to TLateProbes
 * and kept open, and each round asks it for a held port that has answered since. After the loop, a
 * prompt find gives way to a lower port whose late answer is already in; with nothing found, it
 * waits once more on the held ports. Every other port is closed before the found link gets fresh
 * statistics and the serving time limits.
 */
#include "comm/PortScan.h"

#include "comm/LateProbes.h"
#include "comm/SerialPorts.h"
#include "core/Ridaroviregisters.h"

#include <QThread>

namespace {

void NoteUnopenable(PortScanResult& result, int port, int openResult)
{
    if (openResult != MBM_PORT_DENIED && openResult != MBM_PORT_IN_USE)
        return;  // a port that is not there is no news
    result.unopenable.push_back(
        {SerialPortDevice(port), openResult == MBM_PORT_DENIED ? PortProblem::Denied : PortProblem::InUse});
}

}  // namespace

PortScanResult ScanForDrive(int first, int last, std::int32_t baudRate, const std::atomic<bool>& stop,
                            std::atomic<std::uint8_t>* current)
{
    PortScanResult result;
    OwnedLink probe;
    std::uint8_t foundPort = 0;
    bool promptAnswer = false;
    std::uint16_t word = 0;
    TLateProbes late;
    // The loop ends as soon as probe holds a link, whether from this port or from a held port
    // whose late answer came in.
    for (int port = first; port <= last && !stop.load() && !probe; ++port) {
        if (current != nullptr)
            current->store(static_cast<std::uint8_t>(port));
        int opened = 0;
        probe = OwnedLink::OpenSerial(static_cast<std::uint8_t>(port), baudRate, &opened);
        if (!probe) {
            NoteUnopenable(result, port, opened);
            continue;
        }
        const bool answered =
            eMBMReadHoldingRegisters(probe.get(), DriveSlaveAddress, RegSignature - 1, 1, &word) == 0;
        QThread::msleep(ScanSettleMs);
        if (answered && word == DriveSignatureWord) {
            foundPort = static_cast<std::uint8_t>(port);
            promptAnswer = true;
        } else {
            if (!answered)
                late.Hold(static_cast<std::uint8_t>(port), std::move(probe));
            probe = late.TakeAnswered(foundPort, &word);  // a port that answered something else closes here
        }
    }
    std::uint8_t latePort = 0;
    if (promptAnswer) {
        // A lower port whose late answer is in by now goes first.
        if (OwnedLink earlier = late.TakeAnswered(latePort, &word)) {
            probe = std::move(earlier);
            foundPort = latePort;
        }
    } else if (!probe && !stop.load()) {
        probe = late.WaitForAnswer(foundPort, &word, stop);
    }
    late.CloseAll();  // every port but the drive's is free before anyone hears of it
    if (probe) {
        // Statistics restart at zero, so the scan's signature read on this link is not counted in
        // the serving link's figures.
        eMBMResetStatistics(probe.get());
        MBMSetTimeouts(probe.get(), MBMServeTimeouts);
        result.link = std::move(probe);
        result.port = foundPort;
    }
    return result;
}
