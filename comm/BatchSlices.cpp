#include "comm/BatchSlices.h"

TBatchSlices::TBatchSlices(TThModComm& comm, TLinkGate::Pace pace, std::chrono::milliseconds slice)
    : comm(comm), pace(pace), slice(slice)
{}

void TBatchSlices::BeforeTransfer()
{
    const auto now = std::chrono::steady_clock::now();
    if (!batch) {
        batch.emplace(comm, pace);
        opened = now;
    } else if (now - opened >= slice) {
        // This transfer goes first; the Monitor read waiting then follows it
        // (in the gap a drag leaves between moves), however late its thread
        // wakes up, before the next transfer; then the next slice begins.
        batch->LetWaitingReadInAfterNextTransfer();
        opened = now;
    }
}

void TBatchSlices::UserPauses()
{
    if (batch)
        batch->UserPauses();
}
