// The recording window against a simulated drive: the Monitor poll feeds the
// recording the way the main window does.
#include "comm/Thmodcomm.h"
#include "monitor/Frmhrecording.h"
#include "params/LiveRecording.h"
#include "tests/support/RecordingFile.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowOnDriveTest.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// The fixture opens TfrmRecording on a simulated drive and keeps the TLiveRecording it hands to
// the window. Tests can then read its rows and state directly while clicks on the window start and
// stop it.
class RecordingWindowTest : public WindowOnDriveTest<TfrmRecording> {
protected:
    // Polls as far apart as on a real link, so each row has a millisecond of its own.
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }

    TfrmRecording& OpenRecording()
    {
        TfrmRecording& opened = OpenOnline(false, recording);
        // This poll callback does what the main window does, handing every poll to the recording.
        // IsRecording is read before TakePoll, so each poll counts by the state it arrived in.
        // With the interval set to "Every poll", this count must equal the rows written.
        host.StartMonitorPoll([this](TThModComm& polled) {
            const bool recorded = recording->IsRecording();
            recording->TakePoll(polled);
            polledWhileRecording += recorded ? 1 : 0;
        });
        return opened;
    }

    void StartInto(const QString& path)
    {
        // The queued path answers the file dialog that btnStart opens, so no real dialog blocks
        // the test.
        prompts.QueueFileAnswer(path);
        QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
        // If Start was refused, the failure message lists every prompt shown, and these say why.
        ASSERT_TRUE(recording->IsRecording()) << prompts.Texts().join(QLatin1Char('|')).toStdString();
    }

    // The file sits in the current directory, where the dialog's default name is expected to point
    // too.
    QString FilePath() const { return QDir::current().filePath(QStringLiteral("live.csv")); }

    std::shared_ptr<TLiveRecording> recording = std::make_shared<TLiveRecording>();
    int polledWhileRecording = 0;
};

TEST_F(RecordingWindowTest, RecordsEveryPollWithTheDrivesValues)
{
    // This nonzero value should appear in the Encoder Errors column of every row checked below.
    Drive().SetRegister(1045, 77);  // Encoder Errors
    TfrmRecording& window = OpenRecording();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Recording"));
    EXPECT_EQ(Find<QComboBox>("cbInterval")->currentText(), QStringLiteral("Every poll"));
    EXPECT_FALSE(Find<QPushButton>("btnStop")->isEnabled());

    StartInto(FilePath());
    // The last dialog request is the one from btnStart. Its default name must be a timestamped
    // file in the current directory: eight digits, a dash and six digits.
    const FileDialogRequest dialog = prompts.Dialogs().constLast();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ridarovi-\\d{8}-\\d{6}\\.csv$"))
                    .match(QFileInfo(dialog.defaultName).fileName())
                    .hasMatch())
        << dialog.defaultName.toStdString();
    EXPECT_EQ(QFileInfo(dialog.defaultName).absolutePath(), QDir::currentPath());
    // The wait goes on the recording's own count first. The rows label updates separately, so it
    // gets a wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return recording->Rows() >= 50; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return Find<QLabel>("lbRows")->text().toInt() > 0; }, 2000));
    // While recording, Start and the interval choice are locked, so the interval cannot change
    // partway through a file.
    EXPECT_FALSE(Find<QPushButton>("btnStart")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>("cbInterval")->isEnabled());
    SaveScreenshot(window, QStringLiteral("recording-window.png"));

    QTest::mouseClick(Find<QPushButton>("btnStop"), Qt::LeftButton);
    EXPECT_FALSE(recording->IsRecording());
    // Every poll taken while recording became exactly one row, with none dropped or doubled.
    EXPECT_EQ(recording->Rows(), polledWhileRecording);
    EXPECT_TRUE(Find<QPushButton>("btnStart")->isEnabled());

    const QStringList lines = RecordingFileLines(FilePath());
    EXPECT_EQ(lines[0], QStringLiteral("# tool_version: ") + QCoreApplication::applicationVersion());
    EXPECT_EQ(lines[1], QStringLiteral("# firmware_version: 1.23"));
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("# port: 1 ("))) << lines[2].toStdString();
    const QStringList header = lines[5].split(QLatin1Char(','));
    QStringList names;
    // The expected header is built the same way from the register image: each monitor register
    // with a value of its own, named with its unit after a space when the unit is not empty. That
    // gives 40 names after time_s.
    for (std::uint32_t reg = MonitorFirstRegister; reg <= MonitorLastRegister; ++reg) {
        const RegisterEntry& entry = host.Comm().RegisterImage[reg];
        if (HasOwnValue(entry.Access))
            names << (*entry.Unit ? QStringLiteral("%1 %2").arg(entry.Name, entry.Unit)
                                  : QString::fromLatin1(entry.Name));
    }
    ASSERT_EQ(names.size(), 40);
    EXPECT_EQ(header, QStringList{QStringLiteral("time_s")} + names);

    const QStringList rows = lines.mid(6);
    ASSERT_EQ(rows.size(), recording->Rows());
    ExpectRowsOfSimulatedDrive(header, rows);
}

TEST_F(RecordingWindowTest, RemovedFileStopsTheRecordingWithItsMessageWhileThePollGoesOn)
{
    OpenRecording();
    StartInto(FilePath());
    ASSERT_TRUE(WaitUntil([&] { return recording->Rows() >= 5; }, 10000));
    // The file is removed while still open for recording, so the next write must find it gone.
    ASSERT_TRUE(QFile::remove(FilePath()));
    ASSERT_TRUE(WaitUntil([&] { return !prompts.Messages().isEmpty(); }, 5000));
    EXPECT_FALSE(recording->IsRecording());
    const RecordedMessage message = prompts.Messages().constFirst();
    EXPECT_EQ(message.caption, QStringLiteral("Error!"));
    EXPECT_TRUE(message.text.contains(FilePath())) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QLatin1String("removed"))) << message.text.toStdString();
    // Start is re-enabled only once the window has seen the stop, which can lag behind the
    // message.
    ASSERT_TRUE(WaitUntil([&] { return Find<QPushButton>("btnStart")->isEnabled(); }, 2000));

    // The poll keeps running after the recording stops, and the error is still reported only once
    // rather than on every later poll.
    const int polls = host.Polls();
    EXPECT_TRUE(WaitUntil([&] { return host.Polls() > polls + 5; }, 5000));
    EXPECT_EQ(prompts.Messages().size(), 1);
}

}  // namespace
