#include "comm/BatchSlices.h"

TBatchSlices::TBatchSlices(TThModComm& comm, std::chrono::milliseconds slice) : comm(comm), slice(slice) {}

void TBatchSlices::BeforeTransfer()
{
    const auto now = std::chrono::steady_clock::now();
    if (!batch) {
        batch.emplace(comm);
        opened = now;
    } else if (now - opened >= slice) {
        // The Monitor read waiting now goes before this transfer, however
        // late its thread wakes up; then the next slice begins.
        batch->LetWaitingReadThrough();
        opened = now;
    }
}
