// How long opening the motor parameters window takes against a drive with
// real serial timing (115200 baud, 8E1), against the wire time of what the
// opening sends: three group reads and the writes of the values shown.
//
//   ridarovi-bench-motor [openings]    (default 30)
//
// Two runs: the link otherwise idle, and the Monitor group polled back to
// back as the main window does (a read may then be on the wire already when
// the window asks for the link). The drive holds motor type 0, whose button
// is ticked already, so an opening writes the ten edits and nothing else.
#include "bench/BenchSupport.h"
#include "bench/WireTime.h"
#include "comm/WriteValue.h"
#include "config/Frmhmotorparams.h"
#include "sim/DriveSimulator.h"
#include "tests/support/FakeHost.h"
#include "tests/support/SimulatedPorts.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double WriteWireMs(const sim::WriteRecord& write)
{
    return write.function == 6 ? Wire::SingleWriteMs : Wire::MultipleWriteMs(static_cast<int>(write.words.size()));
}

struct Run {
    std::vector<double> openMs;
    double wireMs = 0.0;
    std::size_t writes = 0;
};

Run MeasureOpenings(FakeHost& host, sim::DriveSimulator& drive, int openings)
{
    double readsWireMs = 0.0;
    for (const int group : MotorParams::OpeningGroups)
        readsWireMs += Wire::ReadMs(RegisterMap::Groups[group].Count + 1);  // the master reads one word more
    Run run;
    for (int i = 0; i < openings; ++i) {
        drive.ClearWrites();
        const auto start = std::chrono::steady_clock::now();
        QPointer<TfrmMotorParams> window = host.Open<TfrmMotorParams>();
        run.openMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (window.isNull() || window->IsClosed()) {
            std::fprintf(stderr, "the window did not open\n");
            std::exit(1);
        }
        double wire = readsWireMs;
        for (const sim::WriteRecord& write : drive.Writes())
            wire += WriteWireMs(write);
        run.wireMs = wire;
        run.writes = drive.Writes().size();
        window->CloseWindow();
        delete window.data();
        RunEventLoop(20);
    }
    return run;
}

// The same transfers made directly on the link, without a window: what the
// link itself costs.
std::vector<double> MeasureTransfers(TThModComm& comm, int rounds)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (const int group : MotorParams::OpeningGroups)
            comm.ReadGroup(group);
        for (const MotorParams::EditField& field : MotorParams::Edits) {
            double value = 0.0;
            comm.GetValue(field.reg, value);
            WriteValue(comm, field.reg, value);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        RunEventLoop(20);
    }
    return ms;
}

// The window built without a drive: its widgets alone.
std::vector<double> MeasureOfflineBuild(int rounds)
{
    FakeHost offline;
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto* window = new TfrmMotorParams(offline);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        delete window;
    }
    return ms;
}

void Report(const char* title, const Run& run)
{
    const double median = Percentile(run.openMs, 0.5);
    std::printf("%s: %zu openings\n", title, run.openMs.size());
    std::printf("  opening:    median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n", median,
                Percentile(run.openMs, 0.95), Percentile(run.openMs, 1.0));
    std::printf("  wire time:  %.2f ms (3 group reads of 13, 5 and 5 registers, %zu writes)\n", run.wireMs, run.writes);
    std::printf("  ratio:      median %.2f, 95th percentile %.2f (goal 1.3 at most)\n", median / run.wireMs,
                Percentile(run.openMs, 0.95) / run.wireMs);
}

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    WireTimedBench bench;
    if (bench.Drive() == nullptr)
        return 1;
    sim::DriveSimulator& drive = *bench.Drive();
    drive.SetRegister(RegMotorType, 0);

    FakeHost host;
    if (!host.Connect()) {
        std::fprintf(stderr, "not online\n");
        return 1;
    }
    std::printf("Motor parameters window opened against the simulated drive, wire timing 115200 8E1\n");
    const Run idle = MeasureOpenings(host, drive, openings);
    Report("Link otherwise idle", idle);
    const std::vector<double> transfers = MeasureTransfers(host.Comm(), openings);
    std::printf("  the same transfers without a window: median %.2f ms (%.2f of the wire time)\n",
                Percentile(transfers, 0.5), Percentile(transfers, 0.5) / idle.wireMs);
    const std::vector<double> build = MeasureOfflineBuild(openings);
    std::printf("  the window's widgets built without a drive: median %.2f ms\n", Percentile(build, 0.5));

    if (!host.StartMonitorPoll()) {
        std::fprintf(stderr, "the Monitor poll did not start\n");
        return 1;
    }
    RunEventLoop(500);
    const Run polled = MeasureOpenings(host, drive, openings);
    Report("Monitor group polled back to back", polled);
    std::printf("  an opening may first wait for a Monitor read already on the wire: %.2f ms\n", Wire::MonitorReadMs);
    host.Disconnect();
    return 0;
}
