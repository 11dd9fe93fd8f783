// Times uploads of a whole configuration (75 registers) through the upload
// window, its worker and the communication thread into a simulated drive that
// paces its replies like a 115200 baud 8E1 line. The final pause before the
// report is skipped, so the figure is the link and the hand-offs alone.
//
//   ridarovi-bench-upload [runs]    (default 10)
//
// Besides the upload as the user sees it, it times the same upload with the
// window never shown (the worker's hand-offs without painting), the writes
// made straight from one thread (the link alone), and the upload while the
// Monitor group is polled back to back as the main window does.
#include "bench/BenchSupport.h"
#include "bench/WireTime.h"
#include "comm/Thmodcomm.h"
#include "params/Frmhconfigload.h"
#include "params/SaveParameters.h"
#include "params/UploadWorker.h"
#include "tests/support/ConnectionDoubles.h"
#include "tests/support/SimulatedPorts.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The upload's 75 registers written one by one: what its time is measured against.
constexpr double SingleWritesLimitMs = 75 * Wire::SingleWriteMs;
constexpr double Goal = 1.25;
constexpr double PolledGoal = 1.3;  // the Monitor poll waits while the upload's writes run

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

// One upload as the load action runs it: StartUpload, then the modal window,
// which closes by itself when no step failed. A window left open with failed
// steps is reported and closed, as the user would.
double TimeUpload(TfrmCfgLoad& window, const QString& file, const std::shared_ptr<TThModComm>& comm, bool& clean)
{
    auto& close = *window.findChild<QPushButton*>(QStringLiteral("btnClose"));
    QTimer finished;
    finished.setInterval(5);
    QObject::connect(&finished, &QTimer::timeout, &window, [&] {
        if (!window.isVisible() || !close.isEnabled())
            return;
        finished.stop();
        clean = false;
        const auto& report = *window.findChild<QTreeWidget*>(QStringLiteral("lvReport"));
        for (int i = 0; i < report.topLevelItemCount(); ++i)
            std::fprintf(stderr, "failed step %s: %s\n", qPrintable(report.topLevelItem(i)->text(1)),
                         qPrintable(report.topLevelItem(i)->text(2)));
        close.click();
    });
    QElapsedTimer clock;
    clock.start();
    if (!window.StartUpload(file, comm)) {
        clean = false;
        return 0;
    }
    finished.start();
    window.exec();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The same registers written straight from this thread: the link's share of an upload.
double TimeDirectWrites(TThModComm& comm, bool& clean)
{
    QElapsedTimer clock;
    clock.start();
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg) {
            if (comm.WriteBuffer[reg].Access == AccessReadWrite)
                clean = comm.WriteRegister(static_cast<std::uint16_t>(reg)) && clean;
        }
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void Print(const char* label, const Figures& f, double wireMs)
{
    std::printf("%-36s min %7.1f ms  median %7.1f ms  max %7.1f ms  median/wire %5.2f\n", label, f.min, f.median, f.max,
                f.median / wireMs);
}

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    WireTimedBench bench;
    sim::DriveSimulator* drive = bench.Drive();
    if (drive == nullptr)
        return 1;
    const QDir dir(bench.Directory());
    RecordingOwner owner;
    auto comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    comm->start();
    if (!WaitUntil([&] { return !owner.notifications.empty(); }, 30000) || !owner.notifications.back() ||
        !comm->ReadGroup(GroupMonitor)) {
        std::fprintf(stderr, "no connection to the simulated drive\n");
        return 1;
    }
    const QString file = dir.filePath(QStringLiteral("KVDriveParams.xml"));
    if (!SaveParameters(*comm, file)) {
        std::fprintf(stderr, "saving the drive's configuration failed\n");
        return 1;
    }

    TfrmCfgLoad window;
    window.FinalWaitMs = 0;
    bool clean = true;
    std::vector<double> quiet;
    for (int i = 0; i < runs; ++i)
        quiet.push_back(TimeUpload(window, file, comm, clean));
    const std::size_t writesPerUpload = drive->Writes().size() / static_cast<std::size_t>(runs);
    std::vector<double> hidden;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.StartUpload(file, comm);
        WaitUntil([&] { return window.Worker->isFinished(); }, 30000);
        hidden.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        clean = clean && window.ErrorCount == 0;
    }
    std::vector<double> direct;
    for (int i = 0; i < runs; ++i)
        direct.push_back(TimeDirectWrites(*comm, clean));

    MonitorPoller polling;
    polling.Start(*comm);
    std::vector<double> polled;
    for (int i = 0; i < runs; ++i)
        polled.push_back(TimeUpload(window, file, comm, clean));
    polling.running = false;
    WaitUntil([&] { return comm->Queue().Count() == 0; }, 5000);

    // 2201, 2617 and 2801 are 32-bit: one two-word write each.
    const double wireMs = 72 * Wire::SingleWriteMs + 3 * Wire::MultipleWriteMs(2);
    std::printf("upload of %zu registers, %d runs each, final pause skipped\n", writesPerUpload, runs);
    std::printf("wire time: 75 single writes %.1f ms; this upload's 72 single + 3 double writes %.1f ms\n",
                SingleWritesLimitMs, wireMs);
    const Figures q = Summarise(quiet);
    Print("upload window, link otherwise idle", q, SingleWritesLimitMs);
    Print("window never shown (no painting)", Summarise(hidden), SingleWritesLimitMs);
    Print("the writes alone, no worker", Summarise(direct), SingleWritesLimitMs);
    Print("upload window, Monitor polled", Summarise(polled), SingleWritesLimitMs);
    const bool met = q.median <= SingleWritesLimitMs * Goal;
    std::printf("goal: idle median within %.0f %% of %.1f ms (%.1f ms): %s\n", (Goal - 1) * 100, SingleWritesLimitMs,
                SingleWritesLimitMs * Goal, met ? "met" : "NOT met");
    const double polledMedian = Summarise(polled).median;
    std::printf("goal: polled median at most %.1f times the %.1f ms of its writes (%.1f ms): %s\n", PolledGoal, wireMs,
                wireMs * PolledGoal, polledMedian <= wireMs * PolledGoal ? "met" : "NOT met");

    comm->PostStop();
    comm->WaitForEnd();
    if (!clean) {
        std::fprintf(stderr, "an upload reported failed steps\n");
        return 1;
    }
    return 0;
}
