// How much of the GUI thread the Monitor poll costs and how close the poll
// comes to the link's limit, with three parameter monitors open and one of
// them plotting at "Max"; and how long the tool takes from start to online.
// Runs against the simulated drive with wire timing (115200 baud, 8E1).
//
// "--advanced" measures the poll twice in one run, with all three monitors
// plotting: without and then with the advanced window open on its OpenGL
// page, and what one frame of that page costs the GUI thread. It draws with
// OpenGL, so it needs an X display (run it under xvfb-run).
//
// "--reconnect" measures the self-healing link instead: over ten unplug and
// replug cycles, the time from the drive answering again (plugged back in)
// to the first completed Monitor poll of the new connection, and the CPU the
// whole process uses while the window waits for the drive.
//
// "--recorder" measures the poll twice with all three monitors plotting:
// without and then with a recording of every poll to a file, what the
// recording adds to the GUI thread per poll, and the file's growth per hour.
#include "app/Mainform.h"
#include "bench/BenchSupport.h"
#include "bench/WireTime.h"
#include "gl/OpenGLTarnPanel.h"
#include "monitor/Frmhparameters.h"
#include "monitor/Frmhrecording.h"
#include "params/LiveRecording.h"
#include "params/LiveValuesMetadata.h"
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

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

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
        if (recording && receiver == paintTarget && event->type() == QEvent::Paint)
            return TimedPaint(receiver, event);
        if (!recording || !IsHandOff(receiver) || event->type() != QEvent::MetaCall)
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
    // Paints of this widget (the OpenGL panel) are timed apart: wall clock
    // and the GUI thread's CPU time of each.
    QObject* paintTarget = nullptr;
    std::vector<double> paintWallUs;
    std::vector<double> paintCpuUs;

private:
    bool TimedPaint(QObject* receiver, QEvent* event);
    // Hand-offs reach the GUI thread through core's hand-off server.
    bool IsHandOff(const QObject* receiver) const
    {
        return receiver == this || std::strcmp(receiver->metaObject()->className(), "HandOffServer") == 0;
    }
};

// CPU time the calling thread has used, in microseconds.
double ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

bool TimedApplication::TimedPaint(QObject* receiver, QEvent* event)
{
    const double cpuBefore = ThreadCpuUs();
    const auto start = std::chrono::steady_clock::now();
    const bool handled = QApplication::notify(receiver, event);
    const auto end = std::chrono::steady_clock::now();
    paintWallUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    paintCpuUs.push_back(ThreadCpuUs() - cpuBefore);
    return handled;
}

// One measuring interval of the Monitor poll, after a warm-up.
struct PollFigures {
    std::uint64_t polls = 0;
    double seconds = 0.0;
    double rate = 0.0;
    double guiCpuUs = 0.0;
    double handOffUs = 0.0;
    std::vector<double> handOffsUs;
};

PollFigures MeasurePoll(TimedApplication& app, const sim::DriveSimulator& drive)
{
    RunEventLoop(WarmUpMs);
    app.durationsUs.clear();
    app.totalUs = 0.0;
    app.paintWallUs.clear();
    app.paintCpuUs.clear();
    const std::uint64_t requestsBefore = drive.RequestCount();
    app.recording = true;
    const double cpuBefore = ThreadCpuUs();
    QElapsedTimer clock;
    clock.start();
    RunEventLoop(MeasureMs);
    app.recording = false;
    PollFigures figures;
    figures.guiCpuUs = ThreadCpuUs() - cpuBefore;
    figures.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Every request the drive saw in the interval was a Monitor read.
    figures.polls = drive.RequestCount() - requestsBefore;
    figures.rate = static_cast<double>(figures.polls) / figures.seconds;
    figures.handOffUs = app.totalUs;
    figures.handOffsUs = app.durationsUs;
    return figures;
}

void PrintPoll(const char* title, const PollFigures& f)
{
    if (title != nullptr)
        std::printf("%s\n", title);
    std::printf("  polls:                         %llu in %.1f s (%zu hand-offs timed)\n",
                static_cast<unsigned long long>(f.polls), f.seconds, f.handOffsUs.size());
    std::printf("  GUI thread time per poll:      median %.0f us, 99th percentile %.0f us, mean %.0f us\n",
                Percentile(f.handOffsUs, 0.5), Percentile(f.handOffsUs, 0.99),
                f.polls > 0 ? f.handOffUs / static_cast<double>(f.polls) : 0.0);
    std::printf("  GUI thread CPU per poll:       %.0f us (hand-offs, painting and everything else)\n",
                f.polls > 0 ? f.guiCpuUs / static_cast<double>(f.polls) : 0.0);
    std::printf("  poll rate:                     %.1f per s = %.1f %% of the wire limit %.1f per s (goal >= 95 %%)\n",
                f.rate, 100.0 * f.rate / Wire::MonitorPollsPerSecond, Wire::MonitorPollsPerSecond);
}

