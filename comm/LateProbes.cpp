/*
 * Keeps probe links open past the scan's wait and looks at them. TakeAnswered asks for the
 * signature again on a link with bytes waiting, and WaitForAnswer repeats that every LookInterval.
 * Links whose time is up, or that answer something other than the signature, are erased.
 */
#include "comm/LateProbes.h"

#include "core/Ridaroviregisters.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds LookInterval{5};

}  // namespace

void TLateProbes::CloseAll()
{
    held.clear();
}

void TLateProbes::Hold(std::uint8_t port, OwnedLink link)
{
    held.push_back({port, std::move(link), std::chrono::steady_clock::now() + HoldMs});
}

OwnedLink TLateProbes::TakeAnswered(std::uint8_t& port, std::uint16_t* word)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = held.begin(); it != held.end();) {
        // A port with bytes waiting is asked even after its `until` has passed; a failed read or
        // another word falls through to the erase.
        if (MBMBytesWaiting(it->link.get())) {
            // The drive is there after all: it gets the serving time limits.
            MBMSetTimeouts(it->link.get(), MBMServeTimeouts);
            const bool drive =
                eMBMReadHoldingRegisters(it->link.get(), DriveSlaveAddress, RegSignature - 1, 1, word) == 0 &&
                *word == DriveSignatureWord;
            if (drive) {
                port = it->port;
                OwnedLink found = std::move(it->link);
                held.erase(it);
                return found;
            }
        } else if (now < it->until) {
            ++it;
            continue;
        }
        // erase returns the next element, so the loop goes on without skipping one.
        it = held.erase(it);
    }
    return nullptr;
}

OwnedLink TLateProbes::WaitForAnswer(std::uint8_t& port, std::uint16_t* word, const std::atomic<bool>& stop)
{
    for (;;) {
        if (OwnedLink found = TakeAnswered(port, word))
            return found;
        // With no port held, no later look could find one.
        if (held.empty() || stop.load())
            return nullptr;
        std::this_thread::sleep_for(LookInterval);
    }
}
