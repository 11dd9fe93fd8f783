// Keeps the Monitor poll out of the way while a control sends write after
// write (a slider dragged or stepped with keys held down): the first write
// opens a run of user-paced transfer batches, and the run ends once no write
// has come for IdleMs. A gain is tuned while the live values are watched, so
// whenever the GUI thread goes to wait for the user's next move the poll
// fills the pause, and a write waits for the one Monitor read on the wire at
// most. Writes that follow one another with no wait between (only pending
// events served) run back to back, with one Monitor read let in after every
// slice (TBatchSlices).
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
    void UserPauses();

    QTimer idle;
    QMetaObject::Connection pauses;  // the GUI thread's event loop going to wait
    std::shared_ptr<TThModComm> comm;  // the batches' thread object lives as long as they do
    std::optional<TBatchSlices> slices;
};
