/*
 * Base of every tool window. At creation it takes the host's current connection and a fresh
 * completion token, and closes itself at once unless the host is online. Its single close stops
 * its timers, resets the token (which makes completions built by Completion unrunnable) and
 * reports to the host.
 */
#include "windowkit/ToolWindow.h"

#include "windowkit/AccessibleNames.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTimer>

TToolWindow::TToolWindow(IToolWindowHost& host, const QString& objectName, QWidget* parent)
    : QWidget(parent), host(host), comm(host.CurrentComm()), completionToken(std::make_shared<const char>(0))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    // Runs before derived constructors, which must then check IsClosed.
    if (host.State() != Online)
        CloseWindow();
}

TToolWindow::~TToolWindow() = default;

std::shared_ptr<TThModComm> TToolWindow::OnlineComm() const
{
    if (host.State() != Online)
        return nullptr;
    return host.CurrentComm();
}

void TToolWindow::CloseWindow()
{
    // Makes a second call a no-op, so the host is told of the close only once.
    if (closed)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TToolWindow::closeEvent(QCloseEvent* event)
{
    if (!closed) {
        closed = true;
        // Nothing of a closed window may run any more: no timer tick and no
        // completion of a read it posted for itself.
        completionToken.reset();
        for (QTimer* timer : findChildren<QTimer*>())
            timer->stop();
        host.ChildClosed(this);
    }
    event->accept();
}

void TToolWindow::showEvent(QShowEvent* event)
{
    // Done on first show, after derived constructors have built every label and input.
    if (!named) {
        named = true;
        NameInputsAfterLabels(this);
    }
    QWidget::showEvent(event);
}
