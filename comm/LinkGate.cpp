/*
 * Every waiter sleeps on the one condition variable `changed`, and each change of state notifies
 * all, so each waiter checks its own rule again. A queued read gives way while a transfer waits, a
 * back-to-back batch is open, or a user-paced batch is not pausing, for up to MaxGiveWay. After
 * that it sets readsTurn, which holds new transfers back until it takes the link or gives up.
 */
#include "comm/LinkGate.h"

bool TLinkGate::Acquire(Caller caller, std::chrono::milliseconds wait)
{
    return caller == Caller::Transfer ? AcquireAsTransfer(wait) : AcquireAsQueuedRead(wait);
}

void TLinkGate::Acquire()
{
    std::unique_lock lock(mutex);
    ++transfersWaiting;
    // This untimed wait ignores readsTurn and readTurnGiven and takes the link as soon as it is
    // free.
    changed.wait(lock, [this] { return !held; });
    --transfersWaiting;
    held = true;
    changed.notify_all();
}

bool TLinkGate::AcquireAsTransfer(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex);
    const Clock::time_point deadline = Clock::now() + wait;
    ++transfersWaiting;
    changed.notify_all();  // a queued read waiting for the link gives way from now on
    const bool free = changed.wait_until(lock, deadline, [this] { return !held && !readsTurn && !readTurnGiven; });
    --transfersWaiting;
    if (free) {
        held = true;
        // Taking the link ends the user's pause, so queued reads give way again until the next
        // UserPauses.
        userPausing = false;
    }
    // Notified even on a timeout: the lower transfersWaiting may end a queued read's giving way.
    changed.notify_all();
    return free;
}

bool TLinkGate::AcquireAsQueuedRead(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex);
    ++readsWaiting;
    const bool got = WaitAsQueuedRead(lock, wait);
    --readsWaiting;
    return got;
}

bool TLinkGate::WaitAsQueuedRead(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point giveWayEnd = start + MaxGiveWay;
    // Only time spent giving way pushes the deadline on: with wait 1000 ms and 2000 ms given way,
    // the read fails at about 3000 ms.
    Clock::duration givenWay{0};  // the access wait is pushed on by this
    Clock::time_point lastLook = start;
    bool gaveWay = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (gaveWay)
            givenWay += now - lastLook;
        lastLook = now;
        const bool userBusy = userPacedBatches > 0 && !userPausing;
        const bool othersFirst =
            !givingWayEnded && !readTurnGiven && (transfersWaiting > 0 || batches > 0 || userBusy);
        gaveWay = othersFirst && now < giveWayEnd;
        // Once the give-way time is over and others would still go first, readsTurn keeps new
        // transfers off until this read takes the link.
        readsTurn = othersFirst && !gaveWay;
        if (!gaveWay && !held) {
            held = true;
            readsTurn = false;
            readTurnGiven = false;
            return true;
        }
        const Clock::time_point accessDeadline = start + wait + givenWay;
        // Clearing the turn flags on failure lets waiting transfers in; the notify wakes them.
        if (!gaveWay && now >= accessDeadline) {
            readsTurn = false;
            readTurnGiven = false;
            changed.notify_all();
            return false;
        }
        changed.wait_until(lock, gaveWay ? giveWayEnd : accessDeadline);
    }
}

void TLinkGate::EndGivingWay()
{
    {
        std::lock_guard lock(mutex);
        givingWayEnded = true;
    }
    changed.notify_all();
}

int TLinkGate::Waiting(Caller caller) const
{
    std::lock_guard lock(mutex);
    return caller == Caller::Transfer ? transfersWaiting : readsWaiting;
}

bool TLinkGate::BackToBackBatchOpen() const
{
    std::lock_guard lock(mutex);
    return batches > 0;
}

bool TLinkGate::UserPacedBatchOpen() const
{
    std::lock_guard lock(mutex);
    return userPacedBatches > 0;
}

void TLinkGate::Release()
{
    {
        std::lock_guard lock(mutex);
        held = false;
        if (turnAfterRelease) {
            // The turn goes to a read only if one waits at this release; the request is used up
            // either way.
            readTurnGiven = readsWaiting > 0;
            turnAfterRelease = false;
        }
    }
    changed.notify_all();
}

void TLinkGate::BeginBatch(Pace pace)
{
    std::lock_guard lock(mutex);
    if (pace == Pace::BackToBack)
        ++batches;
    else
        ++userPacedBatches;
}

void TLinkGate::UserPauses()
{
    {
        std::lock_guard lock(mutex);
        userPausing = true;
    }
    changed.notify_all();
}

void TLinkGate::GiveWaitingReadTheTurnAfterRelease()
{
    std::lock_guard lock(mutex);
    turnAfterRelease = true;
}

void TLinkGate::EndBatch(Pace pace)
{
    {
        std::lock_guard lock(mutex);
        if (pace == Pace::BackToBack)
            --batches;
        else
            --userPacedBatches;
    }
    changed.notify_all();
}
