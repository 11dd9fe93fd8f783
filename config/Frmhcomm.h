// The communication settings window: the drive's CAN node address, written
// as soon as the user picks one. It stays open when the connection ends and
// writes through whichever connection is online when the user picks; the
// list never shows an address the drive did not take.
#pragma once

#include "windowkit/ToolWindow.h"

class QComboBox;

class TfrmComm : public TToolWindow {
    Q_OBJECT
public:
    static constexpr int NodeAddressCount = 6;  // "0x00" to "0x05"

    explicit TfrmComm(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmComm() override;

private:
    void CreateControls();
    // Selects the drive's node address; a read that failed selects nothing.
    void FormCreate();
    void cbCANAddressChange(int index);

    QComboBox* cbCANAddress = nullptr;
    // The address last read from or written to the drive; -1: none known.
    int driveAddress = -1;
};
