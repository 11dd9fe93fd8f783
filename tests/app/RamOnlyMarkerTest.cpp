// The main window's marker for configuration writes only in the drive's RAM:
// raised by an upload and by a tool window, cleared by a successful EEPROM
// save and by a new connection, and asked about when the program closes.
#include "app/RamOnlyTexts.h"
#include "tests/app/AppTestSupport.h"

#include <QFile>

namespace {

class RamOnlyMarkerTest : public AppTest {
protected:
    QLabel* Panel() const { return mainForm->findChild<QLabel*>(QStringLiteral("StatusPanel2")); }
    bool WaitForPanel(const QString& text, int timeoutMs = ConnectWaitMs)
    {
        return WaitUntil([&] { return Panel()->text() == text; }, timeoutMs);
    }

    // Saves the drive's parameters and loads them back through the File menu.
    void UploadThroughTheMenu()
    {
        const QString file = QDir(WorkDir()).filePath(QStringLiteral("drive.xml"));
        prompts.QueueFileAnswer(file);
        Trigger("SaveParms");
        ASSERT_TRUE(QFile::exists(file));
        prompts.QueueFileAnswer(file);
        Trigger("LoadParms");
    }

    // A configuration write as any window makes it.
    void WriteMotorCurrent()
    {
        std::shared_ptr<TThModComm> comm = mainForm->CurrentComm();
        comm->WriteBuffer[2101].RValue = 2.5;
        ASSERT_TRUE(comm->WriteRegister(2101));
    }

    void WriteSettings(const QByteArray& text)
    {
        QDir(WorkDir()).mkdir(QStringLiteral("Configuration"));
        QFile file(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

// That a failed save keeps them is shown on the communication thread alone,
// where no Monitor poll can take the injected faults.
TEST_F(RamOnlyMarkerTest, UploadAndWindowRaiseItAnEepromSaveClearsIt)
{
    ASSERT_TRUE(StartOnline());
    EXPECT_TRUE(Panel()->text().isEmpty());

    UploadThroughTheMenu();
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 75 changes")));
    const QStringList names = Panel()->toolTip().split(QLatin1Char('\n'));
    ASSERT_EQ(names.size(), 21);
    EXPECT_EQ(names.front(), QStringLiteral("CAN Node ID"));  // the first register the upload writes
    EXPECT_EQ(names.back(), QStringLiteral("and 55 more"));
    EXPECT_TRUE(Panel()->autoFillBackground());

    Trigger("EEpromSave");
    ASSERT_TRUE(WaitForPanel(QString()));
    EXPECT_FALSE(Panel()->autoFillBackground());

    Trigger("ShowPIDTuning");  // opening writes the gains it shows
    ASSERT_TRUE(WaitUntil([&] { return !Panel()->text().isEmpty(); }));
    SaveScreenshot(*mainForm, "main-window-ram-only.png");
}

// The cable comes out while the EEPROM command is on its way: no answer, so
// the user is told the save failed, and the changes still count as RAM only.
TEST_F(RamOnlyMarkerTest, AnEepromSaveWhoseAnswerIsLostKeepsTheMarker)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 changes")));
    Drive().UnplugOnWriteTo(RegSaveConfigToEeprom);

    Trigger("EEpromSave");

    EXPECT_EQ(prompts.CountOf(QStringLiteral("Save config to eeprom failed!")), 1)
        << prompts.Texts().join('|').toStdString();
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Config saved to EEPROM.")), 0);
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_EQ(Panel()->text(), QStringLiteral("RAM only: 1 changes"));
    EXPECT_EQ(Panel()->toolTip(), QStringLiteral("Motor Rated Current"));
}

TEST_F(RamOnlyMarkerTest, ANewConnectionStartsAtZero)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 changes")));
    EXPECT_EQ(Panel()->toolTip(), QStringLiteral("Motor Rated Current"));

    Trigger("Connect");  // off: the drive still holds the change, so it stays shown
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_EQ(Panel()->text(), QStringLiteral("RAM only: 1 changes"));
    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Online));
    EXPECT_TRUE(Panel()->text().isEmpty());
}

TEST_F(RamOnlyMarkerTest, ClosingAsksOnlyWithChangesAndCancelKeepsTheProgram)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    WriteMotorCurrent();

    prompts.QueueQuestionAnswer(false);
    EXPECT_FALSE(mainForm->close());
    EXPECT_TRUE(mainForm->isVisible());
    ASSERT_EQ(prompts.Questions().size(), 1);
    const QuestionRequest question = prompts.Questions()[0];
    EXPECT_EQ(
        question.text,
        QStringLiteral("2 changes are only in the drive's RAM and are lost when it is switched off. Close anyway?"));
    EXPECT_EQ(question.acceptText, QStringLiteral("Close"));
    EXPECT_EQ(question.rejectText, QStringLiteral("Cancel"));
    EXPECT_EQ(mainForm->State(), Online);  // still polling
    EXPECT_FALSE(QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml"))));

    EXPECT_TRUE(mainForm->close());  // the recorded prompts accept
    EXPECT_EQ(prompts.Questions().size(), 2);
    EXPECT_TRUE(QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml"))));
}

TEST_F(RamOnlyMarkerTest, ClosingWithoutChangesAsksNothing)
{
    ASSERT_TRUE(StartOnline());
    EXPECT_TRUE(mainForm->close());
    EXPECT_TRUE(prompts.Questions().isEmpty());
}

TEST_F(RamOnlyMarkerTest, TheQuestionCanBeTurnedOffInTheSettingsFile)
{
    WriteSettings(
        "<?xml version=\"1.0\"?>\n<Dizudi_RIDAroviManager>\n"
        "\t<frmParameters WindowNum=\"0\"><StepsPerUnit>250</StepsPerUnit></frmParameters>\n"
        "\t<AskOnCloseWithRamOnlyChanges>0</AskOnCloseWithRamOnlyChanges>\n"
        "</Dizudi_RIDAroviManager>\n");
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 changes")));

    EXPECT_TRUE(mainForm->close());
    EXPECT_TRUE(prompts.Questions().isEmpty());
    QFile file(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("<AskOnCloseWithRamOnlyChanges>0</AskOnCloseWithRamOnlyChanges>"));
    EXPECT_TRUE(saved.contains("<StepsPerUnit>250</StepsPerUnit>"));
}

TEST(RamOnlyTexts, ToolTipNamesTwentyRegistersThenHowManyMore)
{
    RamOnlySnapshot changes;
    EXPECT_TRUE(RamOnlyPanelText(changes).isEmpty());
    EXPECT_TRUE(RamOnlyToolTip(changes).isEmpty());
    for (std::uint16_t reg = 2100; reg < 2112; ++reg)  // the motor group
        changes.registers.push_back(reg);
    for (std::uint16_t reg = 2600; reg < 2609; ++reg)  // part of the PID group
        changes.registers.push_back(reg);
    changes.writes = 30;
    EXPECT_EQ(RamOnlyPanelText(changes), QStringLiteral("RAM only: 30 changes"));
    const QStringList lines = RamOnlyToolTip(changes).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], QStringLiteral("Motor Type"));
    EXPECT_EQ(lines[19], QString::fromLatin1(RegisterMap::Find(2607)->Name));
    EXPECT_EQ(lines[20], QStringLiteral("and 1 more"));
}

}  // namespace
