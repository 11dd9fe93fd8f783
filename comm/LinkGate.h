// The access mutex of the link, with turns. A synchronous transfer (a
// window's or the upload worker's read or write) that waits for the link goes
// before a queued read waiting at the same time, and while a transfer batch is
// open queued reads stay off the link altogether, so the gaps between a
// caller's transfers are not filled with Monitor reads. A batch of
// user-paced transfers (a slider drag) keeps them off only until the user
// pauses: the pause is filled with queued reads, and a transfer waits for
// the one read already holding the link at most. A queued read gives way for
// at most MaxGiveWay; then it has the next turn.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class TLinkGate {
public:
    using Clock = std::chrono::steady_clock;
    enum class Caller { Transfer, QueuedRead };
    // How the transfers of a batch follow one another: back to back with no
    // user in between (an upload), or at a user's pace (a slider drag).
    enum class Pace { BackToBack, User };
    static constexpr std::chrono::milliseconds MaxGiveWay{2000};

    // Waits at most `wait` for the link. A queued read's wait does not count
    // the time it gives way, so a stuck holder fails it after `wait` as ever.
    bool Acquire(Caller caller, std::chrono::milliseconds wait);
    void Acquire();  // no time limit
    void Release();

    void BeginBatch(Pace pace = Pace::BackToBack);
    void EndBatch(Pace pace = Pace::BackToBack);
    // The user of a user-paced batch pauses: queued reads may use the link
    // whenever no transfer waits, until the next transfer takes it.
    void UserPauses();
    // When the link is next released, a queued read waiting then takes it
    // before any transfer does, batch or not; nothing happens when none waits.
    void GiveWaitingReadTheTurnAfterRelease();
    // From now on queued reads give way to nobody: the thread is ending, and
    // a batch must not hold up its last read.
    void EndGivingWay();

    // Callers now waiting for the link.
    int Waiting(Caller caller) const;
    // A batch of back-to-back transfers (an upload) is open.
    bool BackToBackBatchOpen() const;
    // A batch of user-paced transfers (a slider drag) is open.
    bool UserPacedBatchOpen() const;

private:
    bool AcquireAsTransfer(std::chrono::milliseconds wait);
    bool AcquireAsQueuedRead(std::chrono::milliseconds wait);
    bool WaitAsQueuedRead(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int transfersWaiting = 0;
    int readsWaiting = 0;
    int batches = 0;  // back to back
    int userPacedBatches = 0;
    bool userPausing = false;
    bool readsTurn = false;  // a waiting queued read has given way long enough
    bool turnAfterRelease = false;  // asked for by GiveWaitingReadTheTurnAfterRelease
    bool readTurnGiven = false;     // at that release, until a read takes the link
    bool givingWayEnded = false;
};
