// How long the GUI thread blocks when a gain slider of the PID tuning window
// moves while the main window polls the Monitor group, how many writes a
// second a drag reaches, and how many Monitor polls get through meanwhile.
// Each position change writes the gain synchronously. While the user pauses
// between moves the poll fills the gap, reading the Monitor group in two parts,
// so a change waits for at most the part of a Monitor read on the wire; writes that come with no pause
// between them run back to back. Runs against the simulated drive with wire
// timing (115200 baud, 8E1), through the main window's own action.
//
//   ridarovi-bench-pid [changes]    (default 200)
//
// Two drags of `changes` position changes of tbPosKp (one line step each):
// one paced like a mouse drag (a change every 16 ms), one back to back with
// only the pending events served between changes. Each prints one line for
// the Monitor polls per second, one for the 95th percentile of the GUI's
// blocking per change and one for the share of changes within the goal, so
// runs can be compared line by line.
#include "app/Mainform.h"
#include "bench/BenchSupport.h"
#include "bench/WireTime.h"
#include "config/SelectionSlider.h"
#include "sim/DriveSimulator.h"
#include "tests/support/SimulatedPorts.h"
#include "tests/support/WriteRuns.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A change may wait for the Monitor read already on the wire, then writes.
constexpr double GoalPerChangeMs = Wire::SingleWriteMs + Wire::MonitorReadMs;
constexpr int PacedIntervalMs = 16;
constexpr int WarmUpMs = 1000;

template <typename Condition>
bool RunUntil(Condition done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        RunEventLoop(5);
    return done();
}

// One line step toward the far end, turning round at the ends of the range,
// so every change is a real change of the position.
class Drag {
public:
    explicit Drag(TSelectionSlider& slider) : slider(slider) {}

    double StepMs()
    {
        const int next = slider.value() + direction * slider.singleStep();
        if (next < slider.minimum() || next > slider.maximum())
            direction = -direction;
        const auto start = std::chrono::steady_clock::now();
        slider.triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                           : QAbstractSlider::SliderSingleStepAdd);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    TSelectionSlider& slider;
    int direction = -1;
};

struct Run {
    std::vector<double> blockMs;
    double seconds = 0.0;
    std::size_t writes = 0;
    std::uint64_t polls = 0;
};

void Report(const char* title, const Run& run)
{
    const double changes = static_cast<double>(run.blockMs.size());
    const auto within = std::count_if(run.blockMs.begin(), run.blockMs.end(),
                                      [](double ms) { return ms <= GoalPerChangeMs; });
    std::printf("%s: %zu position changes in %.2f s\n", title, run.blockMs.size(), run.seconds);
    std::printf("  writes:                     %zu (%.2f per change), %.0f per s\n", run.writes,
                static_cast<double>(run.writes) / changes, static_cast<double>(run.writes) / run.seconds);
    std::printf("  Monitor polls per s:        %.1f (%llu; wire limit alone %.1f per s)\n",
                static_cast<double>(run.polls) / run.seconds, static_cast<unsigned long long>(run.polls),
                Wire::MonitorPollsPerSecond);
    std::printf("  GUI blocked, 95th pct:      %.2f ms (goal %.2f ms: one write %.3f ms + one Monitor read %.3f ms "
                "on the wire)\n",
                Percentile(run.blockMs, 0.95), GoalPerChangeMs, Wire::SingleWriteMs, Wire::MonitorReadMs);
    std::printf("  changes within the goal:    %.1f %% (%lld of %zu)\n", 100.0 * static_cast<double>(within) / changes,
                static_cast<long long>(within), run.blockMs.size());
    std::printf("  GUI blocked per change:     median %.2f ms, max %.2f ms; median %.2f times one write\n",
                Percentile(run.blockMs, 0.5), Percentile(run.blockMs, 1.0),
                Percentile(run.blockMs, 0.5) / Wire::SingleWriteMs);
}

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    WireTimedBench bench;
    if (bench.Drive() == nullptr)
        return 1;
    sim::DriveSimulator& drive = *bench.Drive();
    drive.SetServoOn(true);  // tuned live

    TMainForm form;
    form.show();
    auto* showPid = form.findChild<QAction*>(QStringLiteral("ShowPIDTuning"));
    if (!RunUntil([&] { return form.State() == Online && showPid->isEnabled(); }, 20000)) {
        std::fprintf(stderr, "not online\n");
        return 1;
    }
    showPid->trigger();
    TToolWindow* window = form.ToolWindow("ShowPIDTuning");
    auto* slider = window != nullptr ? window->findChild<TSelectionSlider*>(QStringLiteral("tbPosKp")) : nullptr;
    if (slider == nullptr) {
        std::fprintf(stderr, "PID tuning window not opened\n");
        return 1;
    }
    RunEventLoop(WarmUpMs);
    Drag drag(*slider);

    const auto measure = [&](auto makeChanges) {
        Run run;
        drive.ClearWrites();
        drive.ClearRequests();
        QElapsedTimer clock;
        clock.start();
        makeChanges(run);
        run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        run.writes = drive.Writes().size();
        // A poll read in parts during a drag starts at the group's first register once.
        const std::vector<sim::RequestRecord> requests = drive.Requests();
        run.polls = static_cast<std::uint64_t>(std::count_if(requests.begin(), requests.end(), IsMonitorRead));
        return run;
    };

    const Run paced = measure([&](Run& run) {
        QEventLoop loop;
        QTimer pace;
        pace.setInterval(PacedIntervalMs);
        QObject::connect(&pace, &QTimer::timeout, &loop, [&] {
            run.blockMs.push_back(drag.StepMs());
            if (static_cast<int>(run.blockMs.size()) >= changes)
                loop.quit();
        });
        pace.start();
        loop.exec();
    });
    RunEventLoop(WarmUpMs);
    const Run backToBack = measure([&](Run& run) {
        for (int i = 0; i < changes; ++i) {
            run.blockMs.push_back(drag.StepMs());
            QCoreApplication::processEvents();
        }
    });

    std::printf("PID tuning, tbPosKp dragged while the Monitor group is polled, wire timing 115200 8E1\n");
    Report("Drag paced at one change every 16 ms", paced);
    Report("Drag back to back", backToBack);
    form.close();
    return 0;
}
