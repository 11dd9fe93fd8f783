// Hand-offs from a worker thread to the GUI thread: a step the worker runs on
// the GUI thread and waits for, and the GUI thread's wait for a worker's end
// that keeps serving such steps meanwhile.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

// Runs a step on the GUI thread and waits until it has run there. From the GUI
// thread itself the step runs at once. The GUI thread must keep its event loop
// going (or wait in WaitServingHandOffs) while a worker waits here.
template <typename Step>
void RunOnGuiThread(Step&& step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<Step>(step), Qt::BlockingQueuedConnection);
}

// Waits until `thread` has ended. On the GUI thread it keeps serving the
// thread's hand-offs (posted calls), but no user input, so a worker whose last
// act is a hand-off can finish. Elsewhere it simply waits.
void WaitServingHandOffs(QThread& thread);
