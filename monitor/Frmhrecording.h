// The recording window: starts and stops recording the drive's live values
// to a CSV file and shows how far it got. The recording itself belongs to the
// main window, which feeds it every Monitor poll; it goes on while this window
// is closed and across a lost link.
#pragma once

#include "windowkit/ToolWindow.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TLiveRecording;
class TThModComm;
struct RecordingMetadata;

class TfrmRecording : public TToolWindow {
    Q_OBJECT
public:
    static constexpr int DisplayIntervalMs = 250;

    TfrmRecording(IToolWindowHost& host, std::shared_ptr<TLiveRecording> recording, QWidget* parent = nullptr);
    ~TfrmRecording() override;

private:
    void CreateControls();
    void btnStartClick();
    void btnStopClick();
    void tmrDisplayTimer();

    std::shared_ptr<TLiveRecording> recording;

    QLabel* lbFile = nullptr;
    QComboBox* cbInterval = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QLabel* lbElapsed = nullptr;
    QLabel* lbRows = nullptr;
    QLabel* lbFileSize = nullptr;
    QTimer* tmrDisplay = nullptr;
};

// Shows the message of a write error that stopped `recording`, once, however
// many places ask.
void ReportRecordingError(TLiveRecording& recording);

// What a file of live values says about where they come from: the tool's
// version, the drive's port (none without a connection), now as the start,
// and the interval. The firmware is left to the recording's first poll.
RecordingMetadata LiveValuesMetadata(const TThModComm* comm, int intervalMs);
