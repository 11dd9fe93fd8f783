// Recording live values from the main window: the Tools menu opens the
// window, the Monitor poll feeds the file, a lost link is written down and
// the recording goes on once the drive is back, and closing the tool
// closes the file without a question.
#include "monitor/Frmhrecording.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/RecordingFile.h"

#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>

namespace {

class RecordingAppTest : public AppTest {
protected:
    QStringList Lines() const
    {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    QLabel* RecordingPanel() const { return mainForm->findChild<QLabel*>(QStringLiteral("StatusRecording")); }

    // In the test's own working directory, which SetUp enters.
    static QString Path() { return QDir::current().filePath(QStringLiteral("run.csv")); }
};

TEST_F(RecordingAppTest, LinkLossIsWrittenAndTheRecordingGoesOnOnceTheDriveIsBack)
{
    ASSERT_TRUE(StartOnline());
    QAction* menuItem = nullptr;
    for (QAction* item : mainForm->findChild<QMenu*>(QStringLiteral("Tools1"))->actions()) {
        if (item->text() == QStringLiteral("Record Live Values..."))
            menuItem = item;
    }
    ASSERT_NE(menuItem, nullptr);
    ASSERT_NE(mainForm->findChild<QWidget*>(QStringLiteral("tbtRecording")), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return menuItem->isEnabled(); }, 2000));
    menuItem->trigger();
    TToolWindow* window = mainForm->ToolWindow("ShowRecording");
    ASSERT_NE(window, nullptr);

    prompts.QueueFileAnswer(Path());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnStart")), Qt::LeftButton);
    TLiveRecording& recording = mainForm->Recording();
    ASSERT_TRUE(recording.IsRecording());
    ASSERT_TRUE(WaitUntil([&] { return recording.Rows() >= 10 && RecordingPanel()->isVisible(); }, 10000));
    EXPECT_TRUE(RecordingPanel()->text().startsWith(QLatin1String("REC 00:00:"))) << RecordingPanel()->text().toStdString();
    SaveScreenshot(*mainForm, QStringLiteral("recording-in-main-window.png"));

    Drive().Unplug();
    ASSERT_TRUE(WaitForState(Offline));
    EXPECT_EQ(prompts.CountOf(QStringLiteral("Connection Lost.")), 1);
    EXPECT_TRUE(recording.IsRecording());
    EXPECT_EQ(mainForm->ToolWindow("ShowRecording"), window) << "the window stays open";
    const qint64 rowsBeforeLoss = recording.Rows();
    ASSERT_TRUE(WaitUntil([&] { return Lines().filter(QStringLiteral("# link lost at ")).size() == 1; }, 2000));

    // The main window connects again by itself once the drive answers.
    ASSERT_TRUE(Drive().Replug());
    ASSERT_TRUE(WaitForState(Online, 10000));
    ASSERT_TRUE(WaitUntil([&] { return recording.Rows() >= rowsBeforeLoss + 10; }, 10000));

    // Closing the tool asks nothing and leaves whole lines behind.
    const int questions = static_cast<int>(prompts.Questions().size());
    ASSERT_TRUE(mainForm->close());
    EXPECT_EQ(static_cast<int>(prompts.Questions().size()), questions);
    EXPECT_FALSE(recording.IsRecording());
    QStringList lines = Lines();
    ASSERT_EQ(lines.takeLast(), QString());
    const int lost = static_cast<int>(lines.indexOf(QRegularExpression(QStringLiteral("^# link lost at \\d+\\.\\d{3}$"))));
    ASSERT_GT(lost, 6);
    ASSERT_LT(lost, lines.size() - 10) << "rows follow the loss";
    const double lostAt = lines[lost].section(QLatin1Char(' '), -1).toDouble();
    EXPECT_LT(lines[lost - 1].section(QLatin1Char(','), 0, 0).toDouble(), lostAt);
    EXPECT_GT(lines[lost + 1].section(QLatin1Char(','), 0, 0).toDouble(), lostAt);
    EXPECT_EQ(static_cast<qint64>(lines.size() - 7), recording.Rows());  // metadata, header, loss line
    for (const QString& line : lines.mid(6)) {
        if (!line.startsWith(QLatin1Char('#'))) {
            EXPECT_EQ(line.count(QLatin1Char(',')), 40) << line.toStdString();
        }
    }
    ExpectPythonReadersLoad(Path(), lines[5].split(QLatin1Char(',')), recording.Rows());
}

}  // namespace
