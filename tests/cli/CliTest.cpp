// ridarovi-cli run as a process against simulated drives: the same file as
// the main window's save, the upload's refusals and EEPROM rule, compare's
// exit codes, and what it says when there is no drive or no usable file.
#include "app/ParameterActions.h"
#include "comm/RegisterImage.h"
#include "params/LiveRecording.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/DriveHarness.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/RecordingFile.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// the same; callers that need content check isEmpty or search for text.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERTs end only this helper, not the calling test. Truncate makes a shorter text replace
// all of an earlier file at the same path.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Drops every Date="…" attribute with its value, so two saves made at different moments compare
// equal when the rest matches: `<X Date="any" Firmware_Version="1">` becomes `<X
// Firmware_Version="1">`.
QByteArray WithoutDate(QByteArray text)
{
    return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("Date=\"[^\"]*\"")), QString()).toUtf8();
}

// True if any recorded write went to `reg`, whatever value it carried; the first of each
// DriveWrite pair is the register.
bool HasWriteTo(const sim::DriveSimulator& drive, std::uint16_t reg)
{
    const std::vector<DriveWrite> writes = WritesOf(drive);
    return std::any_of(writes.begin(), writes.end(), [reg](const DriveWrite& w) { return w.first == reg; });
}

class CliOnDrive : public SimulatedDriveTest {
protected:
    // Builds a path inside the fixture's work directory; the name is read as Latin-1.
    QString InWorkDir(const char* name) const { return QDir(WorkDir()).filePath(QString::fromLatin1(name)); }

    // A file saved from the drive as it is now, by the command line itself.
    QString SavedFile(const char* name = "known-good.xml")
    {
        const QString path = InWorkDir(name);
        // No --port is given, so the command line finds the drive by itself. A failed save is
        // reported but the path is still returned, and later steps then fail on the missing file.
        const CliRun run = RunCli({QStringLiteral("--quiet"), QStringLiteral("save"), path});
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        // The save only reads, but clearing here means later write checks see only what the test's
        // own run sends.
        Drive().ClearWrites();
        return path;
    }

    // The saved file with Motor Rated Voltage (an unsigned word) set to 70000, which it cannot hold.
    QString FileWithOutOfRangeValue()
    {
        const QString path = InWorkDir("out-of-range.xml");
        // The pattern takes the element's text up to the next tag, whatever the saved value was.
        // 70000 is above 65535, the largest unsigned 16-bit word.
        const QByteArray text = QString::fromUtf8(FileBytes(SavedFile()))
                                    .replace(QRegularExpression(QStringLiteral("<MotorRatedVoltage>[^<]*<")),
                                             QStringLiteral("<MotorRatedVoltage>70000<"))
                                    .toUtf8();
        // Without this check a file lacking the tag would go through unchanged, and the upload
        // tests would quietly run on a valid file.
        EXPECT_TRUE(text.contains("<MotorRatedVoltage>70000<"));
        WriteBytes(path, text);
        Drive().ClearWrites();
        return path;
    }
};

