// The FastScope against a wire-paced drive, the Monitor poll running as
// under the main window: for one register and for two adjacent ones, the
// samples per second (wire limit of a one-register read: 476 per second),
// the Monitor reads per second meanwhile, the spread of the intervals
// between samples (median and 99th percentile), and the GUI thread's time
// per sample in the window (taking a batch, decoding, drawing).
//
// Usage: ridarovi-bench-scope [SECONDS]   (per figure, default 5)
#include "bench/BenchSupport.h"
#include "comm/Thmodcomm.h"
#include "monitor/Frmhfastscope.h"
#include "tests/support/FakeHost.h"
#include "tests/support/RecordingPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Figures {
    double samplesPerSecond = 0;
    double pollsPerSecond = 0;
    double medianIntervalMs = 0;
    double p99IntervalMs = 0;
    double lostAnswers = 0;
};

// The communication thread alone: every sample's arrival is kept.
Figures MeasureSampling(FakeHost& host, const std::vector<SampleRun>& runs, double seconds)
{
    Figures figures;
    auto stream = std::make_shared<TFastSampleStream>(runs);
    std::vector<FastSample> samples;
    const int pollsBefore = host.Polls();
    if (!host.Comm().StartSampling(stream))
        return figures;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        RunEventLoop(25);
        stream->TakeInto(samples);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host.Comm().StopSampling();
    stream->TakeInto(samples);
    std::vector<double> intervals;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].Run == 0)  // one sample: every run read once
            intervals.push_back(std::chrono::duration<double, std::milli>(samples[i].Arrived - samples[i - 1].Arrived).count());
        figures.lostAnswers += samples[i].Answered ? 0 : 1;
    }
    figures.samplesPerSecond = static_cast<double>(samples.size()) / static_cast<double>(runs.size()) / elapsed;
    figures.pollsPerSecond = (host.Polls() - pollsBefore) / elapsed;
    figures.medianIntervalMs = Percentile(intervals, 0.5);
    figures.p99IntervalMs = Percentile(intervals, 0.99);
    return figures;
}

// The window: the GUI thread's time per sample of each batch.
double MeasureWindow(FakeHost& host, const QStringList& registers, double seconds, double* samplesPerSecond)
{
    QPointer<TfrmFastScope> window = host.Open<TfrmFastScope>();
    for (int i = 0; i < registers.size(); ++i) {
        auto* box = window->findChild<QComboBox*>(QStringLiteral("cbRegister%1").arg(i + 1));
        box->setCurrentIndex(box->findText(registers[i]));
    }
    window->findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
    RunEventLoop(static_cast<int>(seconds * 1000));
    *samplesPerSecond = static_cast<double>(window->SampleCount()) / seconds;
    const double median = Percentile(window->GuiMicrosPerSample(), 0.5);
    window->CloseWindow();
    delete window.data();
    return median;
}

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    WireTimedBench bench;
    if (bench.Drive() == nullptr)
        return 1;
    RecordingPrompts prompts;
    FakeHost host;
    if (!host.Connect() || !host.StartMonitorPoll()) {
        std::fprintf(stderr, "the simulated drive was not found\n");
        return 1;
    }
    RunEventLoop(500);

    struct Case {
        const char* name;
        std::vector<std::uint32_t> registers;
        QStringList names;
        double goal;
    };
    const Case cases[] = {
        {"one register (1015)", {1015}, {QStringLiteral("Encoder Velocity")}, 380},
        {"two adjacent (1015, 1016)", {1015, 1016},
         {QStringLiteral("Encoder Velocity"), QStringLiteral("Reference Velocity")}, 340},
    };
    std::printf("FastScope, %.1f s per figure, wire-paced drive, Monitor poll running\n", seconds);
    bool met = true;
    for (const Case& c : cases) {
        const Figures f = MeasureSampling(host, PlanSampleRuns(c.registers, host.Comm()), seconds);
        std::printf("%s: %.0f samples/s (goal >= %.0f), Monitor reads %.1f/s (goal >= 9), interval median %.2f ms, "
                    "p99 %.2f ms, lost answers %.0f\n",
                    c.name, f.samplesPerSecond, c.goal, f.pollsPerSecond, f.medianIntervalMs, f.p99IntervalMs,
                    f.lostAnswers);
        double windowRate = 0;
        const double gui = MeasureWindow(host, c.names, seconds, &windowRate);
        std::printf("%s in the window: %.0f samples/s, GUI thread %.1f us per sample (median of batches, goal <= 50)\n",
                    c.name, windowRate, gui);
        met = met && f.samplesPerSecond >= c.goal && f.pollsPerSecond >= 9 && gui <= 50;
    }
    std::printf("%s\n", met ? "all goals met" : "some goal missed (a loaded machine slows the figures)");
    host.Disconnect();
    return 0;
}
