// How much of the GUI thread the Monitor poll costs and how close the poll
// comes to the link's limit, with three parameter monitors open and one of
// them plotting at "Max"; and how long the tool takes from start to online.
// Runs against the simulated drive with wire timing (115200 baud, 8E1).
#include "app/Mainform.h"
#include "bench/BenchSupport.h"
#include "monitor/Frmhparameters.h"
#include "sim/DriveSimulator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Monitor group read: 8 request + 99 reply bytes and two 3.5-character gaps at 95.49 us a character.
constexpr double WireLimitPerSecond = 91.9;
constexpr int StartRuns = 5;
constexpr int WarmUpMs = 1500;
constexpr int MeasureMs = 10000;

// Times every hand-off the communication thread makes to the GUI thread: each
// Monitor poll arrives as one such call (decode, refresh the monitors, post
// the next read).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!recording || receiver != this || event->type() != QEvent::MetaCall)
            return QApplication::notify(receiver, event);
        const auto start = std::chrono::steady_clock::now();
        const bool handled = QApplication::notify(receiver, event);
        const auto end = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        totalUs += us;
        durationsUs.push_back(us);
        return handled;
    }

    bool recording = false;
    double totalUs = 0.0;
    std::vector<double> durationsUs;
};

// CPU time the calling thread has used, in microseconds.
double ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

bool WaitOnline(TMainForm& form, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (form.State() == Online)
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return form.State() == Online;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    // "--monitors N" opens N monitors instead of three (0 gives the bare poll).
    int monitors = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--monitors")
            monitors = std::clamp(std::atoi(argv[i + 1]), 0, 3);
    }

    QTemporaryDir workDir;
    if (!workDir.isValid() || !QDir::setCurrent(workDir.path())) {
        std::fprintf(stderr, "no working directory\n");
        return 1;
    }
    sim::DriveSimulatorOptions options;
    options.linkPath = workDir.filePath(QStringLiteral("ttyDRIVE")).toStdString();
    options.wireTiming = true;
    sim::DriveSimulator drive(options);
    std::string error;
    if (!drive.Start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    drive.SetServoOn(true);
    qputenv("RIDAROVI_SERIAL_PORTS", QByteArray::fromStdString(drive.DevicePath()));

    // Start to online, drive on port 1.
    std::vector<double> startMs;
    for (int run = 0; run < StartRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        TMainForm form;
        form.show();
        if (!WaitOnline(form, 20000)) {
            std::fprintf(stderr, "not online\n");
            return 1;
        }
        startMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        form.close();
    }

    TMainForm form;
    form.show();
    if (!WaitOnline(form, 20000)) {
        std::fprintf(stderr, "not online\n");
        return 1;
    }
    QAction* showMonitor = form.findChild<QAction*>(QStringLiteral("ShowMonitor"));
    if (!QTest::qWaitFor([&] { return showMonitor->isEnabled(); }, 2000)) {
        std::fprintf(stderr, "monitor action not enabled\n");
        return 1;
    }
    for (int i = 0; i < monitors; ++i)
        showMonitor->trigger();
    if (form.MonitorCount() != static_cast<unsigned>(monitors)) {
        std::fprintf(stderr, "monitors not opened\n");
        return 1;
    }
    if (TfrmParams* plotting = form.Monitor(0)) {
        auto* list = plotting->findChild<QTreeWidget*>(QStringLiteral("lvMonitor"));
        for (int row = 0; row < plotting->RowCount(); ++row) {
            if (plotting->RowItem(row)->text(1) == QStringLiteral("Encoder Velocity"))
                list->setCurrentItem(plotting->RowItem(row));
        }
    }

    RunEventLoop(WarmUpMs);
    app.durationsUs.clear();
    const std::uint64_t requestsBefore = drive.RequestCount();
    app.recording = true;
    const double cpuBefore = ThreadCpuUs();
    QElapsedTimer clock;
    clock.start();
    RunEventLoop(MeasureMs);
    app.recording = false;
    const double guiCpuUs = ThreadCpuUs() - cpuBefore;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Every request the drive saw in the interval was a Monitor read.
    const double rate = static_cast<double>(drive.RequestCount() - requestsBefore) / seconds;

    std::printf("Monitor poll, %d monitors open, the first plotting at \"Max\", wire timing 115200 8E1\n", monitors);
    const std::uint64_t polls = drive.RequestCount() - requestsBefore;
    std::printf("  polls:                         %llu in %.1f s (%zu hand-offs timed)\n",
                static_cast<unsigned long long>(polls), seconds, app.durationsUs.size());
    std::printf("  GUI thread time per poll:      median %.0f us, 99th percentile %.0f us, mean %.0f us\n",
                Percentile(app.durationsUs, 0.5), Percentile(app.durationsUs, 0.99),
                polls > 0 ? app.totalUs / static_cast<double>(polls) : 0.0);
    std::printf("  GUI thread CPU per poll:       %.0f us (hand-offs, painting and everything else)\n",
                polls > 0 ? guiCpuUs / static_cast<double>(polls) : 0.0);
    std::printf("  poll rate:                     %.1f per s = %.1f %% of the wire limit %.1f per s (goal >= 95 %%)\n",
                rate, 100.0 * rate / WireLimitPerSecond, WireLimitPerSecond);
    std::printf("Start to online, drive on port 1: median %.0f ms, max %.0f ms over %d starts\n",
                Percentile(startMs, 0.5), Percentile(startMs, 1.0), StartRuns);
    form.close();
    return 0;
}
