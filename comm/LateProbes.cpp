#include "comm/LateProbes.h"

#include "core/Ridaroviregisters.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds LookInterval{5};

}  // namespace

TLateProbes::~TLateProbes()
{
    CloseAll();
}

void TLateProbes::CloseAll()
{
    for (const Held& h : held)
        eMBMClose(h.handle);
    held.clear();
}

void TLateProbes::Hold(std::uint8_t port, MBMHandle handle)
{
    held.push_back({port, handle, std::chrono::steady_clock::now() + HoldMs});
}

MBMHandle TLateProbes::TakeAnswered(std::uint8_t& port, std::uint16_t* word)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = held.begin(); it != held.end();) {
        if (MBMBytesWaiting(it->handle)) {
            // The drive is there after all: it gets the serving time limits.
            MBMSetTimeouts(it->handle, MBMServeTimeouts);
            const bool drive =
                eMBMReadHoldingRegisters(it->handle, DriveSlaveAddress, RegSignature - 1, 1, word) == 0 &&
                *word == DriveSignatureWord;
            if (drive) {
                port = it->port;
                const MBMHandle found = it->handle;
                held.erase(it);
                return found;
            }
        } else if (now < it->until) {
            ++it;
            continue;
        }
        eMBMClose(it->handle);
        it = held.erase(it);
    }
    return nullptr;
}

MBMHandle TLateProbes::WaitForAnswer(std::uint8_t& port, std::uint16_t* word, const std::atomic<bool>& stop)
{
    for (;;) {
        if (MBMHandle found = TakeAnswered(port, word))
            return found;
        if (held.empty() || stop.load())
            return nullptr;
        std::this_thread::sleep_for(LookInterval);
    }
}
