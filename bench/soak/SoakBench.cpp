// Fault soak: the communication thread polls the Monitor group back to back
// while parameter uploads, saves and EEPROM commands run, against a drive
// with real 115200 baud timing that suffers every line fault at random,
// unplugged and plugged again now and then; after each loss of the link the
// drive watch finds the drive again and the soak goes on with the link it
// found, as the main window does. It counts what must never happen and
// prints the figures:
//   stale polls       a Monitor answer older than its request (the drive's
//                     read counter, register 1046, not past its value when
//                     the read was posted)
//   altered           after an upload, a register the report did not name as
//                     failed holding anything but the file's value
//   false success     an EEPROM command reported done that the drive never got,
//                     a save reported done whose file differs from the drive
//   missed reconnects a drive plugged in again that the watch did not find
//                     within 10 s
//   hangs             the GUI thread not coming round for 20 s (the process
//                     aborts with a core, which CI reports as a crash)
// and the file descriptors and resident memory after warm-up and at the end.
//
//   ridarovi-soak [SECONDS] [SEED]     (default 60 s, seed from the clock)
// Exits 1 when any of the counts is not zero or descriptors grew.
#include "bench/BenchSupport.h"
#include "comm/DriveWatch.h"
#include "comm/Thmodcomm.h"
#include "params/Frmhconfigload.h"
#include "params/SaveParameters.h"
#include "tests/support/ConnectionDoubles.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/SimulatedPorts.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace {

using RawConfig = std::map<std::uint16_t, std::uint16_t>;

struct Counts {
    long polls = 0, stalePolls = 0;
    long uploads = 0, uploadsClean = 0, reportedFailed = 0, altered = 0, failedButArrived = 0;
    long saves = 0, savesDone = 0, badSaves = 0;
    long eepromCommands = 0, eepromDone = 0, falseEeprom = 0;
    long connections = 0, faults = 0, unplugs = 0;
    long reconnects = 0, missedReconnects = 0;
    std::vector<double> reconnectMs;  // from the loss seen to the drive's link taken
};

constexpr int ReconnectWaitMs = 10000;

// Every word of the configuration groups as the drive holds it.
RawConfig DriveConfig(const sim::DriveSimulator& drive)
{
    RawConfig raw;
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg) {
            const RegisterDescriptor* d = RegisterMap::Find(static_cast<std::uint32_t>(reg));
            if (d == nullptr || d->Access != AccessReadWrite)
                continue;
            raw[static_cast<std::uint16_t>(reg)] = drive.Register(static_cast<std::uint16_t>(reg));
            if (d->Is32Bit == 1)
                raw[static_cast<std::uint16_t>(reg + 1)] = drive.Register(static_cast<std::uint16_t>(reg + 1));
        }
    }
    return raw;
}

void PutConfig(sim::DriveSimulator& drive, const RawConfig& raw)
{
    for (const auto& [reg, word] : raw)
        drive.SetRegister(reg, word);
}

long FileDescriptors()
{
    return static_cast<long>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

long ResidentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// A saved file's text without the moment it was saved.
QString WithoutDate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression date(QStringLiteral("Date=\"[^\"]*\""));
    return QString::fromUtf8(file.readAll()).remove(date);
}

class Soak {
public:
    Soak(sim::DriveSimulator& drive, const QString& dir, unsigned seed) : drive(drive), dir(dir), random(seed) {}

    bool Prepare();
    void Run(int seconds);
    const Counts& Figures() const { return counts; }
    std::atomic<long> heartbeat{0};

private:
    bool Connect();
    bool Serve(OwnedLink found, std::uint8_t port);
    bool Reconnect();
    void Disconnect();
    void Upload(int which);
    void Save();
    void Eeprom();
    void MaybeInjectFault();
    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

    sim::DriveSimulator& drive;
    QString dir;
    std::mt19937 random;
    Counts counts;
    RecordingOwner owner;
    MonitorPoller poller;
    std::shared_ptr<TThModComm> comm;
    std::uint16_t tagWhenPosted = 0;
    QString files[2];
    RawConfig fileConfig[2];
    TfrmCfgLoad window;
    QTimer faults;  // line faults at random moments, whatever runs
};

