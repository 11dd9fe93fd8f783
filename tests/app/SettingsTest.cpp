/*
 * Tests for TAppSettings, which keeps the tool's settings in Configuration/config.xml under the
 * folder it is given. Load creates that folder, reads the file into an XML document, or falls back
 * to a default document, and reports problems as a message string. Save writes the document back,
 * and the tests check that a failed write leaves the old file whole. Between Load and Save, the
 * per-monitor StepsPerUnit values are read and changed through MonitorStepsElement,
 * StoreStepsPerUnit and StoreMonitorSteps.
 */
#include "app/AppSettings.h"
#include "core/DecimalText.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>

namespace {

// The exact bytes Save writes from the default document: three monitor entries, WindowNum 0 to 2,
// each with StepsPerUnit 1000. Tests compare these bytes one for one, so the tab indentation and
// the final newline are part of the expectation.
const char* const DefaultFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Dizudi_RIDAroviManager>\n"
    "\t<frmAdvanced/>\n"
    "\t<frmAlarms/>\n"
    "\t<frmConfigLoad/>\n"
    "\t<frmIOAssign/>\n"
    "\t<frmJog/>\n"
    "\t<frmMotorParams/>\n"
    "\t<frmParameters WindowNum=\"0\">\n"
    "\t\t<StepsPerUnit>1000</StepsPerUnit>\n"
    "\t</frmParameters>\n"
    "\t<frmParameters WindowNum=\"1\">\n"
    "\t\t<StepsPerUnit>1000</StepsPerUnit>\n"
    "\t</frmParameters>\n"
    "\t<frmParameters WindowNum=\"2\">\n"
    "\t\t<StepsPerUnit>1000</StepsPerUnit>\n"
    "\t</frmParameters>\n"
    "\t<frmPIDTuning/>\n"
    "\t<frmMain/>\n"
    "</Dizudi_RIDAroviManager>\n";

// Each test gets its own temporary folder, which is removed when the fixture is destroyed, so no
// test sees another's config.xml.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString ConfigPath() const { return dir.filePath(QStringLiteral("Configuration/config.xml")); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; if the open fails, the result is an empty array.
    QByteArray ReadConfig() const
    {
        QFile file(ConfigPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Creates the Configuration folder first; mkdir returns false if it already exists, and that
    // result is ignored on purpose.
    void WriteConfig(const QByteArray& text) const
    {
        QDir(dir.path()).mkdir(QStringLiteral("Configuration"));
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
};

// Load creates only the folder; the file first appears when Save runs, and it then holds exactly
// the defaults.
TEST_F(SettingsFileTest, FirstStartCreatesTheFolderAndWritesDefaultsAtExit)
{
    TAppSettings settings(dir.path());
    EXPECT_EQ(settings.FilePath(), ConfigPath());
    settings.Load();
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Configuration"))).exists());
    EXPECT_FALSE(QFile::exists(ConfigPath()));  // written only at exit
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(ReadConfig(), QByteArray(DefaultFile));
}

// The inner block destroys the first TAppSettings before the second one loads, as a restart would.
// Only window 1 is changed, so windows 0 and 2 must keep 1000.
TEST_F(SettingsFileTest, StoredValueSurvivesARestart)
{
    {
        TAppSettings settings(dir.path());
        settings.Load();
        QDomElement steps = settings.MonitorStepsElement(1);
        StoreStepsPerUnit(steps, 400);
        ASSERT_TRUE(settings.Save());
    }
    TAppSettings settings(dir.path());
    settings.Load();
    EXPECT_EQ(settings.MonitorStepsElement(0).text(), QStringLiteral("1000"));
    EXPECT_EQ(settings.MonitorStepsElement(1).text(), QStringLiteral("400"));
    EXPECT_EQ(settings.MonitorStepsElement(2).text(), QStringLiteral("1000"));
}

// BuildDefaultSettings fills the document without touching any file. Each case must give exact
// text and parse back to the identical double: 1e-7 must appear as 0.0000001 with no exponent, and
// 1/3 needs 16 digits to read back exactly.
TEST_F(SettingsFileTest, RealValuesAreStoredAsPlainDecimalsThatReadBackExactly)
{
    TAppSettings settings(dir.path());
    settings.BuildDefaultSettings();
    QDomElement steps = settings.MonitorStepsElement(0);
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},
        {2500.25, "2500.25"},
        {10000, "10000"},
        {1000000, "1000000"},
        {0.0001, "0.0001"},
        {1e-7, "0.0000001"},
        {123456789.125, "123456789.125"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& [value, text] : cases) {
        StoreStepsPerUnit(steps, value);
        const QString stored = settings.MonitorStepsElement(0).text();
        EXPECT_EQ(stored, QLatin1String(text));
        EXPECT_EQ(ParseDecimal(stored), value) << text;
    }
}

// The root tag is not the default one, and an unknown element with an attribute is present; both
// must survive Save, with the unknown element re-indented by a tab.
TEST_F(SettingsFileTest, OtherContentIsKeptAndWrittenBack)
{
    WriteConfig(
        "<Other><frmParameters WindowNum=\"0\"><StepsPerUnit>12</StepsPerUnit></frmParameters>"
        "<Extra note=\"x\">kept</Extra></Other>");
    TAppSettings settings(dir.path());
    settings.Load();
    EXPECT_EQ(settings.MonitorStepsElement(0).text(), QStringLiteral("12"));
    ASSERT_TRUE(settings.Save());
    const QByteArray saved = ReadConfig();
    EXPECT_TRUE(saved.contains("<Other>")) << saved.constData();
    EXPECT_TRUE(saved.contains("\t<Extra note=\"x\">kept</Extra>")) << saved.constData();
}

// A hand-edited file with an element left open: the tool starts with the
// defaults and keeps the file aside instead of writing over it at exit.
TEST_F(SettingsFileTest, AFileThatDoesNotParseIsKeptAsideOnce)
{
    // The WindowNum 0 entry is never closed, so the file does not parse.
    const QByteArray broken =
        "<Dizudi_RIDAroviManager>\n\t<frmParameters WindowNum=\"0\">\n\t\t<StepsPerUnit>400</StepsPerUnit>\n"
        "\t<frmParameters WindowNum=\"1\"><StepsPerUnit>7</StepsPerUnit></frmParameters>\n"
        "</Dizudi_RIDAroviManager>\n";
    const QString aside = ConfigPath() + QStringLiteral(".broken");
    // Runs two starts, each appending a different digit to the file. The second start must replace
    // the .broken copy with its own file rather than adding a second copy.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        WriteConfig(broken + QByteArray::number(start));
        TAppSettings settings(dir.path());

        EXPECT_EQ(settings.Load(),
                  QStringLiteral("config.xml could not be read; it is kept as config.xml.broken and the default "
                                 "settings are used."));

        EXPECT_EQ(settings.MonitorStepsElement(0).text(), QStringLiteral("1000"));
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), broken + QByteArray::number(start));  // the latest one
        // The unreadable file was moved aside, so config.xml is absent until Save writes the
        // defaults.
        EXPECT_FALSE(QFile::exists(ConfigPath()));
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(ReadConfig(), QByteArray(DefaultFile));
    }
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Configuration"))).entryList(QDir::Files),
              QStringList({"config.xml", "config.xml.broken"}));
}

