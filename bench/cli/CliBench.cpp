// Times ridarovi-cli as a process against simulated drives that pace their
// replies like a 115200 baud 8E1 line:
//
//   ridarovi-bench-cli [runs]    (default 5)
//
// - the process start: `--help`, and `info` (start, port scan, one Monitor read);
// - `save`: its own share (the save's time less the info's, which leaves the
//   ten configuration group reads and the file) against those reads on the wire;
// - `upload` of the saved file: its share (less the info's) against its 75 writes on the wire;
// - three `save`s at once on three drives, the slowest against one alone.
#include "bench/BenchSupport.h"
#include "bench/WireTime.h"
#include "core/Ridaroviregisters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double SaveGoal = 1.2;
constexpr double UploadGoal = 1.1;
constexpr double ParallelGoal = 1.2;

double ConfigReadsWireMs()
{
    double ms = 0;
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group)
        ms += Wire::ReadMs(RegisterMap::Groups[group].Count + 1);
    return ms;
}

constexpr double UploadWritesWireMs = 75 * Wire::SingleWriteMs;

std::unique_ptr<QProcess> Start(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(RIDAROVI_CLI_PROGRAM), arguments);
    return process;
}

// Waits for the process; false, said on stderr, when it failed.
bool Finished(QProcess& process)
{
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    std::fprintf(stderr, "ridarovi-cli %s failed (%d): %s\n", qPrintable(process.arguments().join(QLatin1Char(' '))),
                 process.exitCode(), process.readAllStandardError().constData());
    return false;
}

// Median wall time of `runs` runs; negative when one failed.
double TimeRuns(const QStringList& arguments, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto process = Start(arguments);
        if (!Finished(*process))
            return -1;
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return Percentile(times, 0.5);
}

// Median wall time until the slowest of three processes, one per port, ended.
double TimeThreeAtOnce(const QString& directory, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int port = 1; port <= 3; ++port)
            processes.push_back(
                Start({QStringLiteral("--quiet"), QStringLiteral("--port"), QString::number(port),
                       QStringLiteral("save"), QDir(directory).filePath(QStringLiteral("p%1.xml").arg(port))}));
        for (auto& process : processes)
            if (!Finished(*process))
                return -1;
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return Percentile(times, 0.5);
}

void Line(const char* label, double ms, double wireMs, double goal)
{
    std::printf("%-44s %8.1f ms   wire %7.1f ms   ratio %5.2f (goal %.2f)\n", label, ms, wireMs, ms / wireMs, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir workDir;
    if (!WorkIn(workDir))
        return 1;
    SimulatedPorts ports(workDir.path());
    for (int port = 1; port <= 3; ++port) {
        sim::DriveSimulatorOptions options;
        options.wireTiming = true;
        std::string error;
        if (ports.AddDrive(port, options, &error) == nullptr) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return 1;
        }
    }
    const QString file = QDir(workDir.path()).filePath(QStringLiteral("bench.xml"));
    const QString port1[] = {QStringLiteral("--quiet"), QStringLiteral("--port"), QStringLiteral("1")};
    const QStringList on1(std::begin(port1), std::end(port1));

    const double help = TimeRuns({QStringLiteral("--help")}, runs);
    const double info = TimeRuns(on1 + QStringList{QStringLiteral("info")}, runs);
    const double save = TimeRuns(on1 + QStringList{QStringLiteral("save"), file}, runs);
    const double upload = TimeRuns(on1 + QStringList{QStringLiteral("upload"), file}, runs);
    const double one = TimeRuns(on1 + QStringList{QStringLiteral("save"), file}, runs);
    const double three = TimeThreeAtOnce(workDir.path(), runs);
    if (help < 0 || info < 0 || save < 0 || upload < 0 || one < 0 || three < 0)
        return 1;

    std::printf("ridarovi-cli, median of %d runs each\n", runs);
    std::printf("%-44s %8.1f ms\n", "process start (--help)", help);
    std::printf("%-44s %8.1f ms\n", "start, scan and one Monitor read (info)", info);
    std::printf("%-44s %8.1f ms\n", "save, whole process", save);
    Line("save less info: ten group reads and the file", save - info, ConfigReadsWireMs(), SaveGoal);
    std::printf("%-44s %8.1f ms   goal %.1f ms (1.2 x wire + start)\n", "save against 1.2 x wire + info's start", save,
                SaveGoal * ConfigReadsWireMs() + info);
    std::printf("%-44s %8.1f ms\n", "upload, whole process", upload);
    Line("upload less info: 75 writes", upload - info, UploadWritesWireMs, UploadGoal);
    std::printf("%-44s %8.1f ms\n", "one save alone", one);
    std::printf("%-44s %8.1f ms   ratio %5.2f (goal %.2f)\n", "three saves at once, on three drives", three,
                three / one, ParallelGoal);
    return 0;
}
