// The main window's decisions about the connection, kept apart from the
// widgets: what a connection notification leads to, what the status bar shows
// and which monitor slot a new parameter monitor takes.
#pragma once

#include "windowkit/ConnectionState.h"

#include <QString>
#include <array>

// The outcome of OnConnectionChanged in a given state.
struct ConnectionChange {
    ConnectionState next = Offline;
    bool startPolling = false;      // post the first read of the Monitor group
    bool dropConnection = false;    // the thread has ended or is ending: forget it
    bool closeToolWindows = false;  // alarms, jog, motor, PID, IO signals, advanced
    QString errorText;              // shown with caption "Error!" when not empty
};

ConnectionChange DecideConnectionChange(ConnectionState current, bool connected);

// The error box text of a scan that found no drive.
QString ConnectionFailedText();

struct ConnectionIndicator {
    bool connectedPicture;
    bool errorPicture;
    const char* text;
};

// What the status bar shows on a connection monitor tick; `blink` flips at
// every tick so the connected picture flashes while connecting or closing.
ConnectionIndicator IndicatorFor(ConnectionState state, bool blink);

// Drive-related actions work only while the drive answers.
constexpr bool DriveActionsEnabled(ConnectionState state)
{
    return state == Online;
}

constexpr int MonitorSlotCount = 3;

// The lowest free slot, or -1 when all are taken.
int LowestFreeMonitorSlot(const std::array<bool, MonitorSlotCount>& occupied);
