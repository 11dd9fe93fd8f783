// Keeps the Monitor poll off the link while a control sends write after write
// (a slider dragged or stepped with keys held down): the first write opens a
// transfer batch, and the batch closes once no write has come for IdleMs, so
// the poll resumes as soon as the user lets go. A gain is tuned while the
// live values are watched, so a long drag lets one Monitor read in after
// every MaxOpenMs, well before the communication thread's own limit.
#pragma once

#include "comm/Thmodcomm.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class TWriteBurst : public QObject {
public:
    // Longer than the pause between two position changes of a dragged slider.
    static constexpr int IdleMs = 60;
    static constexpr int MaxOpenMs = 250;

    explicit TWriteBurst(QObject* parent = nullptr);
    ~TWriteBurst() override;

    // Call before each write of the burst.
    void Touch(const std::shared_ptr<TThModComm>& comm);
    void End();
    bool Open() const { return batch.has_value(); }

private:
    QTimer idle;
    QElapsedTimer opened;
    std::shared_ptr<TThModComm> comm;  // the batch's thread object lives as long as the batch
    std::optional<TThModComm::TransferBatch> batch;
};
