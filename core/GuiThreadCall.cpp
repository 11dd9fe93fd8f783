#include "core/GuiThreadCall.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

struct PendingStep {
    const std::function<void()>* step;
    bool done = false;
};

// Lives on the GUI thread and runs the steps workers hand it, in order.
class HandOffServer final : public QObject {
    Q_OBJECT
public:
    HandOffServer() { connect(this, &HandOffServer::StepsPending, this, &HandOffServer::RunOne, Qt::QueuedConnection); }

    void RunAndWait(PendingStep& pending)
    {
        {
            std::lock_guard lock(mutex);
            steps.push_back(&pending);
        }
        emit StepsPending();
        std::unique_lock lock(mutex);
        finished.wait(lock, [&pending] { return pending.done; });
    }

signals:
    void StepsPending();

private:
    // One step per wake-up, as each was handed over: the GUI thread's timers
    // and painting still get their turn between the steps of a busy worker.
    void RunOne()
    {
        PendingStep* pending = nullptr;
        {
            std::lock_guard lock(mutex);
            if (steps.empty())
                return;
            pending = steps.front();
            steps.pop_front();
        }
        std::exception_ptr error;
        try {
            (*pending->step)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            pending->done = true;
        }
        finished.notify_all();
        // The worker goes on; the error is the GUI thread's to show.
        if (error)
            std::rethrow_exception(error);
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::deque<PendingStep*> steps;
};

HandOffServer& Server(QCoreApplication& app)
{
    static std::mutex creation;
    static QPointer<HandOffServer> server;
    std::lock_guard lock(creation);
    if (server.isNull()) {
        // Made on the calling worker, then given to the GUI thread and the application.
        auto* made = new HandOffServer;
        made->moveToThread(app.thread());
        made->setParent(&app);
        server = made;
    }
    return *server;
}

}  // namespace

void RunOnGuiThread(const std::function<void()>& step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    PendingStep pending{&step};
    Server(*app).RunAndWait(pending);
}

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

#include "GuiThreadCall.moc"
