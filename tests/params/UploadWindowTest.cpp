// Uploads through the real window, worker and communication thread into a
// simulated drive, and what the window reports.
#include "comm/BatchSlices.h"
#include "params/Frmhconfigload.h"
#include "tests/params/UploadSession.h"
#include "tests/support/DriveHarness.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WriteRuns.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <QGroupBox>
#include <QProgressBar>
#include <QtTest/QTest>
#include <algorithm>

namespace {

// Tests the config upload window end to end: each test writes an XML config file, runs it through
// the window's worker and the communication thread into the simulated drive, then checks what the
// window and drive end up with. SetUp reads the drive's firmware version, and File stamps it into
// each file. An upload session drives the window and records every row it adds, its status bar,
// its report tree and a close button. The onRowAdded hook lets a test act when the upload reaches
// a chosen row count, for example turning the servo on, injecting a fault or unplugging the drive.
// The drive's record of writes is then compared with UploadOrder, minus the registers a case
// expects to be skipped.
const QString WarningErrors = QStringLiteral("Warrning, some errors occured!");
// Status bar text the tests expect when the file's firmware version differs from the drive's. An
// upload that only meets this warning still closes by itself.
const QString WarningVersion = QStringLiteral("Warrning, different version of config file");

// A file whose element `element` of group `group` holds `text`.
struct FileValueCase {
    const char* name;
    const char* group;
    const char* element;
    const char* text;
    // Register the edited element maps to; the cases expect exactly this register to be reported
    // and left unwritten.
    std::uint16_t reg;
};

class UploadWindow : public ConnectedDriveTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConnectedDriveTest::SetUp());
        // The drive's own version goes into every file, so a plain upload does not raise
        // WarningVersion; VersionMismatch bumps this before writing its file.
        firmware = static_cast<std::uint16_t>(comm->RegisterImage[RegFirmwareVersion].UValue);
    }

    QString File(const char* name, const std::function<void(QDomElement&)>& edit = {})
    {
        // The file lands in the fixture's work directory; `edit` receives the document root before
        // it is saved.
        return WriteTestFile(QDir(WorkDir()).filePath(QString::fromLatin1(name)), firmware, edit);
    }

    QString FileWithValue(const FileValueCase& c)
    {
        // Every edited file of a case shares the name edited.xml, one per test.
        return File("edited.xml", [&](QDomElement& root) {
            // Child is called twice: first for the group under the root, then for the element
            // within that group.
            SetText(Child(Child(root, c.group), c.element), QString::fromLatin1(c.text));
        });
    }

    // Looks up a group box by object name and returns its caption; the tests read "gbLdParam" for
    // the step caption and "GroupBox2" for the report heading.
    QString Title(const char* box) const { return window.findChild<QGroupBox*>(QLatin1String(box))->title(); }
    QProgressBar& Progress() const { return *window.findChild<QProgressBar*>(QStringLiteral("pbLdProgress")); }
    // Rows as ReportRows builds them from the session's report tree; on a clean upload this list
    // is empty even though 75 rows were added.
    QList<ReportRow> Report() const { return ReportRows(upload.report); }

    // Checks only those distinctive values whose register is in `regs`, so a caller can pass a
    // list that leaves out skipped registers.
    void ExpectDistinctiveValuesIn(const std::vector<std::uint16_t>& regs)
    {
        for (const ConfigValue& v : DistinctiveConfigValues()) {
            if (std::find(regs.begin(), regs.end(), v.reg) == regs.end())
                continue;
            // 32-bit values are read back as a register pair through Register32. The streamed
            // register number tells which value failed.
            EXPECT_EQ(v.is32Bit ? Drive().Register32(v.reg) : Drive().Register(v.reg), v.raw) << v.reg;
        }
    }

    TfrmCfgLoad window;
    // Built from the window, so it must be declared after `window` to be initialised after it.
    UploadSession upload{window};
    std::uint16_t firmware = 0;
};

