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
    MBMHandle probe = nullptr;
    std::uint8_t foundPort = 0;
    bool promptAnswer = false;
    std::uint16_t word = 0;
    TLateProbes late;
    for (int port = first; port <= last && !stop.load() && probe == nullptr; ++port) {
        if (current != nullptr)
            current->store(static_cast<std::uint8_t>(port));
        const int opened =
            eMBMSerialInit(&probe, MBM_MODE_RTU, static_cast<std::uint8_t>(port), baudRate, MBM_PARITY_EVEN);
        if (opened != 0) {
            probe = nullptr;
            NoteUnopenable(result, port, opened);
            continue;
        }
        const bool answered = eMBMReadHoldingRegisters(probe, DriveSlaveAddress, RegSignature - 1, 1, &word) == 0;
        QThread::msleep(ScanSettleMs);
        if (answered && word == DriveSignatureWord) {
            foundPort = static_cast<std::uint8_t>(port);
            promptAnswer = true;
        } else {
            if (answered)
                eMBMClose(probe);
            else
                late.Hold(static_cast<std::uint8_t>(port), probe);
            probe = late.TakeAnswered(foundPort, &word);
        }
    }
    std::uint8_t latePort = 0;
    if (promptAnswer) {
        // A lower port whose late answer is in by now goes first.
        if (MBMHandle earlier = late.TakeAnswered(latePort, &word)) {
            eMBMClose(probe);
            probe = earlier;
            foundPort = latePort;
        }
    } else if (probe == nullptr && !stop.load()) {
        probe = late.WaitForAnswer(foundPort, &word, stop);
    }
    late.CloseAll();  // every port but the drive's is free before anyone hears of it
    if (probe != nullptr) {
        eMBMResetStatistics(probe);
        MBMSetTimeouts(probe, MBMServeTimeouts);
        result.link.reset(probe);
        result.port = foundPort;
    }
    return result;
}
