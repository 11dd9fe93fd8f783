// The drive link end to end: Monitor polls through the queue, the master
// layer, the decode on the GUI thread, the callback and the re-post, and the
// time the port scan takes to find a drive or to give up.
//
// Usage: ridarovi-bench-link [SECONDS]   (polling time per figure, default 5)
#include "bench/BenchSupport.h"
#include "bench/WireTime.h"
#include "comm/Thmodcomm.h"
#include "tests/support/ConnectionDoubles.h"
#include "tests/support/SimulatedPorts.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// Sums user and system time of every thread of the process, whole seconds plus microseconds; only
// differences of two calls are used, for CPU per poll.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The thread begins scanning as it starts and reports to `owner`; the first entry of
// owner.notifications tells whether a drive was found.
std::shared_ptr<TThModComm> StartThread(RecordingOwner& owner)
{
    auto comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    comm->start();
    return comm;
}

// Stops a scan that may still be running, then the thread itself, and blocks until it has ended,
// so the caller's owner is not notified after it goes out of scope.
void EndThread(const std::shared_ptr<TThModComm>& comm)
{
    comm->RequestScanStop();
    comm->PostStop();
    comm->WaitForEnd();
}

// A shared machine disturbs single figures, so polling is measured in
// several windows: the median is the typical rate, the best what the link
// does when nothing else runs.
constexpr int PollWindows = 5;

// Filled by MeasurePolling; rates holds one entry per window only when the drive was found, so
// Median and Best are read only when ok.
struct PollFigures {
    bool ok = false;
    std::vector<double> rates;  // polls per second in each window
    int polls = 0;
    double cpuSeconds = 0;

    // Takes the upper middle of a sorted copy: with 5 windows, index 2; with 4, index 2, the third
    // value.
    double Median() const
    {
        std::vector<double> sorted = rates;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Best() const { return *std::max_element(rates.begin(), rates.end()); }
};

// Starts the drive simulator as a separate process on its own link, points the port scan at that
// link, and measures Monitor polls over PollWindows windows once the thread reports a drive; ok
// stays false when the simulator, the drive or the link at the end fails.
PollFigures MeasurePolling(const QString& directory, bool wireTiming, double seconds)
{
    PollFigures figures;
    // Each mode gets its own link path in the shared directory, so the second simulator never
    // meets the first one's link.
    const QString link = directory + (wireTiming ? QStringLiteral("/paced") : QStringLiteral("/instant"));
    QProcess drive;
    QStringList arguments{QStringLiteral("--link"), link};
    if (wireTiming)
        arguments << QStringLiteral("--wire-timing");
    drive.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    drive.start(QStringLiteral(RIDAROVI_DRIVE_SIM_PROGRAM), arguments);
    // The link file appears only once the simulator has set it up, so both the process start and
    // the file are awaited.
    if (!drive.waitForStarted(5000) || !WaitUntil([&] { return QFileInfo::exists(link); }, 5000)) {
        std::fprintf(stderr, "the drive simulator did not start\n");
        return figures;
    }
    // Set before the thread starts, so its scan sees the simulator's link.
    qputenv(SerialPortsVariable, link.toLocal8Bit());

    RecordingOwner owner;
    std::shared_ptr<TThModComm> comm = StartThread(owner);
    if (WaitUntil([&] { return !owner.notifications.empty(); }, 10000) && owner.notifications.front()) {
        MonitorPoller poller;
        poller.Start(*comm);
        // Settling keeps the first poll's startup out of the windows.
        RunEventLoop(500);  // settle before measuring
        const double cpuBefore = ProcessCpuSeconds();
        const int pollsBefore = poller.polls;
        for (int window = 0; window < PollWindows; ++window) {
            const int windowStart = poller.polls;
            QElapsedTimer clock;
            clock.start();
            // With 5 seconds each window runs 1000 ms.
            RunEventLoop(static_cast<int>(seconds * 1000 / PollWindows));
            // Divides by the measured time, not the nominal window, since the event loop can
            // overrun; 950 polls in 1.0 s gives 950 polls/s.
            figures.rates.push_back((poller.polls - windowStart) / (clock.nsecsElapsed() / 1e9));
        }
        figures.polls = poller.polls - pollsBefore;
        figures.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
        // A link that dropped during the windows makes the whole figure count as failed.
        figures.ok = comm->IsConnected();
        // Stops the poller re-posting reads before the thread is ended.
        poller.running = false;
    } else {
        std::fprintf(stderr, "the drive was not found\n");
    }
    EndThread(comm);
    qunsetenv(SerialPortsVariable);
    drive.terminate();
    drive.waitForFinished(5000);
    return figures;
}

// Milliseconds from the start of the thread to the owner's first notification.
double MeasureScan(bool expectFound)
{
    RecordingOwner owner;
    QElapsedTimer clock;
    double elapsedMs = 0;
    // Only the first notification sets the time; later changes leave it as it was.
    owner.onChange = [&](bool) {
        if (owner.notifications.size() == 1)
            elapsedMs = clock.nsecsElapsed() / 1e6;
    };
    clock.start();
    std::shared_ptr<TThModComm> comm = StartThread(owner);
    const bool told = WaitUntil([&] { return !owner.notifications.empty(); }, 60000);
    const bool asExpected = told && owner.notifications.front() == expectFound;
    EndThread(comm);
    owner.onChange = nullptr;
    // -1 marks a run with no notification within 60 s or with the wrong outcome; PrintScan prints
    // any such set as FAILED.
    return asExpected ? elapsedMs : -1.0;
}

// Options for a simulated drive with silent set, used for the ports the scan has to pass over.
sim::DriveSimulatorOptions Silent()
{
    sim::DriveSimulatorOptions options;
    options.silent = true;
    return options;
}

void PrintScan(const char* what, const std::vector<double>& ms)
{
    // One failed run marks the whole line FAILED, with no figures.
    if (std::any_of(ms.begin(), ms.end(), [](double m) { return m < 0; })) {
        std::printf("  %-44s FAILED\n", what);
        return;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-44s median %7.1f ms   (min %.1f, max %.1f, %zu runs)\n", what, sorted[sorted.size() / 2],
                sorted.front(), sorted.back(), sorted.size());
}

// A drive polled back to back behind port 1 of `directory`, in this process so
// that faults can be injected; wire-paced like a real line.
class PolledDrive {
public:
    // Every step that fails returns early and leaves ok false; ok needs five decoded polls within
    // 5 s.
    explicit PolledDrive(const QString& directory) : ports(directory)
    {
        sim::DriveSimulatorOptions options;
        options.wireTiming = true;
        drive = ports.AddDrive(1, options);
        if (drive == nullptr)
            return;
        comm = StartThread(owner);
        if (!WaitUntil([&] { return !owner.notifications.empty(); }, 10000) || !owner.notifications.front())
            return;
        // Poll times are in milliseconds since the clock started just before polling.
        poller.onPoll = [this](TThModComm&) { pollTimes.push_back(clock.nsecsElapsed() / 1e6); };
        clock.start();
        poller.Start(*comm);
        ok = WaitUntil([&] { return poller.polls >= 5; }, 5000);
    }
    ~PolledDrive()
    {
        // Callbacks capture this and local state, so they are cleared before the thread is ended.
        poller.running = false;
        poller.onPoll = nullptr;
        owner.onChange = nullptr;
        // comm is empty when the drive could not be added.
        if (comm)
            EndThread(comm);
    }