TEST_F(UploadWindow, CleanUploadWritesEveryRegisterAndClosesByItself)
{
    // Run returns once the upload has ended; it reports false only if the session itself could not
    // run.
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm));

    EXPECT_FALSE(upload.stayedOpen);
    EXPECT_FALSE(window.isVisible());
    // 75 is the length of UploadOrder; ASSERT stops here so the loop below cannot index past the
    // rows.
    ASSERT_EQ(upload.added.size(), 75);
    const std::vector<std::uint16_t> order = UploadOrder();
    for (int i = 0; i < 75; ++i) {
        // A row is added for every register in upload order, each with the done image, the
        // register number as text and the register map's name.
        EXPECT_EQ(upload.added[i].image, TfrmCfgLoad::DoneImage) << i;
        EXPECT_EQ(upload.added[i].number, QString::number(order[i]));
        EXPECT_EQ(upload.added[i].text, QLatin1String(RegisterMap::Find(order[i])->Name));
    }
    EXPECT_TRUE(Report().isEmpty());
    EXPECT_EQ(Progress().maximum(), 75);
    EXPECT_EQ(Progress().value(), 75);
    // The bar keeps its final 75 of 75 but is hidden once the upload ends.
    EXPECT_TRUE(Progress().isHidden());
    EXPECT_EQ(window.ErrorCount, 0);
    EXPECT_EQ(upload.status.currentMessage(), QString());
    EXPECT_EQ(Title("gbLdParam"), QLatin1String("Upload Finished."));
    EXPECT_EQ(Title("GroupBox2"), QLatin1String("Error Report:"));
    EXPECT_TRUE(upload.close.isEnabled());
    EXPECT_EQ(WrittenRegisters(Drive()), order);
    ExpectDistinctiveValuesIn(order);
}

// Uploads run while the main window polls the Monitor group: the writes go
// back to back, with no Monitor read in the gaps where the worker hands its
// steps to the window, and the poll goes on once the upload is done.
TEST_F(UploadWindow, WhileTheMonitorIsPolledTheWritesRunWithNoReadBetweenThem)
{
    // Start the main window's Monitor poll and wait for three polls so it is surely running before
    // the upload begins.
    ASSERT_TRUE(link.polling.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return link.polling.polls >= 3; }));
    // Drop the poll-only requests, so the search for the write run sees only traffic from this
    // test's upload onward.
    Drive().ClearRequests();

    ASSERT_TRUE(upload.Run(File("clean.xml"), comm));
    const int pollsAfterUpload = link.polling.polls;
    // Three more polls after the upload show the poll carried on.
    ASSERT_TRUE(WaitUntil([&] { return link.polling.polls >= pollsAfterUpload + 3; }));

    EXPECT_FALSE(upload.stayedOpen);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder());
    // Function codes 6 and 16 are the two write requests the drive records; the run is the stretch
    // of such requests.
    const WriteRun run = FindWriteRun(Drive().Requests(),
                                      [](const sim::RequestRecord& r) { return r.function == 6 || r.function == 16; });
    ASSERT_TRUE(run.found);
    EXPECT_EQ(run.writes, 75);
    // Some Monitor reads may still land between the slices the communication thread splits a batch
    // into; ReadsASlicedRunMayLetIn gives that allowance for this run.
    EXPECT_LE(run.readsWithin, ReadsASlicedRunMayLetIn(run));
}

TEST_F(UploadWindow, ShowsTheStepBeingSetWhileTheWorkerWaits)
{
    // ShowStep adds its row before it sets caption and position: at the third
    // row they still show the second step, register 2100.
    QString caption;
    // -1 marks "never captured", in case row 3 is never reached.
    int progress = -1;
    int maximum = -1;
    upload.onRowAdded = [&](int rows) {
        if (rows == 3) {
            caption = Title("gbLdParam");
            progress = Progress().value();
            maximum = Progress().maximum();
        }
    };
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm));
    EXPECT_EQ(caption, QLatin1String("Setting Parameter \"Motor Type\" ..."));
    // Two steps done out of 75 when the third row appears.
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(maximum, 75);
}

