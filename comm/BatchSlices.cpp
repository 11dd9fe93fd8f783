#include "comm/BatchSlices.h"

TBatchSlices::TBatchSlices(TThModComm& comm, std::chrono::milliseconds slice) : comm(comm), slice(slice) {}

void TBatchSlices::BeforeTransfer()
{
    const auto now = std::chrono::steady_clock::now();
    if (batch && now - opened >= slice) {
        // This transfer goes alone; a waiting Monitor read gets in after it,
        // and the next transfer opens the next slice.
        batch.reset();
        return;
    }
    if (!batch) {
        batch.emplace(comm);
        opened = now;
    }
}
