// The FastScope window against a wire-paced simulated drive: a step of a
// register caught by the trigger and held at the pre-trigger position (saved
// as data and as a picture), and a lost link that stops the scope for good.
#include "monitor/Frmhfastscope.h"
#include "tests/support/RecordingFile.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr std::uint16_t StepRegister = 1015;  // "Encoder Velocity", 0.25 rpm a unit
const QString LinkLostText = QStringLiteral("Link lost: FastScope stopped.");

class FastScopeWindowTest : public WindowOnDriveTest<TfrmFastScope> {
protected:
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }

    void Choose(const char* box, const QString& text)
    {
        QComboBox* combo = Find<QComboBox>(box);
        ASSERT_NE(combo, nullptr) << box;
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }

    QString State() const { return Find<QLabel>("lbState")->text(); }
};

// The data file's rows after the header: time in ms and the first register's field.
std::vector<std::pair<double, QString>> DataRows(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<std::pair<double, QString>> rows;
    bool header = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#') || line.isEmpty())
            continue;
        if (!header) {
            header = true;
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        rows.emplace_back(fields[0].toDouble() * 1000.0, QString::fromUtf8(fields[1]));
    }
    return rows;
}

TEST_F(FastScopeWindowTest, ATriggeredCaptureHoldsTheStepAtThePreTriggerPosition)
{
    Drive().SetRegister(StepRegister, 0);
    TfrmFastScope& scope = OpenOnline(true);
    Choose("cbRegister1", QStringLiteral("Encoder Velocity"));
    Choose("cbRegister2", QStringLiteral("Reference Velocity"));
    Choose("cbMode", QStringLiteral("Trigger"));
    Find<QSpinBox>("sbWindow")->setValue(200);
    Find<QLineEdit>("edTriggerLevel")->setText(QStringLiteral("50"));
    Find<QSpinBox>("sbPreTrigger")->setValue(25);
    Find<QPushButton>("btnStart")->click();
    ASSERT_TRUE(WaitUntil([&] { return State() == QStringLiteral("Waiting for trigger"); })) << State().toStdString();

    Drive().SetRegister(StepRegister, 400);  // 100 rpm
    ASSERT_TRUE(WaitUntil([&] { return State() == QStringLiteral("Captured"); })) << State().toStdString();
    EXPECT_FALSE(scope.Running());
    EXPECT_GT(scope.SampleCount(), 0);
    SaveScreenshot(scope, QStringLiteral("fastscope-triggered.png"));

    const QString path = WorkDir() + QStringLiteral("/capture.csv");
    prompts.QueueFileAnswer(path);
    Find<QPushButton>("btnSaveData")->click();
    const std::vector<std::pair<double, QString>> rows = DataRows(path);
    EXPECT_TRUE(RecordingFileLines(path).contains(QStringLiteral("# interval: Every sample")));
    const auto step = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.second == QStringLiteral("100"); });
    ASSERT_NE(step, rows.end());
    ASSERT_NE(step, rows.begin());
    // The first sample after the step sits at 25 % of 200 ms (the file holds whole ms).
    EXPECT_NEAR(step->first, 50.0, 1.0);
    EXPECT_EQ(std::prev(step)->second, QStringLiteral("0"));
    // Samples before and after it; a loaded machine may hold the thread up
    // for some ms, so the window's ends are not exact.
    EXPECT_LT(rows.front().first, 40.0);
    EXPECT_GT(rows.back().first, 160.0);
}

TEST_F(FastScopeWindowTest, ALostLinkStopsTheScopeAndANewConnectionDoesNotRestartIt)
{
    TfrmFastScope& scope = OpenOnline(true);
    Find<QPushButton>("btnStart")->click();
    ASSERT_TRUE(WaitUntil([&] { return scope.SampleCount() > 50; }));
    EXPECT_EQ(State(), QStringLiteral("Rolling"));

    Drive().Unplug();
    ASSERT_TRUE(WaitUntil([&] { return State() == LinkLostText; }, 30000)) << State().toStdString();
    EXPECT_FALSE(scope.Running());
    EXPECT_TRUE(Find<QPushButton>("btnStart")->isEnabled());

    const std::int64_t samples = scope.SampleCount();
    ASSERT_TRUE(Drive().Replug());
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.StartMonitorPoll());
    const int polls = host.Polls();
    ASSERT_TRUE(WaitUntil([&] { return host.Polls() >= polls + 5; }));
    EXPECT_FALSE(scope.Running());
    EXPECT_EQ(scope.SampleCount(), samples);
    EXPECT_EQ(State(), LinkLostText);
}

}  // namespace