// A missing file, and a file Save has just written, both give an empty message and produce no
// .broken copy.
TEST_F(SettingsFileTest, AReadableOrMissingFileHasNothingToSay)
{
    TAppSettings first(dir.path());
    EXPECT_EQ(first.Load(), QString());
    ASSERT_TRUE(first.Save());
    TAppSettings second(dir.path());
    EXPECT_EQ(second.Load(), QString());
    EXPECT_FALSE(QFile::exists(ConfigPath() + QStringLiteral(".broken")));
}

// Files written by this process may not grow beyond `bytes` while it lives:
// the way a full disk fails a write, and one that holds for root as well
// (folder permissions do not).
class FileSizeLimit {
public:
    // Lowers only the soft limit (rlim_cur) and keeps the hard limit from before. SIGXFSZ is
    // ignored first, because otherwise passing the limit would kill the test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and the old signal handler. Copying is deleted, so this restore runs only
    // once.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST_F(SettingsFileTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole)
{
    // The old file differs from the defaults (400 in every window), so a file that fell back to
    // defaults or was half rewritten would not match.
    const QByteArray old = QByteArray(DefaultFile).replace("1000", "400");
    WriteConfig(old);
    TAppSettings settings(dir.path());
    settings.Load();
    ASSERT_TRUE(settings.StoreMonitorSteps(2, 12.5));

    QString failure;
    {
        // 64 bytes is far smaller than the document, so the write fails partway through; the limit
        // is lifted again when this block ends.
        const FileSizeLimit diskFull(64);
        EXPECT_FALSE(settings.Save(&failure));
    }

    EXPECT_EQ(ReadConfig(), old);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The settings could not be saved to ")) &&
                failure.contains(QStringLiteral("config.xml")))
        << failure.toStdString();
    // Hidden files are listed too, so a leftover temporary file beside config.xml would fail the
    // test.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Configuration"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({"config.xml"}));  // nothing half-written left beside it
    ASSERT_TRUE(settings.Save());            // room again: the new values go in
    EXPECT_TRUE(ReadConfig().contains("<StepsPerUnit>12.5</StepsPerUnit>"));
}

