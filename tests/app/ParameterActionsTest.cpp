// The main window's Save Parameters, Load Parameters and EEPROM actions
// against a simulated drive, with the dialogs answered by the test.
#include "app/ParameterActions.h"
#include "params/Frmhconfigload.h"
#include "params/SaveParameters.h"
#include "tests/support/DriveHarness.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

// The filter text both file dialogs must receive, for saving and for loading; the tests compare it
// exactly, so any change to the flows' filter has to be made here too.
const QString Filter = QStringLiteral("Dizudi DSP Servo XML configuration (*.xml)");

// Fixture on a connected simulated drive: `comm` talks to it, `prompts` records messages and file
// dialog requests instead of showing them, and `window` is the upload window that the load flow
// drives.
class ParameterActions : public ConnectedDriveTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConnectedDriveTest::SetUp());
        // Sets the upload window's FinalWaitMs to zero so that the load tests run without that
        // wait.
        window.FinalWaitMs = 0;
    }

    // Defaults to Online. The callback only counts calls, so a test can check how many refreshes a
    // load asked for.
    void Load(ConnectionState state = Online)
    {
        LoadParametersFlow(state, comm, window, [this] { ++refreshes; });
    }

    QString UploadFile()
    {
        // Writes a parameter file stamped with the firmware version held in comm's register image,
        // so the file carries the same version the drive reports.
        return WriteTestFile(QDir(WorkDir()).filePath(QStringLiteral("upload.xml")),
                             static_cast<std::uint16_t>(comm->RegisterImage[RegFirmwareVersion].UValue));
    }

    // Lists only the regular files in the work directory; the tests use it to show that a save
    // wrote exactly one file, or none.
    QStringList Files() const { return QDir(WorkDir()).entryList(QDir::Files | QDir::NoSymLinks); }

    TfrmCfgLoad window;
    int refreshes = 0;
};

TEST_F(ParameterActions, RefuseWhenNotOnline)
{
    // In each non-online state only save and load speak, giving two messages in that order, and
    // EepromSaveFlow adds none. The save message has no caption or icon, while the load message
    // has "Error!" and an error icon.
    for (ConnectionState state : {Connecting, Closing, Offline}) {
        prompts.Clear();
        SaveParametersFlow(state, comm);
        Load(state);
        EepromSaveFlow(state, comm);
        const QList<RecordedMessage> messages = prompts.Messages();
        ASSERT_EQ(messages.size(), 2) << state;
        EXPECT_EQ(messages[0].text, QLatin1String("Connection must be active for parameters saving!"));
        EXPECT_EQ(messages[0].caption, QString());
        EXPECT_EQ(messages[0].icon, MessageIcon::None);
        EXPECT_EQ(messages[1].text, QLatin1String("Connection must be active for parameters loading!"));
        EXPECT_EQ(messages[1].caption, QLatin1String("Error!"));
        EXPECT_EQ(messages[1].icon, MessageIcon::Error);
        EXPECT_TRUE(prompts.Dialogs().isEmpty());
    }
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(Drive().Writes().empty());
}

TEST_F(ParameterActions, ServoOnRefusesLoadingButNotSavingOrEeprom)
{
    Drive().SetServoOn(true);
    // Reads the Monitor group so that comm's register image holds the servo state the load flow
    // then checks.
    ASSERT_TRUE(comm->ReadGroup(GroupMonitor));
    Load();
    const QList<RecordedMessage> messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QLatin1String("Configuration can't be uploaded while servo is ON!"));
    EXPECT_EQ(messages[0].caption, QLatin1String("Error!"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(prompts.Dialogs().isEmpty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(Drive().Writes().empty());

    prompts.Clear();
    // Only one answer is queued: the save uses it, and the EEPROM save opens no dialog.
    prompts.QueueFileAnswer(QDir(WorkDir()).filePath(QStringLiteral("saved.xml")));
    SaveParametersFlow(Online, comm);
    EepromSaveFlow(Online, comm);
    EXPECT_EQ(prompts.Texts(), QStringList({"Parameters saved successfully.", "Config saved to EEPROM."}));
    EXPECT_TRUE(QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("saved.xml"))));
}