bool Soak::Prepare()
{
    window.FinalWaitMs = 0;
    faults.setSingleShot(true);
    QObject::connect(&faults, &QTimer::timeout, &window, [this] {
        MaybeInjectFault();
        faults.start(100 + Pick(500));
    });
    poller.onPoll = [this](TThModComm& polled) {
        ++counts.polls;
        ++heartbeat;
        // Answers carry the drive's read count when they were served.
        const auto newer =
            static_cast<std::uint16_t>(polled.RawRegisters[sim::DriveSimulator::SequenceTagRegister] - tagWhenPosted);
        if (newer == 0 || newer > 0x8000)
            ++counts.stalePolls;
        tagWhenPosted = drive.Register(sim::DriveSimulator::SequenceTagRegister);
    };
    // Saved files carry the firmware version the Monitor poll brings.
    if (!Connect() || !WaitUntil([&] { return counts.polls > 0; }, 5000))
        return false;
    // Two files: the drive as it starts, and the same with a few words changed.
    const RawConfig original = DriveConfig(drive);
    RawConfig changed = original;
    int altered = 0;
    for (auto& [reg, word] : changed) {
        const RegisterDescriptor* d = RegisterMap::Find(reg);
        if (d != nullptr && d->Is32Bit == 0 && word < 30000 && reg % 3 == 0 && altered < 8) {
            ++word;
            ++altered;
        }
    }
    const RawConfig sources[2] = {original, changed};
    for (int i = 0; i < 2; ++i) {
        PutConfig(drive, sources[i]);
        files[i] = QDir(dir).filePath(QStringLiteral("soak-%1.xml").arg(i));
        if (!SaveParameters(*comm, files[i], QLocale::c()))
            return false;
        fileConfig[i] = sources[i];
    }
    PutConfig(drive, original);
    return true;
}

bool Soak::Connect()
{
    return Serve(nullptr, 0);
}

// A new connection: a scan, or the link the watch found.
bool Soak::Serve(OwnedLink found, std::uint8_t port)
{
    owner.notifications.clear();
    comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    if (found)
        comm->AdoptLink(std::move(found), port);
    comm->start();
    if (!WaitUntil([&] { return !owner.notifications.empty(); }, 15000) || !owner.notifications.front()) {
        Disconnect();
        return false;
    }
    ++counts.connections;
    tagWhenPosted = drive.Register(sim::DriveSimulator::SequenceTagRegister);
    poller.running = true;
    poller.Start(*comm);
    return true;
}

// After a loss: the watch waits for the drive on its port (and all ports
// every 5 s) and the new connection takes the link it found.
bool Soak::Reconnect()
{
    std::atomic<bool> answered{false};
    QElapsedTimer clock;
    clock.start();
    TDriveWatch watch(1, TThModComm::DefaultBaudRate, [&answered] { answered.store(true); });
    if (!WaitUntil([&] { return answered.load(); }, ReconnectWaitMs)) {
        ++counts.missedReconnects;
        return false;
    }
    std::uint8_t port = 0;
    OwnedLink found = watch.TakeFound(port);
    counts.reconnectMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    ++counts.reconnects;
    return Serve(std::move(found), port);
}

void Soak::Disconnect()
{
    if (!comm)
        return;
    poller.running = false;
    comm->RequestStop();
    comm->WaitForEnd();
    comm.reset();
}

void Soak::MaybeInjectFault()
{
    if (Pick(3) != 0)
        return;
    ++counts.faults;
    const int kind = Pick(8);
    if (kind == 7) {
        drive.InjectLateReply(100 + Pick(1100), 1);
        return;
    }
    static constexpr sim::FaultKind Kinds[] = {sim::FaultKind::NoReply,       sim::FaultKind::BadChecksum,
                                               sim::FaultKind::HalfFrame,     sim::FaultKind::LateReply,
                                               sim::FaultKind::GarbageBefore, sim::FaultKind::ExceptionReply,
                                               sim::FaultKind::WrongSlave};
    drive.InjectFault(Kinds[kind], 1 + Pick(2));
}

