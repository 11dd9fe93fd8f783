// Bounded wait for a condition that keeps the GUI thread's events flowing,
// so hand-offs from worker threads run while the test waits.
#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// False when `timeoutMs` ran out before `done` held.
template <typename Condition>
bool WaitUntil(Condition done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
