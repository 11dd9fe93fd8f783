// The main window's marker for configuration values only in the drive's RAM:
// raised by a value that differs from the one the tool first saw, kept over a
// reconnect, cleared by a successful EEPROM save, and asked about when the
// program closes.
#include "app/RamOnlyTexts.h"
#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>

namespace {

class RamOnlyMarkerTest : public AppTest {
protected:
    QLabel* Panel() const { return mainForm->findChild<QLabel*>(QStringLiteral("StatusPanel2")); }
    bool WaitForPanel(const QString& text, int timeoutMs = ConnectWaitMs)
    {
        return WaitUntil([&] { return Panel()->text() == text; }, timeoutMs);
    }
    // The connection monitor has refreshed the status bar since now.
    void WaitForConnectionMonitorTick()
    {
        QSignalSpy tick(mainForm->findChild<QTimer*>(QStringLiteral("tmrConnMonitor")), &QTimer::timeout);
        ASSERT_TRUE(tick.wait(5000));
    }
    int Changes() const { return mainForm->CurrentComm()->RamOnlyChanges().Count(); }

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
    void Write(std::uint16_t reg, double value)
    {
        std::shared_ptr<TThModComm> comm = mainForm->CurrentComm();
        comm->WriteBuffer[reg].RValue = value;
        comm->WriteBuffer[reg].UValue = static_cast<std::uint32_t>(value);
        ASSERT_TRUE(comm->WriteRegister(reg));
    }
    void WriteMotorCurrent(double value = 2.5) { Write(2101, value); }

    // Tabs through every edit of a window, as a user looking around does.
    static void TabThrough(QWidget& window)
    {
        window.activateWindow();
        const QList<QLineEdit*> edits = window.findChildren<QLineEdit*>();
        ASSERT_FALSE(edits.isEmpty());
        edits.front()->setFocus();
        for (int i = 0; i < 2 * edits.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    }

    void WriteSettings(const QByteArray& text)
    {
        QDir(WorkDir()).mkdir(QStringLiteral("Configuration"));
        QFile file(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    bool SettingsSaved() const
    {
        return QFile::exists(QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml")));
    }
};

// Opening windows, tabbing through their edits and uploading the drive's own
// values write the values the drive already holds: nothing changes.
TEST_F(RamOnlyMarkerTest, WritingTheValuesTheDriveHoldsChangesNothing)
{
    ASSERT_TRUE(StartOnline());
    Trigger("ShowMotorParams");
    TToolWindow* motor = mainForm->ToolWindow("ShowMotorParams");
    ASSERT_NE(motor, nullptr);
    ASSERT_NO_FATAL_FAILURE(TabThrough(*motor));
    Trigger("ShowPIDTuning");
    ASSERT_NE(mainForm->ToolWindow("ShowPIDTuning"), nullptr);
    EXPECT_EQ(Changes(), 0);
    CloseChild(mainForm->ToolWindow("ShowPIDTuning"));
    CloseChild(motor);

    UploadThroughTheMenu();
    EXPECT_EQ(Changes(), 0);
    ASSERT_NO_FATAL_FAILURE(WaitForConnectionMonitorTick());
    EXPECT_TRUE(Panel()->text().isEmpty());
}

// A value counts while it differs from the first one the tool saw; writing
// that value back removes it, an EEPROM save makes the drive's values the
// new reference.
TEST_F(RamOnlyMarkerTest, CountsRegistersThatDifferAndAnEepromSaveClearsThem)
{
    ASSERT_TRUE(StartOnline());
    Trigger("ShowMotorParams");  // reads the motor group: the values first seen
    ASSERT_NE(mainForm->ToolWindow("ShowMotorParams"), nullptr);
    CloseChild(mainForm->ToolWindow("ShowMotorParams"));
    const double first = mainForm->CurrentComm()->RegisterImage[2101].RValue;

    WriteMotorCurrent(first + 0.5);
    WriteMotorCurrent(first + 0.75);
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 change")));
    EXPECT_EQ(Panel()->toolTip(), QStringLiteral("Motor Rated Current"));
    EXPECT_TRUE(Panel()->autoFillBackground());
    Write(2102, mainForm->CurrentComm()->RegisterImage[2102].UValue + 1);
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 2 changes")));

    WriteMotorCurrent(first);
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 change")));
    EXPECT_EQ(Panel()->toolTip(), QStringLiteral("Motor Rated Voltage"));

    Trigger("EEpromSave");
    ASSERT_TRUE(WaitForPanel(QString()));
    EXPECT_FALSE(Panel()->autoFillBackground());
    WriteMotorCurrent(first + 0.5);  // from the saved values on
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 change")));
    SaveScreenshot(*mainForm, "main-window-ram-only.png");
}

// The cable comes out while the EEPROM command is on its way: no answer, so
// the user is told the save failed, and the changes still count as RAM only.
TEST_F(RamOnlyMarkerTest, AnEepromSaveWhoseAnswerIsLostKeepsTheMarker)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 change")));
    Drive().UnplugOnWriteTo(RegSaveConfigToEeprom);

    Trigger("EEpromSave");

    EXPECT_EQ(prompts.CountOf(QStringLiteral("Save config to eeprom failed!")), 1)
        << prompts.Texts().join('|').toStdString();
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Config saved to EEPROM.")), 0);
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_EQ(Panel()->text(), QStringLiteral("RAM only: 1 change"));
    EXPECT_EQ(Panel()->toolTip(), QStringLiteral("Motor Rated Current"));
}

// The drive keeps its RAM over a reconnect of the cable or the tool.
TEST_F(RamOnlyMarkerTest, TheCountSurvivesAReconnect)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 change")));

    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_EQ(Panel()->text(), QStringLiteral("RAM only: 1 change"));
    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Online));
    ASSERT_NO_FATAL_FAILURE(WaitForConnectionMonitorTick());
    EXPECT_EQ(Panel()->text(), QStringLiteral("RAM only: 1 change"));
    EXPECT_EQ(Panel()->toolTip(), QStringLiteral("Motor Rated Current"));