// CPU time of the whole process (every thread), in microseconds.
double ProcessCpuUs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// Runs the event loop until `done` holds, looking every millisecond; false
// after `timeoutMs`.
template <typename Condition>
bool RunUntil(Condition done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        RunEventLoop(1);
    }
    return true;
}

constexpr int ReconnectCycles = 10;
constexpr int WatchCpuMs = 10000;

int MeasureReconnect(sim::DriveSimulator& drive)
{
    TMainForm form;
    form.show();
    if (!RunUntil([&] { return form.State() == Online; }, 20000)) {
        std::fprintf(stderr, "not online\n");
        return 1;
    }
    std::vector<double> toPollMs;
    double watchCpuShare = 0.0;
    for (int cycle = 0; cycle < ReconnectCycles; ++cycle) {
        drive.Unplug();
        if (!RunUntil([&] { return form.Watching(); }, 20000)) {
            std::fprintf(stderr, "the loss was not noticed\n");
            return 1;
        }
        if (cycle == 0) {
            // The window waits for a drive that stays away.
            const double before = ProcessCpuUs();
            QElapsedTimer clock;
            clock.start();
            RunEventLoop(WatchCpuMs);
            watchCpuShare = (ProcessCpuUs() - before) / (static_cast<double>(clock.nsecsElapsed()) / 1e3);
        }
        // The drive comes back at any moment of the watch's 500 ms round.
        RunEventLoop(150 + cycle * 97 % 1000);
        const std::shared_ptr<TThModComm> lost = form.CurrentComm();
        QElapsedTimer clock;
        clock.start();
        if (!drive.Replug()) {
            std::fprintf(stderr, "replug failed\n");
            return 1;
        }
        // A new connection's words are 0 until its first read: the drive's
        // read counter after the Monitor group marks the first poll.
        const bool polled = RunUntil(
            [&] {
                const std::shared_ptr<TThModComm> now = form.CurrentComm();
                return now && now != lost && form.State() == Online &&
                       now->RawRegisters[sim::DriveSimulator::SequenceTagRegister] != 0;
            },
            20000);
        if (!polled) {
            std::fprintf(stderr, "not back online\n");
            return 1;
        }
        toPollMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("Self-healing link, wire timing 115200 8E1, %d unplug/replug cycles\n", ReconnectCycles);
    std::printf(
        "  drive back to first Monitor poll: median %.0f ms, max %.0f ms, min %.0f ms (goal: median <= 1000 ms)\n",
        Percentile(toPollMs, 0.5), Percentile(toPollMs, 1.0), Percentile(toPollMs, 0.0));
    std::printf("  CPU while waiting for the drive:  %.2f %% of one core, whole process over %d s (goal < 2 %%)\n",
                100.0 * watchCpuShare, WatchCpuMs / 1000);
    form.close();
    return 0;
}

// The poll while every poll is recorded, against `without`; then the
// recording's own cost per row, timed call by call on the live image.
bool MeasureRecorder(TimedApplication& app, const sim::DriveSimulator& drive, TMainForm& form,
                     const PollFigures& without)
{
    QTemporaryDir dir;
    TLiveRecording& recording = form.Recording();
    if (!dir.isValid() || !recording.Start(dir.filePath(QStringLiteral("bench.csv")),
                                           LiveValuesMetadata(form.CurrentComm().get(), 0))) {
        std::fprintf(stderr, "recording did not start\n");
        return false;
    }
    const PollFigures with = MeasurePoll(app, drive);
    const double seconds = static_cast<double>(recording.ElapsedMs()) / 1000.0;
    const double bytes = static_cast<double>(recording.Bytes());
    const double rows = static_cast<double>(recording.Rows());
    recording.Stop();
    PrintPoll("Recording every poll:", with);

    const std::shared_ptr<TThModComm> comm = form.CurrentComm();
    TLiveRecording probe;
    std::vector<double> rowUs;
    if (comm && probe.Start(dir.filePath(QStringLiteral("probe.csv")), LiveValuesMetadata(comm.get(), 0))) {
        for (int i = 0; i < 5000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            probe.TakePoll(*comm);
            rowUs.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::printf("  poll rate with / without:      %.1f %% (goal >= 98 %%)\n", 100.0 * with.rate / without.rate);
    std::printf("  hand-off median with - without: %.1f us\n",
                Percentile(with.handOffsUs, 0.5) - Percentile(without.handOffsUs, 0.5));
    // The rows are formatted and written on the recording's own thread; the
    // poll's hand-off copies the values.
    std::printf("  recording's GUI thread time per poll: median %.1f us, 99th percentile %.1f us over %zu rows"
                " (goal: median <= 20 us)\n",
                Percentile(rowUs, 0.5), Percentile(rowUs, 0.99), rowUs.size());
    std::printf("  file:                          %.0f rows, %.0f bytes a row, %.1f MB per hour\n", rows,
                rows > 0 ? bytes / rows : 0.0, seconds > 0 ? bytes / seconds * 3600.0 / 1e6 : 0.0);
    return true;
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
    // "--monitors N" opens N monitors instead of three (0 gives the bare poll).
    int monitors = 3;
    bool advanced = false;
    bool reconnect = false;
    bool recorder = false;
    for (int i = 1; i < argc; ++i) {
        reconnect = reconnect || std::string(argv[i]) == "--reconnect";
        if (std::string(argv[i]) == "--monitors" && i + 1 < argc)
            monitors = std::clamp(std::atoi(argv[i + 1]), 0, 3);
        advanced = advanced || std::string(argv[i]) == "--advanced";
        recorder = recorder || std::string(argv[i]) == "--recorder";
    }
    if (advanced && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "--advanced draws with OpenGL: run it with an X display (xvfb-run)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", advanced ? "xcb" : "offscreen");
    TimedApplication app(argc, argv);

    WireTimedBench bench;
    if (bench.Drive() == nullptr)
        return 1;
    sim::DriveSimulator& drive = *bench.Drive();
    drive.SetServoOn(true);
    if (reconnect)
        return MeasureReconnect(drive);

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
    // The first monitor plots; with --advanced or --recorder all of them do.
    for (int i = 0; i < (advanced || recorder ? monitors : std::min(monitors, 1)); ++i) {
        TfrmParams* plotting = form.Monitor(i);
        auto* list = plotting->findChild<QTreeWidget*>(QStringLiteral("lvMonitor"));
        for (int row = 0; row < plotting->RowCount(); ++row) {
            if (plotting->RowItem(row)->text(1) == QStringLiteral("Encoder Velocity"))
                list->setCurrentItem(plotting->RowItem(row));
        }
    }

    const PollFigures without = MeasurePoll(app, drive);
    std::printf("Monitor poll, %d monitors open, %s plotting at \"Max\", wire timing 115200 8E1\n", monitors,
                advanced || recorder ? "all" : "the first");
    PrintPoll(advanced ? "Without the advanced window:" : recorder ? "Without recording:" : nullptr, without);
    if (recorder && !MeasureRecorder(app, drive, form, without))
        return 1;
    if (advanced) {
        QAction* showAdvanced = form.findChild<QAction*>(QStringLiteral("ShowAdvanced"));
        showAdvanced->trigger();
        TToolWindow* window = form.ToolWindow("ShowAdvanced");
        auto* panel = window != nullptr ? window->findChild<TOpenGLTarnPanel*>(QStringLiteral("glPanel")) : nullptr;
        if (panel == nullptr || !QTest::qWaitFor([&] { return panel->Initialized(); }, 10000)) {
            std::fprintf(stderr, "advanced window not drawing\n");
            return 1;
        }
        app.paintTarget = panel;
        const PollFigures with = MeasurePoll(app, drive);
        PrintPoll("With the advanced window open on \"OpenGL Test\":", with);
        const double frames = static_cast<double>(app.paintWallUs.size());
        std::printf("  poll rate with / without:      %.1f %% (goal >= 97 %%)\n", 100.0 * with.rate / without.rate);
        std::printf("OpenGL page, panel %dx%d\n", panel->width(), panel->height());
        std::printf("  frames:                        %.0f in %.1f s (%.1f per s)\n", frames, with.seconds,
                    frames / with.seconds);
        std::printf(
            "  paint of one frame:            GUI thread wall median %.0f us, 99th percentile %.0f us;"
            " CPU median %.0f us, 99th percentile %.0f us (goal <= 2000 us)\n",
            Percentile(app.paintWallUs, 0.5), Percentile(app.paintWallUs, 0.99), Percentile(app.paintCpuUs, 0.5),
            Percentile(app.paintCpuUs, 0.99));
        const double addedCpuPerSecond = with.guiCpuUs / with.seconds - without.guiCpuUs / without.seconds;
        std::printf("  GUI thread CPU added a frame:  %.0f us (painting, composing the window, the timers)\n",
                    frames > 0 ? addedCpuPerSecond * with.seconds / frames : 0.0);
    }
    std::printf("Start to online, drive on port 1: median %.0f ms, max %.0f ms over %d starts\n",
                Percentile(startMs, 0.5), Percentile(startMs, 1.0), StartRuns);
    form.close();
    return 0;
}