void Soak::Upload(int which)
{
    ++counts.uploads;
    const std::size_t writesBefore = drive.Writes().size();
    auto& close = *window.findChild<QPushButton*>(QStringLiteral("btnClose"));
    const auto& report = *window.findChild<QTreeWidget*>(QStringLiteral("lvReport"));
    std::set<std::uint16_t> failed;
    QTimer finished;
    finished.setInterval(5);
    QObject::connect(&finished, &QTimer::timeout, &window, [&] {
        ++heartbeat;
        if (!window.isVisible() || !close.isEnabled())
            return;
        finished.stop();
        for (int i = 0; i < report.topLevelItemCount(); ++i)
            failed.insert(static_cast<std::uint16_t>(report.topLevelItem(i)->text(1).toUInt()));
        close.click();
    });
    if (!window.StartUpload(files[which], comm))
        return;
    finished.start();
    window.exec();
    drive.ClearFaults();
    counts.reportedFailed += static_cast<long>(failed.size());
    counts.uploadsClean += failed.empty() ? 1 : 0;
    const RawConfig now = DriveConfig(drive);
    // From here on the drive holds the file, as a clean upload leaves it.
    PutConfig(drive, fileConfig[which]);
    if (failed.count(0) != 0)  // stopped before its registers: the file could not be read
        return;
    const std::vector<sim::WriteRecord> writes = drive.Writes();
    for (const auto& [reg, word] : fileConfig[which]) {
        const RegisterDescriptor* d = RegisterMap::Find(reg);
        const std::uint16_t first = d != nullptr ? reg : static_cast<std::uint16_t>(reg - 1);  // high word of 32 bits
        if (failed.count(first) == 0) {
            counts.altered += now.at(reg) != word ? 1 : 0;
            continue;
        }
        for (std::size_t i = writesBefore; i < writes.size(); ++i)
            counts.failedButArrived += writes[i].reg == first && reg == first ? 1 : 0;
    }
}

void Soak::Save()
{
    ++counts.saves;
    MaybeInjectFault();  // the poll's faults do not reach a synchronous transfer otherwise
    const QString path = QDir(dir).filePath(QStringLiteral("soak-save.xml"));
    QFile::remove(path);
    const RawConfig before = DriveConfig(drive);
    if (!SaveParameters(*comm, path, QLocale::c()))
        return;
    ++counts.savesDone;
    drive.ClearFaults();
    // A drive holding one of the two files saves that file again.
    for (int i = 0; i < 2; ++i) {
        if (before != fileConfig[i] || WithoutDate(path) == WithoutDate(files[i]))
            continue;
        ++counts.badSaves;
        const QString kept = QDir(dir).filePath(QStringLiteral("bad-save-%1.xml").arg(counts.badSaves));
        QFile::copy(path, kept);
        const QStringList got = WithoutDate(path).split(QLatin1Char('\n'));
        const QStringList want = WithoutDate(files[i]).split(QLatin1Char('\n'));
        for (int line = 0; line < std::min(got.size(), want.size()); ++line) {
            if (got[line] != want[line])
                std::fprintf(stderr, "saved: %s\nexpected: %s\n", qPrintable(got[line]), qPrintable(want[line]));
        }
    }
}

void Soak::Eeprom()
{
    ++counts.eepromCommands;
    MaybeInjectFault();
    const std::size_t writesBefore = drive.Writes().size();
    if (!comm->SaveToEeprom())
        return;
    ++counts.eepromDone;
    const std::vector<sim::WriteRecord> writes = drive.Writes();
    bool arrived = false;
    for (std::size_t i = writesBefore; i < writes.size(); ++i)
        arrived = arrived || (writes[i].reg == RegSaveConfigToEeprom &&
                              writes[i].words == std::vector<std::uint16_t>{EepromSaveCommand});
    counts.falseEeprom += arrived ? 0 : 1;
}

