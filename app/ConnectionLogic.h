// The main window's decisions about the connection, kept apart from the
// widgets: what a connection notification leads to, what the status bar shows
// and which monitor slot a new parameter monitor takes.
#pragma once

#include "comm/PortScan.h"
#include "windowkit/ConnectionState.h"

#include <QString>
#include <array>
#include <vector>

// The outcome of OnConnectionChanged in a given state.
struct ConnectionChange {
    ConnectionState next = Offline;
    bool startPolling = false;      // post the first read of the Monitor group
    bool dropConnection = false;    // the thread has ended or is ending: forget it
    bool closeToolWindows = false;  // alarms, jog, motor, PID, IO signals, advanced
    bool watchForDrive = false;     // the link was lost: wait for the drive to answer again
    QString errorText;              // shown with caption "Error!" when not empty
};

// `unopenable`: after a scan that found no drive, the ports it could not open.
ConnectionChange DecideConnectionChange(ConnectionState current, bool connected,
                                        const std::vector<UnopenablePort>& unopenable = {});

// The error box text of a scan that found no drive, with a last line for
// each port that exists but could not be opened.
QString ConnectionFailedText(const std::vector<UnopenablePort>& unopenable = {});
inline const QString ConnectionLostText = QStringLiteral("Connection Lost.");

// The status bar's note once the drive is back: the time since the loss and,
// when there were any, the changes only in the drive's RAM at the loss.
QString ReconnectedText(double secondsAway, int ramOnlyChangesAtLoss);

struct ConnectionIndicator {
    bool connectedPicture;
    bool errorPicture;
    const char* text;
};

// What the status bar shows on a connection monitor tick; `blink` flips at
// every tick so the connected picture flashes while connecting or closing.
// `watching`: offline, waiting for a lost drive to answer again. The text is UTF-8.
ConnectionIndicator IndicatorFor(ConnectionState state, bool blink, bool watching = false);

// Drive-related actions work only while the drive answers.
constexpr bool DriveActionsEnabled(ConnectionState state)
{
    return state == Online;
}

constexpr int MonitorSlotCount = 3;

// The lowest free slot, or -1 when all are taken.
int LowestFreeMonitorSlot(const std::array<bool, MonitorSlotCount>& occupied);