// A folder nobody can write into, root included: a path through a regular file.
TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenIsTold)
{
    // A regular file named Configuration makes Configuration/config.xml impossible to create,
    // whatever the permissions. Load still reports nothing; only Save fails.
    QFile blocker(dir.filePath(QStringLiteral("Configuration")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TAppSettings settings(dir.path());
    EXPECT_EQ(settings.Load(), QString());

    QString failure;
    EXPECT_FALSE(settings.Save(&failure));

    EXPECT_TRUE(failure.startsWith(QStringLiteral("The settings could not be saved to ")) &&
                failure.contains(QDir::toNativeSeparators(ConfigPath())))
        << failure.toStdString();
}

struct BrokenEntryCase {
    const char* name;
    const char* file;
};

// A parameterized fixture; the lambda passed to INSTANTIATE_TEST_SUITE_P turns each case's name
// into the test name suffix.
class BrokenEntryTest : public SettingsFileTest, public ::testing::WithParamInterface<BrokenEntryCase> {};

// Each file has one bad or missing monitor entry, or is not XML at all. Load then discards the
// whole document: window 0's 7 also becomes 1000, and the root tag R becomes
// Dizudi_RIDAroviManager.
TEST_P(BrokenEntryTest, ResetsTheWholeDocument)
{
    WriteConfig(GetParam().file);
    TAppSettings settings(dir.path());
    settings.Load();
    EXPECT_EQ(settings.MonitorStepsElement(2).text(), QStringLiteral("1000"));
    // The reset also dropped the values of the other monitors.
    EXPECT_EQ(settings.MonitorStepsElement(0).text(), QStringLiteral("1000"));
    EXPECT_EQ(settings.Root().tagName(), QStringLiteral("Dizudi_RIDAroviManager"));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenEntryTest,
    ::testing::Values(BrokenEntryCase{"NoWindowNum2",
                                      "<R><frmParameters WindowNum=\"0\"><StepsPerUnit>7</StepsPerUnit>"
                                      "</frmParameters><frmParameters WindowNum=\"1\"><StepsPerUnit>8"
                                      "</StepsPerUnit></frmParameters></R>"},
                      BrokenEntryCase{"EmptySteps",
                                      "<R><frmParameters WindowNum=\"0\"><StepsPerUnit>7</StepsPerUnit>"
                                      "</frmParameters><frmParameters WindowNum=\"2\"><StepsPerUnit/>"
                                      "</frmParameters></R>"},
                      BrokenEntryCase{"NoStepsChild",
                                      "<R><frmParameters WindowNum=\"0\"><StepsPerUnit>7</StepsPerUnit>"
                                      "</frmParameters><frmParameters WindowNum=\"2\"/></R>"},
                      BrokenEntryCase{"NotXml", "this is not xml"}),
    [](const ::testing::TestParamInfo<BrokenEntryCase>& info) { return std::string(info.param.name); });

// Two entries share WindowNum 1, and the first one ("2") is returned. An entry without a WindowNum
// attribute does not count as window 0, so that lookup gives a null element.
TEST(SettingsLookup, FirstMatchingEntryDecides)
{
    QDomDocument doc;
    ASSERT_TRUE(
        doc.setContent(QStringLiteral("<R><frmParameters><StepsPerUnit>1</StepsPerUnit></frmParameters>"
                                      "<frmParameters WindowNum=\"1\"><StepsPerUnit>2</StepsPerUnit>"
                                      "</frmParameters><frmParameters WindowNum=\"1\"><StepsPerUnit>3"
                                      "</StepsPerUnit></frmParameters></R>")));
    EXPECT_EQ(FindMonitorStepsElement(doc.documentElement(), 1).text(), QStringLiteral("2"));
    EXPECT_TRUE(FindMonitorStepsElement(doc.documentElement(), 0).isNull());
}

}  // namespace
