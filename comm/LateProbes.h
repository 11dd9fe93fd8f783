// Ports whose signature read went unanswered during the port scan, held open
// for a while: on a busy machine a drive may answer after the scan's wait,
// and closing the port would lose that answer and the drive with it. A held
// port on which bytes arrive is asked for the signature again; the master
// first brings the link in step (the late answer is dropped, never taken for
// the new request's answer). Silent ports cost nothing while the scan goes
// on; a scan that finds nothing waits at most HoldMs after its last probe.
#pragma once

#include "comm/OwnedLink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

class TLateProbes {
public:
    static constexpr std::chrono::milliseconds HoldMs{200};  // after the probe's own wait

    TLateProbes() = default;
    TLateProbes(const TLateProbes&) = delete;
    TLateProbes& operator=(const TLateProbes&) = delete;

    void Hold(std::uint8_t port, OwnedLink link);
    void CloseAll();

    // The lowest held port that has answered since and now answers the
    // signature, taken out of the set; empty when none. Ports that answer
    // something else, and ports whose time is up, are closed. `word` receives
    // the signature read.
    OwnedLink TakeAnswered(std::uint8_t& port, std::uint16_t* word);
    // Waits until a held port has answered or every port's time is up (or
    // `stop` is set).
    OwnedLink WaitForAnswer(std::uint8_t& port, std::uint16_t* word, const std::atomic<bool>& stop);

private:
    struct Held {
        std::uint8_t port;
        OwnedLink link;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<Held> held;  // in port order; closed as they leave it
};