TEST_F(UploadWindow, CannotBeClosedWhileTheWorkerRuns)
{
    bool visibleAfterClosing = false;
    upload.onRowAdded = [&](int rows) {
        if (rows == 5) {
            // Both the close request and the Escape key are tried at the fifth row, while the
            // worker is still busy.
            window.close();
            QTest::keyClick(&window, Qt::Key_Escape);
            visibleAfterClosing = window.isVisible();
        }
    };
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm));
    EXPECT_TRUE(visibleAfterClosing);
    // The attempted close does not cut the upload short: every register is still written.
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder());
}

TEST_F(UploadWindow, VersionMismatchWarnsAndStillWritesEverything)
{
    // The file carries a version one above the drive's.
    firmware = static_cast<std::uint16_t>(firmware + 1);
    QString statusAtFirstStep;
    upload.onRowAdded = [&](int rows) {
        if (rows == 1)
            statusAtFirstStep = upload.status.currentMessage();
    };
    ASSERT_TRUE(upload.Run(File("other-version.xml"), comm));
    EXPECT_EQ(statusAtFirstStep, WarningVersion);
    // A version mismatch alone is not an error: the window still closes by itself.
    EXPECT_FALSE(upload.stayedOpen);
    EXPECT_EQ(upload.status.currentMessage(), WarningVersion);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder());
}

struct MissingCase {
    const char* name;
    std::function<void(QDomElement&)> edit;
    // Registers the edited file no longer provides, in the order their rows are expected in the
    // report.
    std::vector<std::uint16_t> missing;
};

class MissingElements : public UploadWindow, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingElements, ReportsEachRegisterNotFoundAndWritesTheOthers)
{
    const MissingCase& c = GetParam();
    // Registers listed in the case are excluded from the expected upload order.
    const auto isMissing = [&](std::uint16_t reg) {
        return std::find(c.missing.begin(), c.missing.end(), reg) != c.missing.end();
    };
    QList<ReportRow> expected;
    for (std::uint16_t reg : c.missing)
        expected << Failed(reg, QStringLiteral("[Not Found!] ") + QLatin1String(RegisterMap::Find(reg)->Name));

    QList<ReportRow> whileOpen;
    ASSERT_TRUE(upload.Run(File("missing.xml", c.edit), comm, [&] { whileOpen = Report(); }));

    EXPECT_TRUE(upload.stayedOpen);
    EXPECT_EQ(whileOpen, expected);
    // Missing registers still get a row each, so all 75 rows are added.
    EXPECT_EQ(upload.added.size(), 75);
    // Each missing register counts as one error.
    EXPECT_EQ(window.ErrorCount, static_cast<int>(c.missing.size()));
    EXPECT_EQ(upload.status.currentMessage(), WarningErrors);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder(isMissing));
}

