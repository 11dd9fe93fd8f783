// Runs a step on the GUI thread and waits until it has run there. From the GUI
// thread itself the step runs at once. The GUI thread must keep its event loop
// going (or wait in a loop that serves posted calls) while a worker waits here.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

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