TEST_F(ParameterActions, SaveAsksWithTheSaveDialogAndWritesTheFile)
{
    prompts.QueueFileAnswer(QDir(WorkDir()).filePath(QStringLiteral("KVDriveParams.xml")));
    SaveParametersFlow(Online, comm);

    const QList<FileDialogRequest> dialogs = prompts.Dialogs();
    ASSERT_EQ(dialogs.size(), 1);
    // The suggested name has no extension; the dialog's default suffix supplies "xml".
    EXPECT_EQ(dialogs[0].defaultName, QLatin1String("KVDriveParams"));
    EXPECT_EQ(dialogs[0].defaultSuffix, QLatin1String("xml"));
    EXPECT_EQ(dialogs[0].filter, Filter);
    EXPECT_EQ(dialogs[0].acceptLabel, QLatin1String("Save Parameters"));
    EXPECT_TRUE(dialogs[0].confirmOverwrite);
    EXPECT_FALSE(dialogs[0].mustExist);
    const QList<RecordedMessage> messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QLatin1String("Parameters saved successfully."));
    EXPECT_EQ(messages[0].caption, QLatin1String("Info"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(Files(), QStringList({"KVDriveParams.xml"}));
}

TEST_F(ParameterActions, LoadAsksWithTheOpenDialogUploadsAndRefreshes)
{
    prompts.QueueFileAnswer(UploadFile());
    Load();

    const QList<FileDialogRequest> dialogs = prompts.Dialogs();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].defaultSuffix, QLatin1String("xml"));
    EXPECT_EQ(dialogs[0].filter, Filter);
    EXPECT_EQ(dialogs[0].acceptLabel, QLatin1String("Load Parameters"));
    EXPECT_EQ(dialogs[0].fileNameLabel, QLatin1String("Servo Parameters File"));
    EXPECT_TRUE(dialogs[0].mustExist);
    EXPECT_FALSE(dialogs[0].confirmOverwrite);
    EXPECT_TRUE(prompts.Texts().isEmpty());
    // The upload writes registers in exactly UploadOrder(), hides the window afterwards and
    // refreshes once.
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(refreshes, 1);
}

// Names of 4 characters or fewer are slips; 5 already make a file name.
TEST_F(ParameterActions, ShortNamesAreIgnoredSilently)
{
    // Names of 0, 1 and 4 characters: each is dropped with no message and no file written.
    for (const char* name : {"", "a", "a.xm"}) {
        prompts.QueueFileAnswer(QLatin1String(name));
        SaveParametersFlow(Online, comm);
    }
    EXPECT_TRUE(prompts.Texts().isEmpty());
    EXPECT_TRUE(Files().isEmpty());

    // At 5 characters this is the shortest name that is accepted.
    prompts.QueueFileAnswer(QStringLiteral("a.xml"));  // relative to the working directory
    SaveParametersFlow(Online, comm);
    EXPECT_EQ(prompts.Texts(), QStringList({"Parameters saved successfully."}));
    EXPECT_EQ(Files(), QStringList({"a.xml"}));

    prompts.Clear();
    // Copies the saved file to a 4-character name, so the load meets a real file whose name is
    // still too short: nothing is written, yet the refresh still runs.
    QFile::copy(QStringLiteral("a.xml"), QStringLiteral("b.xm"));
    prompts.QueueFileAnswer(QStringLiteral("b.xm"));
    Load();
    EXPECT_TRUE(prompts.Texts().isEmpty());
    EXPECT_EQ(refreshes, 1);  // the IO windows are refreshed all the same
    EXPECT_TRUE(Drive().Writes().empty());
}

TEST_F(ParameterActions, CancelledLoadRefreshesNothing)
{
    // An empty answer stands for a cancelled dialog. Unlike a short name, this gives no refresh.
    prompts.QueueFileAnswer(QString());
    Load();
    EXPECT_EQ(prompts.Dialogs().size(), 1);
    EXPECT_TRUE(prompts.Texts().isEmpty());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ParameterActions, AFailingRefreshDoesNotEscapeTheLoad)
{
    prompts.QueueFileAnswer(UploadFile());
    // The refresh callback throws, and the flow must contain the exception; the upload's writes
    // still complete, in full order, before the refresh.
    EXPECT_NO_THROW(LoadParametersFlow(Online, comm, window, [] { throw std::runtime_error("window gone"); }));
    EXPECT_EQ(WrittenRegisters(Drive()), UploadOrder());
}

TEST_F(ParameterActions, SaveLeavesFileSystemErrorsToTheGeneralErrorDisplay)
{
    // The folder "missing" does not exist, so the write fails and ParameterFileError leaves the
    // flow before any success message is shown.
    prompts.QueueFileAnswer(QDir(WorkDir()).filePath(QStringLiteral("missing/KVDriveParams.xml")));
    EXPECT_THROW(SaveParametersFlow(Online, comm), ParameterFileError);
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

TEST_F(ParameterActions, EepromSaveSendsTheCommandWord)
{
    EepromSaveFlow(Online, comm);
    const QList<RecordedMessage> messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QLatin1String("Config saved to EEPROM."));
    EXPECT_EQ(messages[0].caption, QString());
    EXPECT_EQ(messages[0].icon, MessageIcon::None);
    // The drive's register must end up holding EepromSaveCommand.
    EXPECT_EQ(Drive().Register(RegSaveConfigToEeprom), EepromSaveCommand);
    const std::vector<sim::WriteRecord> writes = Drive().Writes();
    // Exactly one write is expected: Modbus function 6 (write single register), addressed to
    // RegSaveConfigToEeprom, carrying the single word checked below.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].reg, RegSaveConfigToEeprom);
    EXPECT_EQ(writes[0].words, std::vector<std::uint16_t>({0x5A0F}));
}

}  // namespace