// Cases: one element removed, a whole group removed (taking its twelve registers 2100 to 2111),
// and an element whose tag differs from the expected name only in letter case, which still counts
// as not found.
INSTANTIATE_TEST_SUITE_P(
    Files, MissingElements,
    ::testing::Values(MissingCase{"MotorType",
                                  [](QDomElement& root) { RemoveChild(Child(root, "Config-Motor"), "MotorType"); },
                                  {2100}},
                      MissingCase{"ConfigMotorGroup",
                                  [](QDomElement& root) { RemoveChild(root, "Config-Motor"); },
                                  {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109, 2110, 2111}},
                      MissingCase{"RenamedInOtherCase",
                                  [](QDomElement& root) {
                                      Child(Child(root, "Config-Motion"), "SimpleTrajectoryPlannerDest.Pos.")
                                          .setTagName(QStringLiteral("simpletrajectoryplannerdest.pos."));
                                  },
                                  {2801}}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(UploadWindow, ServoTurningOnMidwayStopsEveryLaterWrite)
{
    // After the tenth step the drive reports Running and the main window's
    // Monitor poll brings that into the image before the worker goes on.
    upload.onRowAdded = [&](int rows) {
        if (rows == 10) {
            Drive().SetServoOn(true);
            ASSERT_TRUE(comm->ReadGroup(GroupMonitor));
        }
    };
    QList<ReportRow> whileOpen;
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm, [&] { whileOpen = Report(); }));

    const std::vector<std::uint16_t> order = UploadOrder();
    QList<ReportRow> expected;
    // Each register from index 10 onward fails with the servo message; the first ten are written.
    for (std::size_t i = 10; i < order.size(); ++i)
        expected << Failed(order[i], QStringLiteral("[Error, ServoOn signal is active!]"));
    EXPECT_EQ(whileOpen, expected);
    EXPECT_EQ(WrittenRegisters(Drive()), std::vector<std::uint16_t>(order.begin(), order.begin() + 10));
    EXPECT_EQ(upload.status.currentMessage(), WarningErrors);
}

// The drive refuses one register (an exception reply to every attempt): its
// row fails with its name, and the upload goes on with the next.
TEST_F(UploadWindow, AWriteTheDriveRefusesFailsItsRowAndTheUploadGoesOn)
{
    const std::vector<std::uint16_t> order = UploadOrder();
    // The fault is set when the 30th row is added; the test expects order[30], the 31st register,
    // to be the refused one.
    constexpr int Refused = 30;  // index in the upload order
    upload.onRowAdded = [&](int rows) {
        // One exception reply per attempt the communication thread makes for a write, so that
        // register's every retry fails and the next register gets normal replies.
        if (rows == Refused)
            Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    };
    QList<ReportRow> whileOpen;
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm, [&] { whileOpen = Report(); }));

    EXPECT_TRUE(upload.stayedOpen);
    EXPECT_EQ(whileOpen,
              QList<ReportRow>({Failed(order[Refused], QLatin1String(RegisterMap::Find(order[Refused])->Name))}));
    EXPECT_EQ(upload.added.size(), 75);
    EXPECT_EQ(upload.status.currentMessage(), WarningErrors);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder([&](std::uint16_t reg) { return reg == order[Refused]; }));
    // A refusal by the drive opens no prompt, unlike an out-of-range value.
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

class OutOfRange : public UploadWindow, public ::testing::WithParamInterface<FileValueCase> {};

// A value the register cannot hold is refused, not written with its upper
// bits cut off: a failed row, the refusal's message, and the upload goes on.
TEST_P(OutOfRange, IsRefusedAndTheUploadGoesOn)
{
    const FileValueCase& c = GetParam();
    QList<ReportRow> whileOpen;
    ASSERT_TRUE(upload.Run(FileWithValue(c), comm, [&] { whileOpen = Report(); }));

    EXPECT_EQ(whileOpen, QList<ReportRow>({Failed(c.reg, QLatin1String(RegisterMap::Find(c.reg)->Name))}));
    // The refusal shows one prompt naming the register number, for example "Failed write
    // parameter: 2105".
    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Failed write parameter: %1").arg(c.reg)});
    EXPECT_EQ(upload.added.size(), 75);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder([&](std::uint16_t reg) { return reg == c.reg; }));
}

// 70000 lies above the unsigned 16-bit limit of 65535 and -40000 lies below the signed limit of
// -32768. The case names give the limit each value breaks.
INSTANTIATE_TEST_SUITE_P(
    Values, OutOfRange,
    ::testing::Values(FileValueCase{"RatedSpeedAboveAWord", "Config-Motor", "MotorRatedSpeed", "70000", 2105},
                      FileValueCase{"RatedCurrentAboveASignedWord", "Config-Motor", "MotorRatedCurrent", "400", 2101},
                      FileValueCase{"SignedBelowAWord", "Config-Motor", "Torquecompensationamplitude", "-40000", 2109}),
    [](const ::testing::TestParamInfo<FileValueCase>& info) { return std::string(info.param.name); });

