// Keeps the Monitor poll off the link while a control sends write after write
// (a slider dragged or stepped with keys held down): the first write opens a
// run of transfer batches, and the run ends once no write has come for
// IdleMs, so the poll resumes as soon as the user lets go. A gain is tuned
// while the live values are watched, so a long drag lets one Monitor read in
// after every slice (TBatchSlices).
#pragma once

#include "comm/BatchSlices.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class TWriteBurst : public QObject {
public:
    // Longer than the pause between two position changes of a dragged slider.
    static constexpr int IdleMs = 60;

    explicit TWriteBurst(QObject* parent = nullptr);
    ~TWriteBurst() override;

    // Call before each write of the burst.
    void Touch(const std::shared_ptr<TThModComm>& comm);
    void End();
    bool Open() const { return slices.has_value(); }

private:
    QTimer idle;
    std::shared_ptr<TThModComm> comm;  // the batches' thread object lives as long as they do
    std::optional<TBatchSlices> slices;
};
