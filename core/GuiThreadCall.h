// Hand-offs from a worker thread to the GUI thread: a step the worker runs on
// the GUI thread and waits for, and the GUI thread's wait for a worker's end
// that keeps serving such steps meanwhile.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>

// Runs `step` on the GUI thread and returns once it has run there; from the
// GUI thread itself it runs at once. The GUI thread must keep its event loop
// going (or wait in WaitServingHandOffs) while a worker waits here. The
// hand-off uses standard mutexes, so the thread sanitizer sees the ordering
// it gives (Qt's own event queue is invisible to an uninstrumented Qt).
void RunOnGuiThread(const std::function<void()>& step);

// Waits until `thread` has ended. On the GUI thread it keeps serving the
// thread's hand-offs (posted calls), but no user input, so a worker whose last
// act is a hand-off can finish. Elsewhere it simply waits.
void WaitServingHandOffs(QThread& thread);