    // The longest pause between two decoded polls around one lost answer.
    double GapAroundALostAnswer()
    {
        const std::size_t before = pollTimes.size();
        drive->InjectFault(sim::FaultKind::NoReply);
        // Waits until the single fault has been used and five more polls have arrived after it.
        if (!WaitUntil([&] { return drive->PendingFaults() == 0 && pollTimes.size() >= before + 5; }, 10000))
            return -1.0;
        double gap = 0;
        // Starting at `before` reads pollTimes[before - 1], which exists because ok required five
        // polls; times 100, 112, 350, 362 ms give a gap of 238 ms.
        for (std::size_t i = before; i < pollTimes.size(); ++i)
            gap = std::max(gap, pollTimes[i] - pollTimes[i - 1]);
        return gap;
    }

    // From the drive falling silent to the owner hearing the link is lost.
    double TimeToNoticeSilence()
    {
        QElapsedTimer silence;
        double noticed = -1.0;
        owner.onChange = [&](bool connected) {
            if (!connected)
                noticed = silence.nsecsElapsed() / 1e6;
        };
        silence.start();
        // So many NoReply faults keep the drive silent for the rest of the run.
        drive->InjectFault(sim::FaultKind::NoReply, 1000000);
        WaitUntil([&] { return noticed >= 0; }, 30000);
        // -1 when the loss was not reported within 30 s.
        return noticed;
    }

