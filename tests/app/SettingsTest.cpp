#include "app/AppSettings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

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

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString ConfigPath() const { return dir.filePath(QStringLiteral("Configuration/config.xml")); }
    QByteArray ReadConfig() const
    {
        QFile file(ConfigPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    void WriteConfig(const QByteArray& text) const
    {
        QDir(dir.path()).mkdir(QStringLiteral("Configuration"));
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
};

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

TEST_F(SettingsFileTest, RealValuesAreStoredInShortestForm)
{
    TAppSettings settings(dir.path());
    settings.BuildDefaultSettings();
    QDomElement steps = settings.MonitorStepsElement(0);
    StoreStepsPerUnit(steps, 0.1);
    EXPECT_EQ(settings.MonitorStepsElement(0).text(), QStringLiteral("0.1"));
    StoreStepsPerUnit(steps, 2500.25);
    EXPECT_EQ(settings.MonitorStepsElement(0).text(), QStringLiteral("2500.25"));
}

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

struct BrokenEntryCase {
    const char* name;
    const char* file;
};

class BrokenEntryTest : public SettingsFileTest, public ::testing::WithParamInterface<BrokenEntryCase> {};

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
