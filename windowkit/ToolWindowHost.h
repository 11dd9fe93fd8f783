// What a tool window needs from the main window: whether the drive is online,
// the current connection, its own remembered settings, and where to report
// its close.
#pragma once

#include "windowkit/ConnectionState.h"

#include <QString>
#include <memory>

class QWidget;
class TThModComm;

class IToolWindowHost {
public:
    virtual ~IToolWindowHost() = default;
    virtual ConnectionState State() const = 0;
    // The thread of the current connection or connection attempt; empty while offline.
    virtual std::shared_ptr<TThModComm> CurrentComm() const = 0;
    // Every tool window calls this from its close handler.
    virtual void ChildClosed(QWidget* window) = 0;

    // The steps-per-unit text remembered for parameter monitor `window` (0 to 2).
    // An entry that is missing or unreadable resets the remembered settings
    // of every monitor to their defaults first.
    virtual QString StepsPerUnit(int window) = 0;
    // Remembers a new value for monitor `window`; false when its entry is
    // missing or unreadable (nothing is remembered then).
    virtual bool SetStepsPerUnit(int window, double value) = 0;
};