    bool ok = false;

private:
    SimulatedPorts ports;
    sim::DriveSimulator* drive = nullptr;
    RecordingOwner owner;
    MonitorPoller poller;
    std::shared_ptr<TThModComm> comm;
    QElapsedTimer clock;
    std::vector<double> pollTimes;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least 0.5 s; a non-numeric argument reads as 0 and so also gives 0.5.
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 5.0;
    QTemporaryDir directory;
    if (!directory.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    int failures = 0;

    std::printf("Drive link benchmark (%.1f s of polling per figure, in %d windows)\n\n", seconds, PollWindows);
    std::printf("Monitor group polls (47 registers), queue -> library -> GUI decode -> callback -> re-post\n");
    const PollFigures paced = MeasurePolling(directory.path(), true, seconds);
    if (paced.ok) {
        std::printf(
            "  wire-paced drive (115200 8E1)  median %6.1f polls/s = %5.1f %% of the wire limit %.1f/s"
            " (goal >= 95 %%)\n",
            paced.Median(), 100.0 * paced.Median() / Wire::MonitorPollsPerSecond, Wire::MonitorPollsPerSecond);
        std::printf("                                 best   %6.1f polls/s = %5.1f %%\n", paced.Best(),
                    100.0 * paced.Best() / Wire::MonitorPollsPerSecond);
        std::printf("                                 windows");
        for (double rate : paced.rates)
            std::printf(" %.1f", rate);
        std::printf(" polls/s\n");
        // Microseconds of process CPU per poll: 2 s CPU over 40000 polls gives 50 us.
        std::printf("                                 %8.1f us CPU per poll (tool process)\n",
                    1e6 * paced.cpuSeconds / paced.polls);
    } else {
        std::printf("  wire-paced drive               FAILED\n");
        ++failures;
    }
    const PollFigures instant = MeasurePolling(directory.path(), false, seconds);
    if (instant.ok) {
        std::printf("  unpaced drive (pty speed)      median %6.0f polls/s, best %.0f\n", instant.Median(),
                    instant.Best());
        std::printf("                                 %8.1f us CPU per poll (tool process)\n",
                    1e6 * instant.cpuSeconds / instant.polls);
    } else {
        std::printf("  unpaced drive                  FAILED\n");
        ++failures;
    }

    std::printf("\nFaults on a wire-paced line while polling\n");
    {
        std::vector<double> gaps;
        // Three drives, each in its own directory, three lost answers each: nine gaps; a drive
        // that never came up adds three -1 entries.
        for (int run = 0; run < 3; ++run) {
            const QString place = directory.filePath(QStringLiteral("lost-%1").arg(run));
            QDir().mkpath(place);
            PolledDrive polled(place);
            for (int i = 0; i < 3; ++i)
                gaps.push_back(polled.ok ? polled.GapAroundALostAnswer() : -1.0);
        }
        PrintScan("pause in polling around one lost answer:", gaps);
        // Adds at most one failure per figure, however many runs failed.
        failures += std::any_of(gaps.begin(), gaps.end(), [](double g) { return g < 0; });

        std::vector<double> notice;
        for (int run = 0; run < 3; ++run) {
            const QString place = directory.filePath(QStringLiteral("silent-drive-%1").arg(run));
            QDir().mkpath(place);
            PolledDrive polled(place);
            notice.push_back(polled.ok ? polled.TimeToNoticeSilence() : -1.0);
        }
        PrintScan("drive falls silent -> connection lost:", notice);
        failures += std::any_of(notice.begin(), notice.end(), [](double n) { return n < 0; });
    }

    std::printf("\nPort scan, from thread start to the owner's notification\n");
    {
        // The scan passes a missing port 1 and a silent port 2 before it finds the drive on port
        // 3.
        QDir().mkpath(directory.filePath(QStringLiteral("find")));
        SimulatedPorts ports(directory.filePath(QStringLiteral("find")));
        ports.AddMissing(1);
        const bool started = ports.AddDrive(2, Silent()) != nullptr && ports.AddDrive(3) != nullptr;
        std::vector<double> runs;
        for (int i = 0; i < 5 && started; ++i)
            runs.push_back(MeasureScan(true));
        // The -1 makes PrintScan report FAILED and the check below count it.
        if (!started)
            runs.push_back(-1);
        PrintScan("drive on port 3 behind missing 1, silent 2:", runs);
        failures += runs.back() < 0;
    }
    {
        QDir().mkpath(directory.filePath(QStringLiteral("silent")));
        SimulatedPorts ports(directory.filePath(QStringLiteral("silent")));
        bool started = true;
        // Every port the scan tries is a silent drive, so each run lasts until the scan gives up;
        // hence only two runs.
        for (int port = TThModComm::FirstPort; port <= TThModComm::LastPort; ++port)
            started = started && ports.AddDrive(port, Silent()) != nullptr;
        std::vector<double> runs;
        for (int i = 0; i < 2 && started; ++i)
            runs.push_back(MeasureScan(false));
        if (!started)
            runs.push_back(-1);
        PrintScan("40 silent ports, nothing found:", runs);
        failures += runs.back() < 0;
    }
    // Exit status 1 when any figure failed.
    return failures == 0 ? 0 : 1;
}
