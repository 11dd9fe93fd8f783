// What every tool window shares: it takes the main window's connection once
// when it is created, closes itself at once when the drive is not online at
// that moment, reports its close to the main window and is destroyed on
// close. A window that stays open when the connection ends talks to the
// drive through the main window's connection of the moment instead. A closed window's timers stop and completions of group reads it
// posted for itself no longer reach it.
#pragma once

#include "comm/MsgQueue.h"
#include "windowkit/ToolWindowHost.h"

#include <QWidget>
#include <memory>

class QCloseEvent;
class QShowEvent;

class TToolWindow : public QWidget {
    Q_OBJECT
public:
    ~TToolWindow() override;

    // True once the window has closed; a window may close while it is being
    // created, and then leaves no reference behind in the main window.
    bool IsClosed() const { return closed; }

    // Closes the window the way the user does, through its frame when it sits
    // in one; callable while the window is being created.
    void CloseWindow();

    // Runs after a parameter file upload while the window is open.
    virtual void RefreshAfterUpload() {}

    // A window that stays open while the link is lost carries on with the
    // connection made when the drive answered again.
    void FollowConnection(const std::shared_ptr<TThModComm>& thread) { comm = thread; }

protected:
    // Sets the window's object name. When the host is not online the window
    // closes here already; derived constructors test IsClosed() before they
    // talk to the drive.
    TToolWindow(IToolWindowHost& host, const QString& objectName, QWidget* parent = nullptr);

    IToolWindowHost& Host() const { return host; }
    // The connection taken at creation; empty when there was none.
    const std::shared_ptr<TThModComm>& Comm() const { return comm; }
    // The main window's connection at this moment, empty unless the drive is
    // online: what a window that outlives a connection writes through, since
    // the one it was created with may have ended and a new one begun.
    std::shared_ptr<TThModComm> OnlineComm() const;
    // Replaces the connection (the parameter monitor follows each new one).
    void SetConnection(const std::shared_ptr<TThModComm>& thread) { comm = thread; }

    // A completion for PostGroupRead that runs Method on this window only while
    // the window is open.
    template <auto Method, typename Window>
    GroupReadCallback Completion(Window* window) const
    {
        return GroupReadCallback::Bind<Method>(window, std::shared_ptr<const void>(completionToken));
    }

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    IToolWindowHost& host;
    std::shared_ptr<TThModComm> comm;
    std::shared_ptr<const char> completionToken;
    bool closed = false;
    bool named = false;
};
