// Hand-offs from a worker thread to the GUI thread: a step the worker runs on
// the GUI thread and waits for, and the GUI thread's wait for a worker's end
// that keeps serving such steps meanwhile.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define RIDAROVI_UNDER_TSAN
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RIDAROVI_UNDER_TSAN
#endif
#endif
#ifdef RIDAROVI_UNDER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace HandOffOrder {
// Qt comes without the thread sanitizer's instrumentation, so the sanitizer
// cannot see that a blocking hand-off orders the worker's writes before the
// step and the step's writes before the worker goes on; these tell it.
inline void Release([[maybe_unused]] void* token)
{
#ifdef RIDAROVI_UNDER_TSAN
    __tsan_release(token);
#endif
}
inline void Acquire([[maybe_unused]] void* token)
{
#ifdef RIDAROVI_UNDER_TSAN
    __tsan_acquire(token);
#endif
}
}  // namespace HandOffOrder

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
    char order = 0;
    HandOffOrder::Release(&order);
    QMetaObject::invokeMethod(
        app,
        [&order, &step] {
            HandOffOrder::Acquire(&order);
            step();
            HandOffOrder::Release(&order);
        },
        Qt::BlockingQueuedConnection);
    HandOffOrder::Acquire(&order);
}

// Waits until `thread` has ended. On the GUI thread it keeps serving the
// thread's hand-offs (posted calls), but no user input, so a worker whose last
// act is a hand-off can finish. Elsewhere it simply waits.
void WaitServingHandOffs(QThread& thread);