void Soak::Run(int seconds)
{
    QElapsedTimer clock;
    clock.start();
    faults.start(100);
    while (clock.elapsed() < seconds * 1000LL) {
        ++heartbeat;
        // The drive's logs grow with every request; kept short, the memory
        // figures are the tool's.
        drive.ClearWrites();
        drive.ClearRequests();
        if (!comm || comm->IsTerminated() || !comm->IsConnected()) {
            Disconnect();
            drive.ClearFaults();
            if (!drive.Plugged())
                drive.Replug();
            if (!Reconnect())
                Connect();
            continue;
        }
        switch (Pick(10)) {
        case 0:
        case 1:
        case 2:
            Upload(Pick(2));
            break;
        case 3:
        case 4:
            Save();
            break;
        case 5:
            Eeprom();
            break;
        case 6:
            if (Pick(4) == 0) {
                ++counts.unplugs;
                drive.Unplug();
                RunEventLoop(200 + Pick(4000));
                drive.Replug();
            }
            break;
        default:
            RunEventLoop(100 + Pick(400));
            break;
        }
    }
    faults.stop();
    Disconnect();
}

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("does not support raise")))  // the offscreen platform, at every exec
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    RecordingPrompts prompts;  // the tool's boxes are counted, not shown
    WireTimedBench bench;
    sim::DriveSimulator* drive = bench.Drive();
    if (drive == nullptr)
        return 1;
    Soak soak(*drive, bench.Directory(), seed);

    std::atomic<bool> running{true};
    std::thread watchdog([&] {
        long last = -1;
        int quiet = 0;
        while (running.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const long now = soak.heartbeat.load();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            if (quiet >= 40) {
                std::fprintf(stderr, "HANG: the GUI thread has not come round for 20 s\n");
                std::abort();
            }
        }
    });

    int result = 1;
    if (!soak.Prepare()) {
        std::fprintf(stderr, "could not connect and save the two parameter files\n");
    } else {
        const long fdsStart = FileDescriptors();
        const long rssStart = ResidentKiB();
        soak.Run(seconds);
        const long fdsEnd = FileDescriptors();
        const long rssEnd = ResidentKiB();
        const Counts& c = soak.Figures();
        std::printf("soak of %d s, seed %u\n", seconds, seed);
        std::printf("connections %ld, faults injected %ld, unplugs %ld, messages shown %lld\n", c.connections, c.faults,
                    c.unplugs, static_cast<long long>(prompts.Messages().size()));
        std::printf("monitor polls %ld, stale polls %ld\n", c.polls, c.stalePolls);
        std::printf("automatic reconnects %ld (loss seen to link found: median %.0f ms, max %.0f ms), missed %ld\n",
                    c.reconnects, Percentile(c.reconnectMs, 0.5), Percentile(c.reconnectMs, 1.0), c.missedReconnects);
        std::printf(
            "uploads %ld (clean %ld), registers reported failed %ld, altered %ld, reported failed but "
            "arrived %ld\n",
            c.uploads, c.uploadsClean, c.reportedFailed, c.altered, c.failedButArrived);
        std::printf("saves %ld (done %ld), saved files differing from the drive %ld\n", c.saves, c.savesDone,
                    c.badSaves);
        std::printf("EEPROM commands %ld (done %ld), done but never arrived %ld\n", c.eepromCommands, c.eepromDone,
                    c.falseEeprom);
        std::printf("file descriptors %ld -> %ld, resident memory %ld KiB -> %ld KiB\n", fdsStart, fdsEnd, rssStart,
                    rssEnd);
        const bool clean = c.stalePolls == 0 && c.altered == 0 && c.badSaves == 0 && c.falseEeprom == 0 &&
                           c.missedReconnects == 0 && fdsEnd <= fdsStart && c.polls > 0;
        std::printf("%s\n", clean ? "soak clean" : "SOAK FOUND FAULTS");
        result = clean ? 0 : 1;
    }
    running.store(false);
    watchdog.join();
    return result;
}
