#include "core/GuiThreadCall.h"

#include <QEventLoop>
#include <QTimer>

void WaitServingHandOffs(QThread& thread)
{
    if (QThread::currentThread() == &thread)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread() && thread.isRunning()) {
        QEventLoop loop;
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
        // finished may already have been emitted before the connection was made.
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&thread, &loop] {
            if (!thread.isRunning())
                loop.quit();
        });
        check.start(20);
        if (thread.isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    thread.wait();
}
