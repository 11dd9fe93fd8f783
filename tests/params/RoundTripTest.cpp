// A configuration saved from one drive and uploaded through the window into
// another arrives word for word, under a point and under a comma locale.
#include "params/Frmhconfigload.h"
#include "params/SaveParameters.h"
#include "tests/params/UploadSession.h"
#include "tests/support/ConfigValues.h"
#include "tests/support/DriveHarness.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

// Saves the configuration of simulated drive A to a file with SaveParameters, then runs the upload
// window on drive B while B's Monitor polling is active, once under the C locale and once under
// German. SetUp gives A distinctive values that B does not already hold and clears both write
// logs, so that only the upload's writes are checked. The test then compares B's registers with
// A's, and compares B's recorded write requests, in order, with one request per value.
struct LocaleCase {
    const char* name;
    QLocale locale;
    const char* angleText;  // register 2301 at -1234 x 0.1
};

// Drive A behind port 1, drive B behind port 2, each with its own thread.
class TwoDrives : public SimulatedDriveTest, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void SetUp() override
    {
        // Drive 1 comes from the base fixture; drive 2 is added here so each connection has its
        // own simulator.
        ASSERT_NO_FATAL_FAILURE(SimulatedDriveTest::SetUp());
        ASSERT_NE(AddDrive(2), nullptr);
        ASSERT_NO_FATAL_FAILURE(a.Connect(PortPath(1)));
        ASSERT_NO_FATAL_FAILURE(b.Connect(PortPath(2)));
        for (const ConfigValue& v : DistinctiveConfigValues()) {
            if (v.is32Bit)
                A().SetRegister32(v.reg, v.raw);
            else
                A().SetRegister(v.reg, static_cast<std::uint16_t>(v.raw));
            // Every value must differ on B before the upload, or a register the upload skipped
            // could still pass.
            ASSERT_NE(v.is32Bit ? B().Register32(v.reg) : B().Register(v.reg), v.raw) << v.reg;
        }
        // SetRegister calls may be logged as writes, so both logs are emptied before the test
        // counts anything.
        A().ClearWrites();
        B().ClearWrites();
    }

    void TearDown() override
    {
        // Both connections close before the base fixture tears down the simulators behind them.
        a.Disconnect();
        b.Disconnect();
        SimulatedDriveTest::TearDown();
    }

    sim::DriveSimulator& A() { return DriveAt(1); }
    sim::DriveSimulator& B() { return DriveAt(2); }

    RecordingPrompts prompts;
    DriveConnection a;
    DriveConnection b;
};

TEST_P(TwoDrives, SaveFromOneUploadIntoTheOther)
{
    const QLocale& locale = GetParam().locale;
    const QString file = QDir(WorkDir()).filePath(QStringLiteral("KVDriveParams.xml"));
    ASSERT_TRUE(SaveParameters(*a.comm, file, locale));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The trailing '<' in angleText pins the whole element text, so -123.4 cannot pass as a prefix
    // of a longer number.
    EXPECT_TRUE(saved.readAll().contains(QByteArray("<ElectricAnglecorrection>") + GetParam().angleText))
        << "written with the locale's separator";

    // B's Monitor group is polled meanwhile, as the main window does.
    ASSERT_TRUE(b.polling.Start(*b.comm));
    // The upload begins only once at least one poll has run, so it competes with polling as it
    // does in the main window.
    ASSERT_TRUE(WaitUntil([&] { return b.polling.polls > 0; }));
    TfrmCfgLoad window;
    window.FileLocale = locale;
    UploadSession upload(window);
    ASSERT_TRUE(upload.Run(file, b.comm));
    EXPECT_FALSE(upload.stayedOpen);
    EXPECT_EQ(window.ErrorCount, 0);

    std::vector<sim::WriteRecord> expected;
    for (const ConfigValue& v : DistinctiveConfigValues()) {
        EXPECT_EQ(B().Register(v.reg), A().Register(v.reg)) << v.reg;
        EXPECT_EQ(v.is32Bit ? B().Register32(v.reg) : B().Register(v.reg), v.raw) << v.reg;
        // A 32-bit value is expected as one function 16 write, low word then high word. A 16-bit
        // value is expected as a function 6 single-register write.
        if (v.is32Bit)
            expected.push_back(
                {16, v.reg, {static_cast<std::uint16_t>(v.raw), static_cast<std::uint16_t>(v.raw >> 16)}});
        else
            expected.push_back({6, v.reg, {static_cast<std::uint16_t>(v.raw)}});
    }
    ASSERT_EQ(expected.size(), 75u);
    const std::vector<sim::WriteRecord> writes = B().Writes();
    ASSERT_EQ(writes.size(), expected.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].function, expected[i].function) << expected[i].reg;
        EXPECT_EQ(writes[i].reg, expected[i].reg);
        EXPECT_EQ(writes[i].words, expected[i].words) << expected[i].reg;
    }
    // Saving only reads, so drive A receives no writes.
    EXPECT_TRUE(A().Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, TwoDrives,
                         ::testing::Values(LocaleCase{"Point", QLocale::c(), "-123.4<"},
                                           LocaleCase{"Comma", QLocale(QLocale::German, QLocale::Germany), "-123,4<"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

}  // namespace