TEST_F(CliOnDrive, SaveWritesTheSameFileAsTheMainWindowsSave)
{
    // Both the prompts and the GUI connection live only in this block, so they are gone before the
    // command line opens the same port.
    const QString guiFile = InWorkDir("gui.xml");
    {
        RecordingPrompts prompts;
        DriveConnection gui;
        ASSERT_NO_FATAL_FAILURE(gui.Connect(PortPath(1)));
        // The queued answer stands in for the file dialog that SaveParametersFlow opens.
        prompts.QueueFileAnswer(guiFile);
        SaveParametersFlow(Online, gui.comm);
        gui.Disconnect();  // the port is free again for the command line
    }
    const QString cliFile = InWorkDir("cli.xml");
    // The port is given here as its path; other tests pass the number "1", and both forms are
    // accepted.
    const CliRun run = RunCli({QStringLiteral("--port"), PortPath(1), QStringLiteral("save"), cliFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Parameters saved successfully.")) << run.err.constData();

    const QByteArray gui = FileBytes(guiFile);
    const QByteArray cli = FileBytes(cliFile);
    ASSERT_FALSE(gui.isEmpty());
    // Proves the date attribute is there, so the equality below is not merely two files that both
    // lack one.
    EXPECT_TRUE(cli.contains("Date=\""));
    EXPECT_EQ(WithoutDate(cli), WithoutDate(gui));
}

TEST_F(CliOnDrive, UploadOfAnOutOfRangeValueExitsFiveAndNamesTheRegister)
{
    const QString file = FileWithOutOfRangeValue();
    // Exit code 5 is a partial upload: 75 registers are sent, one is refused, 74 reach the drive.
    const CliRun run = RunCli({QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("upload"), file});
    EXPECT_EQ(run.exitCode, 5) << run.err.constData();
    EXPECT_TRUE(run.out.contains("not written: 2102 Motor Rated Voltage")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("74 of 75 registers written")) << run.out.constData();
    EXPECT_FALSE(HasWriteTo(Drive(), 2102));
    // Register 2101 is written although 2102 was refused, so the refusal skips one register and
    // does not end the upload.
    EXPECT_TRUE(HasWriteTo(Drive(), 2101));  // the others went on
}

TEST_F(CliOnDrive, UploadStoresInEepromOnlyAfterACompleteUpload)
{
    // With --store but one refused register, the EEPROM command must not be sent at all.
    const CliRun partial = RunCli(
        {QStringLiteral("--quiet"), QStringLiteral("upload"), FileWithOutOfRangeValue(), QStringLiteral("--store")});
    EXPECT_EQ(partial.exitCode, 5);
    EXPECT_TRUE(partial.err.contains("Not saved to EEPROM")) << partial.err.constData();
    EXPECT_FALSE(HasWriteTo(Drive(), RegSaveConfigToEeprom));

    // SavedFile clears the writes, so the list checked below holds only the complete upload.
    const QString good = SavedFile();
    const CliRun complete =
        RunCli({QStringLiteral("--json"), QStringLiteral("upload"), QStringLiteral("--store"), good});
    EXPECT_EQ(complete.exitCode, 0) << complete.err.constData();
    EXPECT_EQ(complete.Json()[QStringLiteral("written")].toInt(), 75);
    EXPECT_TRUE(complete.Json()[QStringLiteral("stored")].toBool());
    const std::vector<DriveWrite> writes = WritesOf(Drive());
    ASSERT_FALSE(writes.empty());
    // The store command is the last write, after all 75 parameters.
    EXPECT_EQ(writes.back(), DriveWrite(RegSaveConfigToEeprom, EepromSaveCommand));
}

// The servo goes on while the upload runs. The first twelve writes are slow
// (within the link's time limit), so the upload lasts past the time the
// drive status is read again: every write after that read is refused.
TEST_F(CliOnDrive, UploadStopsWritingOnceTheServoIsOnMidway)
{
    const QString file = SavedFile();
    // The two calls queue delays in order: the first two replies come at once, so the 120 ms
    // delays fall on the twelve writes that follow.
    Drive().InjectLateReply(0, 2);  // the scan's signature read and the status read before the upload
    Drive().InjectLateReply(120, 12);
    QProcess process;
    process.start(QStringLiteral(RIDAROVI_CLI_PROGRAM), {QStringLiteral("--port"), QStringLiteral("1"),
                                                         QStringLiteral("upload"), file});
    // Waiting for the first write makes sure the servo goes on after the upload has begun, not
    // before.
    ASSERT_TRUE(WaitUntil([&] { return !Drive().Writes().empty(); }, 30000));
    Drive().SetServoOn(true);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 5) << process.readAllStandardError().constData();
    EXPECT_TRUE(out.contains("[Error, ServoOn signal is active!]")) << out.constData();
    const std::size_t written = Drive().Writes().size();
    EXPECT_GE(written, 1u);
    // At most eleven writes means the upload stopped while the slow writes were still running.
    EXPECT_LT(written, 12u) << "writes went on after the status said Running";
}

TEST_F(CliOnDrive, CompareExitsZeroOnAnEqualDriveAndFourListingWhatDiffers)
{
    const QString file = SavedFile();
    // Exit 0 and "0 of 76 differ" on a drive unchanged since the save.
    const CliRun equal = RunCli({QStringLiteral("compare"), file});
    EXPECT_EQ(equal.exitCode, 0) << equal.err.constData();
    EXPECT_TRUE(equal.out.contains("0 of 76 differ")) << equal.out.constData();

    // Each offset is non-zero and the cast wraps the sum to a word, so each of the three registers
    // surely differs from the file, even at 65535.
    Drive().SetRegister(2102, static_cast<std::uint16_t>(Drive().Register(2102) + 1));
    Drive().SetRegister(2105, static_cast<std::uint16_t>(Drive().Register(2105) + 100));
    Drive().SetRegister(2401, static_cast<std::uint16_t>(Drive().Register(2401) + 3));
    const CliRun changed = RunCli({QStringLiteral("--json"), QStringLiteral("compare"), file});
    EXPECT_EQ(changed.exitCode, 4) << changed.err.constData();
    std::set<int> listed;
    for (const QJsonValue& row : changed.Json()[QStringLiteral("registers")].toArray())
        listed.insert(row.toObject()[QStringLiteral("register")].toInt());
    EXPECT_EQ(listed, (std::set<int>{2102, 2105, 2401}));
    EXPECT_EQ(changed.Json()[QStringLiteral("differ")].toInt(), 3);
    // Compare only reads: a drive that differs is listed, never written.
    EXPECT_TRUE(Drive().Writes().empty());
}

TEST_F(CliOnDrive, ABrokenOrMissingFileExitsThreeAndSendsNothing)
{
    const QString broken = InWorkDir("broken.xml");
    // Truncated XML: the element is opened but never closed, so parsing fails.
    WriteBytes(broken, "<Dizudi_RIDAroviParams Firmware_Version=\"123\"><Config-Motor>");
    const QString missing = InWorkDir("missing.xml");
    // Four runs, each command with each file; the writes are cleared before each so every run is
    // judged alone.
    for (const QString& command : {QStringLiteral("upload"), QStringLiteral("compare")}) {
        for (const QString& file : {broken, missing}) {
            Drive().ClearWrites();
            const CliRun run = RunCli({QStringLiteral("--quiet"), command, file});
            EXPECT_EQ(run.exitCode, 3) << command.toStdString() << " " << file.toStdString();
            EXPECT_TRUE(run.err.contains("[File Error!]")) << run.err.constData();
            EXPECT_TRUE(Drive().Writes().empty());
        }
    }
}

TEST_F(CliOnDrive, APortHeldByAnotherProgramExitsTwoSayingSo)
{
    RecordingPrompts prompts;
    // The open connection keeps the port held while the command line tries it.
    DriveConnection holder;  // the GUI, say, on the same port
    ASSERT_NO_FATAL_FAILURE(holder.Connect(PortPath(1)));
    const CliRun run = RunCli({QStringLiteral("--port"), PortPath(1), QStringLiteral("info")});
    // Exit code 2 here as for no drive found, told apart only by the message.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("in use by another program")) << run.err.constData();
}

TEST_F(CliOnDrive, InfoReadAndWriteUseTheWindowsTextsAndRules)
{
    // One alarm and one warning are raised so that both lines show in the info output.
    Drive().RaiseAlarm(0);
    Drive().RaiseWarning(1);
    const CliRun info = RunCli({QStringLiteral("info")});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains("Actual Device Status: ")) << info.out.constData();
    EXPECT_TRUE(info.out.contains("Alarm: ")) << info.out.constData();
    EXPECT_TRUE(info.out.contains("Warning: ")) << info.out.constData();

    // "2,5" uses a comma as decimal sign; register 2101 then holds 250, so its value is stored as
    // hundredths and reads back as 2.5.
    const CliRun write = RunCli({QStringLiteral("write"), QStringLiteral("MotorRatedCurrent"), QStringLiteral("2,5")});
    EXPECT_EQ(write.exitCode, 0) << write.err.constData();
    EXPECT_EQ(Drive().Register(2101), 250);
    const CliRun read = RunCli({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("2101")});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_DOUBLE_EQ(read.Json()[QStringLiteral("registers")][0][QStringLiteral("value")].toDouble(), 2.5);

    // Out of range for the word, as in the upload tests; the register is named in the message.
    const CliRun refused = RunCli({QStringLiteral("write"), QStringLiteral("2102"), QStringLiteral("70000")});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_TRUE(refused.err.contains("Failed write parameter: 2102")) << refused.err.constData();
    // Register 1000 cannot be written; that also gives exit 5.
    const CliRun readOnly = RunCli({QStringLiteral("write"), QStringLiteral("1000"), QStringLiteral("1")});
    EXPECT_EQ(readOnly.exitCode, 5);
}