// The cable is pulled part way: the upload still ends, and the report lists
// every register that did not arrive.
TEST_F(UploadWindow, LinkLostPartWayEndsTheUploadWithTheRestReported)
{
    const std::vector<std::uint16_t> order = UploadOrder();
    // The drive is unplugged as the 20th row is added; the first 20 registers in upload order have
    // arrived by then.
    constexpr int Arrived = 20;
    upload.onRowAdded = [&](int rows) {
        if (rows == Arrived)
            Drive().Unplug();
    };
    QList<ReportRow> whileOpen;
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm, [&] { whileOpen = Report(); }));

    QList<ReportRow> expected;
    // Each register from index 20 to the end gets a failed row with just its name.
    for (std::size_t i = Arrived; i < order.size(); ++i)
        expected << Failed(order[i], QLatin1String(RegisterMap::Find(order[i])->Name));
    EXPECT_TRUE(upload.stayedOpen);
    EXPECT_EQ(whileOpen, expected);
    EXPECT_EQ(WrittenRegisters(Drive()), std::vector<std::uint16_t>(order.begin(), order.begin() + Arrived));
    EXPECT_EQ(upload.status.currentMessage(), WarningErrors);
}

class BadValue : public UploadWindow, public ::testing::WithParamInterface<FileValueCase> {};

// A value that does not convert is treated like a missing element: a failed
// row naming the register and its text, and the upload goes on with the next.
TEST_P(BadValue, FailsItsRowAndTheUploadGoesOn)
{
    const FileValueCase& c = GetParam();
    QList<ReportRow> whileOpen;
    ASSERT_TRUE(upload.Run(FileWithValue(c), comm, [&] { whileOpen = Report(); }));

    const QString name = QLatin1String(RegisterMap::Find(c.reg)->Name);
    // For example "[Bad Value!] Motor Pole Pairs = "abc"" if that is the register's map name; an
    // empty text gives a pair of empty quotes.
    const QString text = QStringLiteral("[Bad Value!] %1 = \"%2\"").arg(name, QLatin1String(c.text));
    EXPECT_TRUE(upload.stayedOpen);
    EXPECT_EQ(whileOpen, QList<ReportRow>({Failed(c.reg, text)}));
    // The bad value's register still gets its row, so the count stays 75.
    EXPECT_EQ(upload.added.size(), 75);
    EXPECT_EQ(upload.status.currentMessage(), WarningErrors);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder([&](std::uint16_t reg) { return reg == c.reg; }));
}

// Cases: letters in an unsigned and a real field, an empty real, a marker text, and a fraction for
// a signed 32-bit register, which must not be rounded.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadValue,
    ::testing::Values(FileValueCase{"LettersForUnsigned", "Config-Motor", "MotorPolePairs", "abc", 2106},
                      FileValueCase{"LettersEarlyInTheFile", "Config-Motor", "MotorRatedVoltage", "abc", 2102},
                      FileValueCase{"EmptyReal", "Config-Motor", "MotorRatedCurrent", "", 2101},
                      FileValueCase{"UnknownMarkFirst", "Config-Misc", "CANNodeID", "--UNKNOWN_DT--", 2010},
                      FileValueCase{"FractionForSigned32", "Config-Motion", "SimpleTrajectoryPlannerDest.Pos.", "1.5",
                                    2801}),
    [](const ::testing::TestParamInfo<FileValueCase>& info) { return std::string(info.param.name); });

struct FileProblemCase {
    const char* name;
    // Builds the file in the given work directory and returns its path; it gets the drive's
    // firmware for cases that need an otherwise valid file.
    std::function<QString(const QString& dir, std::uint16_t firmware)> make;
    const char* cause;  // what the failed row says after "[File Error!] "
};

class FileProblem : public UploadWindow, public ::testing::WithParamInterface<FileProblemCase> {};

