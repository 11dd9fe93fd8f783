// Starting and ending a communication thread in tests, the way the main
// window does.
#pragma once

#include "comm/Thmodcomm.h"

#include <memory>

// A new thread that scans the ports and tells `owner` about the connection.
inline std::shared_ptr<TThModComm> StartCommThread(IConnectionOwner& owner)
{
    auto comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    comm->start();
    return comm;
}

// Ends the thread the way the user's Connect does: a scan stops at the next
// port, a stop goes behind the queued reads, and the end is waited for while
// the thread's hand-offs are served. `comm` is empty from the start, so
// nothing reaches the ending thread through it.
inline void EndCommThread(std::shared_ptr<TThModComm>& comm)
{
    const std::shared_ptr<TThModComm> thread = std::move(comm);
    if (!thread)
        return;
    thread->RequestScanStop();
    thread->PostStop();
    thread->WaitForEnd();
}