TEST_F(CliOnDrive, ScanListsEveryPortWithADrive)
{
    // Port 2 exists with no device behind it and port 3 has a drive, so the scan must skip a gap
    // and report ports 1 and 3.
    AddMissingPort(2);
    ASSERT_NE(AddDrive(3), nullptr);
    const CliRun scan = RunCli({QStringLiteral("--json"), QStringLiteral("--quiet"), QStringLiteral("scan")});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.constData();
    std::set<int> ports;
    for (const QJsonValue& drive : scan.Json()[QStringLiteral("drives")].toArray()) {
        ports.insert(drive.toObject()[QStringLiteral("port")].toInt());
        EXPECT_EQ(drive.toObject()[QStringLiteral("firmware")].toString(), QStringLiteral("1.23"));
    }
    EXPECT_EQ(ports, (std::set<int>{1, 3}));
}

TEST_F(CliOnDrive, SeveralRunAtOnceEachOnItsOwnPort)
{
    ASSERT_NE(AddDrive(2), nullptr);
    ASSERT_NE(AddDrive(3), nullptr);
    // The QProcess objects are held by pointer because QProcess cannot be moved; growing the
    // vector leaves them in place.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int port = 1; port <= 3; ++port) {
        processes.push_back(std::make_unique<QProcess>());
        // All three start before any is waited on, so they run at once. Each gets its own file,
        // station1.xml to station3.xml.
        processes.back()->start(
            QStringLiteral(RIDAROVI_CLI_PROGRAM),
            {QStringLiteral("--port"), QString::number(port), QStringLiteral("save"),
             InWorkDir("station.xml").replace(QStringLiteral("station"), QStringLiteral("station%1").arg(port))});
    }
    for (int port = 1; port <= 3; ++port) {
        // Index port − 1: port 1 is element 0.
        QProcess& process = *processes[static_cast<std::size_t>(port - 1)];
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(process.exitCode(), 0) << err.constData();
        // Each process must report the port it was given, so no run took another's drive.
        EXPECT_TRUE(err.contains(QStringLiteral("Drive found on port %1").arg(port).toUtf8())) << err.constData();
    }
}

