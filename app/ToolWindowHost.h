// What a tool window needs from the main window: whether the drive is online,
// the current connection, the settings document, and where to report its close.
#pragma once

#include "ConnectionState.h"

#include <memory>

class QWidget;
class TAppSettings;
class TThModComm;

class IToolWindowHost {
public:
    virtual ~IToolWindowHost() = default;
    virtual ConnectionState State() const = 0;
    // The thread of the current connection or connection attempt; empty while offline.
    virtual std::shared_ptr<TThModComm> CurrentComm() const = 0;
    virtual TAppSettings& Settings() = 0;
    // Every tool window calls this from its close handler.
    virtual void ChildClosed(QWidget* window) = 0;
};