// A file the upload cannot start on must not pass for a clean upload.
TEST_P(FileProblem, LeavesOneFailedRowNamingTheCauseAndWritesNothing)
{
    const FileProblemCase& c = GetParam();
    QList<ReportRow> whileOpen;
    // The test reports a file the upload cannot start on only through the report: Run still
    // returns true.
    ASSERT_TRUE(upload.Run(c.make(WorkDir(), firmware), comm, [&] { whileOpen = Report(); }));

    EXPECT_TRUE(upload.stayedOpen);
    ASSERT_EQ(whileOpen.size(), 1);
    EXPECT_EQ(whileOpen[0].image, TfrmCfgLoad::FailedImage);
    // The single row carries the number "0", since it names no register.
    EXPECT_EQ(whileOpen[0].number, QLatin1String("0"));
    // Only the start of the text is compared; after the cause the message may carry more, such as
    // the path or the parser's reason.
    EXPECT_TRUE(whileOpen[0].text.startsWith(QStringLiteral("[File Error!] ") + QLatin1String(c.cause)))
        << whileOpen[0].text.toStdString();
    EXPECT_EQ(upload.status.currentMessage(), WarningErrors);
    // Nothing reaches the drive when the file fails before the first step.
    EXPECT_TRUE(Drive().Writes().empty());
}

// A failed open is recorded as a test failure, but the path is returned anyway, so the case runs
// on and fails on its own checks.
QString WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileProblem,
    ::testing::Values(FileProblemCase{"NotXml",
                                      [](const QString& dir, std::uint16_t) {
                                          // Plain text with an .xml name, so the name alone does
                                          // not make it parse.
                                          return WriteBytes(dir + "/notes.xml", "CANNodeID = 5\r\nMotorType = 1\r\n");
                                      },
                                      "Not an XML file: "},
                      FileProblemCase{"Truncated",
                                      [](const QString& dir, std::uint16_t firmware) {
                                          QFile file(WriteTestFile(dir + "/whole.xml", firmware));
                                          EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                                          // The first 900 bytes of a valid file, cut off so the
                                          // XML is never closed.
                                          return WriteBytes(dir + "/truncated.xml", file.readAll().left(900));
                                      },
                                      "Not an XML file: "},
                      FileProblemCase{"Missing", [](const QString& dir, std::uint16_t) { return dir + "/gone.xml"; },
                                      "Can't open"},
                      FileProblemCase{"NoDate",
                                      [](const QString& dir, std::uint16_t firmware) {
                                          return WriteTestFile(dir + "/no-date.xml", firmware,
                                                               [](QDomElement& root) { root.removeAttribute("Date"); });
                                      },
                                      "Attribute Date missing"},
                      FileProblemCase{"VersionNotANumber",
                                      [](const QString& dir, std::uint16_t firmware) {
                                          return WriteTestFile(dir + "/bad-version.xml", firmware,
                                                               [](QDomElement& root) {
                                                                   root.setAttribute("Firmware_Version", "v1.23");
                                                               });
                                      },
                                      "Attribute Firmware_Version \"v1.23\""}),
    [](const ::testing::TestParamInfo<FileProblemCase>& info) { return std::string(info.param.name); });

// With a null communication thread StartUpload refuses to start, leaves no worker, and turns off
// the close button even though it was on before.
TEST_F(UploadWindow, StartWithoutAThreadFailsAndKeepsCloseDisabled)
{
    upload.close.setEnabled(true);
    EXPECT_FALSE(window.StartUpload(File("clean.xml"), nullptr));
    EXPECT_FALSE(upload.close.isEnabled());
    EXPECT_EQ(window.Worker, nullptr);
}