// Polls as far apart as on a real link, so each row has a millisecond of its own.
class CliRecording : public CliOnDrive {
protected:
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }
};

TEST_F(CliRecording, RecordsTheMonitorGroupInTheRecordersFormat)
{
    // A known non-zero value in one monitored register.
    Drive().SetRegister(1045, 77);  // Encoder Errors
    const QString file = InWorkDir("live.csv");
    const CliRun run = RunCli(
        {QStringLiteral("--json"), QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("1.5"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("rows")) << run.err.constData();  // progress
    const QJsonObject summary = run.Json().object();
    EXPECT_EQ(summary[QStringLiteral("file")].toString(), file);
    // The run lasts at least the 1.5 seconds asked for, never less.
    EXPECT_GE(summary[QStringLiteral("seconds")].toDouble(), 1.5);

    const QStringList lines = RecordingFileLines(file);
    ASSERT_GT(lines.size(), 6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^# tool_version: \\d+\\.\\d+")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    // lines[3] is not checked; lines[4] gives the interval, which is "Every poll" when no
    // --interval is passed.
    EXPECT_EQ(lines[1], QStringLiteral("# firmware_version: 1.23"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("# port: 1 (%1)").arg(PortPath(1)))) << lines[2].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("# interval: Every poll"));
    QStringList names{QStringLiteral("time_s")};
    for (std::uint32_t reg : MonitorValueRegisters())
        names << RecordingColumnName(reg);
    // time_s plus the 40 monitored registers gives 41 columns.
    ASSERT_EQ(names.size(), 41);
    const QStringList header = lines[5].split(QLatin1Char(','));
    EXPECT_EQ(header, names);

    // Five metadata lines and the header come first, so data rows start at index 6.
    const QStringList rows = lines.mid(6);
    EXPECT_GT(rows.size(), 0);
    // The summary's row count matches the rows actually on disk.
    EXPECT_EQ(summary[QStringLiteral("rows")].toInt(), rows.size());
    ExpectRowsOfSimulatedDrive(header, rows);
    ExpectPythonReadersLoad(file, header, rows.size());
}

TEST_F(CliRecording, ALostLinkEndsTheRecordingWithItsLineAndExitTwo)
{
    const QString file = InWorkDir("lost.csv");
    QProcess process;
    process.start(QStringLiteral(RIDAROVI_CLI_PROGRAM),
                  {QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("60"), file});
    // Rows are on disk once the metadata, the header and a flush have passed.
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(file).count('\n') > 8; }, 30000));
    Drive().Unplug();
    ASSERT_TRUE(process.waitForFinished(40000));
    // A lost link ends with exit code 2, as when no drive is found.
    EXPECT_EQ(process.exitCode(), 2) << process.readAllStandardError().constData();
    const QStringList lines = RecordingFileLines(file);
    // The recording ends with a comment line marking the loss, so the file still reads as a
    // recording.
    EXPECT_TRUE(lines.constLast().startsWith(QLatin1String("# link lost at "))) << lines.constLast().toStdString();
}

