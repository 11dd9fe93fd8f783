// A transfer batch held across a long run of synchronous transfers (an
// upload, a slider drag) that lets the waiting Monitor read through after
// every slice: the live values (the drive status the upload checks, the
// values watched while a gain is tuned) stay fresh to a slice, while the
// transfers in between still run back to back. A user-paced run's pauses
// are filled with Monitor reads besides (TLinkGate::Pace::User).
#pragma once

#include "comm/Thmodcomm.h"

#include <chrono>
#include <optional>

class TBatchSlices {
public:
    static constexpr std::chrono::milliseconds DefaultSlice{250};

    explicit TBatchSlices(TThModComm& comm, TLinkGate::Pace pace = TLinkGate::Pace::BackToBack,
                          std::chrono::milliseconds slice = DefaultSlice);

    void BeforeTransfer();  // call before each transfer of the run
    void UserPauses();      // a user-paced run: until the next transfer

private:
    TThModComm& comm;
    const TLinkGate::Pace pace;
    const std::chrono::milliseconds slice;
    std::optional<TThModComm::TransferBatch> batch;
    std::chrono::steady_clock::time_point opened;
};