TEST_F(UploadWindow, CloseAfterAFailedUploadThenASecondUploadStartsClean)
{
    ASSERT_TRUE(upload.Run(
        File("missing.xml", [](QDomElement& root) { RemoveChild(Child(root, "Config-Misc"), "CANNodeID"); }), comm));
    ASSERT_TRUE(upload.stayedOpen);
    EXPECT_EQ(window.Worker, nullptr);  // Close waited for it and released it
    EXPECT_FALSE(window.isVisible());
    // Only writes of the second upload are compared below.
    Drive().ClearWrites();

    int rowsAtFirstStep = -1;
    // Set to a non-empty text so an unset capture cannot look like an empty status.
    QString statusAtFirstStep = QStringLiteral("unset");
    upload.onRowAdded = [&](int rows) {
        if (rows == 1) {
            // At the first step of the second upload, the report tree holds only that row; nothing
            // is left over from the failed run.
            rowsAtFirstStep = upload.report.topLevelItemCount();
            statusAtFirstStep = upload.status.currentMessage();
        }
    };
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm));
    EXPECT_EQ(rowsAtFirstStep, 1);
    EXPECT_EQ(statusAtFirstStep, QString());
    EXPECT_FALSE(upload.stayedOpen);
    EXPECT_EQ(window.ErrorCount, 0);
    EXPECT_TRUE(Report().isEmpty());
    EXPECT_EQ(upload.status.currentMessage(), QString());
    EXPECT_EQ(Title("GroupBox2"), QLatin1String("Error Report:"));
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder());
}

TEST_F(UploadWindow, RegisterOfUnknownTypeIsAskedAboutAndSkipped)
{
    // Type 9 is set on register 2010's write buffer entry; the worker asks once, then skips that
    // register.
    comm->WriteBuffer[2010].Type = 9;
    ASSERT_TRUE(upload.Run(File("clean.xml"), comm));
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Error! Unknown register data type!")), 1);
    // The skipped register gets no row and no progress step, so both stop at 74; the skip is not
    // an error and the window still closes.
    EXPECT_EQ(upload.added.size(), 74);
    EXPECT_EQ(Progress().value(), 74);
    EXPECT_FALSE(upload.stayedOpen);
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder([](std::uint16_t reg) { return reg == 2010; }));
}

// The window goes with the main window as the program ends: the upload
// stops at the next register, and the worker has ended before the window.
TEST_F(UploadWindow, DestroyingTheWindowStopsTheUploadAndWaitsForTheWorker)
{
    // A second window outside the session, so it can be destroyed while its upload is under way.
    auto other = std::make_unique<TfrmCfgLoad>();
    ASSERT_TRUE(other->StartUpload(File("clean.xml"), comm));
    other.reset();  // serves the worker's hand-offs until it has ended
    const auto written = WrittenRegisters(Drive());
    const auto order = UploadOrder();
    // Destruction stopped the upload before the last register.
    ASSERT_LT(written.size(), order.size());
    // What was written is a prefix of the upload order: it ends early but skips nothing.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), order.begin()));  // in order, none skipped
}

TEST_F(UploadWindow, Screenshots)
{
    QImage running;
    upload.onRowAdded = [&](int rows) {
        // The grab is put on the event loop for the next turn, so the window has drawn the 40th
        // step before it is taken.
        if (rows == 40)
            QTimer::singleShot(0, &window, [&] { running = window.grab().toImage(); });
    };
    QImage report;
    ASSERT_TRUE(upload.Run(File("missing.xml",
                                [](QDomElement& root) {
                                    RemoveChild(root, "Config-Motor");
                                    RemoveChild(Child(root, "Config-PID"), "PosReg.Kd");
                                }),
                           comm, [&] { report = window.grab().toImage(); }));
    ASSERT_FALSE(running.isNull());
    ASSERT_FALSE(report.isNull());
    // Checks the window's size at the time of the report grab, so screenshots stay the same size
    // from run to run.
    EXPECT_EQ(report.size(), QSize(487, 383));
    EXPECT_TRUE(running.save(ScreenshotPath(QStringLiteral("upload-running.png"))));
    EXPECT_TRUE(report.save(ScreenshotPath(QStringLiteral("upload-error-report.png"))));
}

}  // namespace