TEST_F(CliRecording, AFileThatCannotBeWrittenExitsThreeNamingIt)
{
    // The folder does not exist, so the file cannot be created.
    const QString file = InWorkDir("no-such-folder/live.csv");
    const CliRun run = RunCli({QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("1"), file});
    EXPECT_EQ(run.exitCode, 3);
    // The path is compared in the local 8-bit encoding in which the program prints it.
    EXPECT_TRUE(run.err.contains(file.toLocal8Bit())) << run.err.constData();
}

class CliWithoutDrive : public SimulatedDriveTest {
protected:
    // Port 0 here means the fixture places no drive by default.
    int DefaultDrivePort() const override { return 0; }
};

// A silent device on port 1 costs the scan its full wait for an answer.
TEST_F(CliWithoutDrive, NoDriveExitsTwoOnceTheScanHasFoundNothing)
{
    sim::DriveSimulatorOptions silent;
    silent.silent = true;
    // The silent device accepts the port but never answers.
    ASSERT_NE(AddDrive(1, silent), nullptr);
    AddMissingPort(2);
    // A scan of all 40 ports takes about 4 s; the limit leaves room for a loaded machine.
    const CliRun run = RunCli({QStringLiteral("info")}, 20000);
    // A run that hits the limit is killed and reports exit code −1; asserting it finished
    // separates a hang from a wrong code.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("No drive found")) << run.err.constData();
    const CliRun scan = RunCli({QStringLiteral("--json"), QStringLiteral("scan")}, 20000);
    EXPECT_EQ(scan.exitCode, 2);
    // With --json, even an empty scan prints a document with an empty drives list.
    EXPECT_TRUE(scan.Json()[QStringLiteral("drives")].toArray().isEmpty());
}

TEST(CliUsage, HelpListsTheCommandsAndExitCodes)
{
    const CliRun help = RunCli({QStringLiteral("--help")});
    // The help text goes to standard output with exit code 0.
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"Usage: ridarovi-cli", "scan", "info", "read NAME|REG", "write NAME|REG VALUE",
                             "save FILE", "upload FILE [--store]", "compare FILE", "eeprom-save",
                             "record --seconds N [--interval MS] FILE", "Exit codes", "in use"})
        EXPECT_TRUE(help.out.contains(text)) << text;
}

TEST(CliUsage, WrongCallsExitOneWithoutTouchingAPort)
{
    // Each call is malformed in its own way: nothing, an unknown command, an unknown option, a
    // missing file, a missing value, --port without a port, port 41 beyond the 40 scanned, a
    // non-number, zero or missing duration, and a negative interval.
    const QStringList calls[] = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("--bogus"), QStringLiteral("info")},
        {QStringLiteral("save")},
        {QStringLiteral("write"), QStringLiteral("2101")},
        {QStringLiteral("--port")},
        {QStringLiteral("--port"), QStringLiteral("41"), QStringLiteral("info")},
        {QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("soon"), QStringLiteral("a.csv")},
        {QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("0"), QStringLiteral("a.csv")},
        {QStringLiteral("record"), QStringLiteral("--interval"), QStringLiteral("10"), QStringLiteral("a.csv")},
        {QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--interval"),
         QStringLiteral("-5"), QStringLiteral("a.csv")},
    };
    for (const QStringList& call : calls) {
        const CliRun run = RunCli(call);
        EXPECT_EQ(run.exitCode, 1) << call.join(QLatin1Char(' ')).toStdString();
        // Every refusal also prints something to standard error.
        EXPECT_FALSE(run.err.isEmpty());
    }
}

// The command line links no GUI library: it runs where there is no display.
TEST(CliUsage, TheProgramLinksNoGuiLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(RIDAROVI_CLI_PROGRAM)});
    // ldd lists the shared libraries the program loads.
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    // Qt Core must be listed, so empty ldd output cannot pass the checks below.
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.constData();
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libGL", "libxcb"})
        EXPECT_FALSE(libraries.contains(gui)) << gui;
}

}  // namespace