    Trigger("EEpromSave");
    ASSERT_TRUE(WaitForPanel(QString()));
}

TEST_F(RamOnlyMarkerTest, ClosingAsksOnlyWithChangesAndCancelKeepsTheProgram)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    Write(2102, 1);

    prompts.QueueQuestionAnswer(QuestionAnswer::Reject);
    EXPECT_FALSE(mainForm->close());
    EXPECT_TRUE(mainForm->isVisible());
    ASSERT_EQ(prompts.Questions().size(), 1);
    const QuestionRequest question = prompts.Questions()[0];
    EXPECT_EQ(
        question.text,
        QStringLiteral("2 changes are only in the drive's RAM and are lost when it is switched off. Close anyway?"));
    EXPECT_EQ(question.acceptText, QStringLiteral("Close"));
    EXPECT_EQ(question.alternativeText, QStringLiteral("Save to EEPROM and Close"));
    EXPECT_EQ(question.rejectText, QStringLiteral("Cancel"));
    EXPECT_TRUE(question.rejectIsDefault);  // Enter loses nothing
    EXPECT_EQ(mainForm->State(), Online);   // still polling
    EXPECT_FALSE(SettingsSaved());

    EXPECT_TRUE(mainForm->close());  // the recorded prompts accept
    EXPECT_EQ(prompts.Questions().size(), 2);
    EXPECT_TRUE(SettingsSaved());
}

TEST_F(RamOnlyMarkerTest, OneChangeIsNamedInTheSingular)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    prompts.QueueQuestionAnswer(QuestionAnswer::Reject);
    EXPECT_FALSE(mainForm->close());
    ASSERT_EQ(prompts.Questions().size(), 1);
    EXPECT_EQ(prompts.Questions()[0].text,
              QStringLiteral("1 change is only in the drive's RAM and is lost when it is switched off. Close anyway?"));
}

TEST_F(RamOnlyMarkerTest, SaveToEepromAndCloseStoresTheChangesThenCloses)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    prompts.QueueQuestionAnswer(QuestionAnswer::Alternative);

    EXPECT_TRUE(mainForm->close());
    EXPECT_EQ(Drive().Register(RegSaveConfigToEeprom), EepromSaveCommand);
    EXPECT_TRUE(SettingsSaved());
}

TEST_F(RamOnlyMarkerTest, WhenTheSaveBeforeClosingFailsTheToolStaysOpenAndSaysSo)
{
    ASSERT_TRUE(StartOnline());
    WriteMotorCurrent();
    Trigger("Connect");
    ASSERT_TRUE(WaitForState(Offline));
    prompts.Clear();
    prompts.QueueQuestionAnswer(QuestionAnswer::Alternative);

    EXPECT_FALSE(mainForm->close());
    EXPECT_TRUE(mainForm->isVisible());
    ASSERT_EQ(prompts.Messages().size(), 2);  // the question, then why it did not close
    EXPECT_TRUE(prompts.Messages()[1].text.startsWith(QStringLiteral("Save config to eeprom failed!")));
    EXPECT_NE(Drive().Register(RegSaveConfigToEeprom), EepromSaveCommand);
    EXPECT_FALSE(SettingsSaved());
    ASSERT_NO_FATAL_FAILURE(WaitForConnectionMonitorTick());
    EXPECT_EQ(Panel()->text(), QStringLiteral("RAM only: 1 change"));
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
    ASSERT_TRUE(WaitForPanel(QStringLiteral("RAM only: 1 change")));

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
    EXPECT_EQ(RamOnlyPanelText(changes), QStringLiteral("RAM only: 21 changes"));
    const QStringList lines = RamOnlyToolTip(changes).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], QStringLiteral("Motor Type"));
    EXPECT_EQ(lines[19], QString::fromLatin1(RegisterMap::Find(2607)->Name));
    EXPECT_EQ(lines[20], QStringLiteral("and 1 more"));
}

}  // namespace
