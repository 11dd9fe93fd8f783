// Ending the program when the system asks (a logout, SIGTERM) in every state
// the tool can be in: the main window closes the normal way, the settings are
// written, no box or wait holds it open, and no thread outlives it.
#include "app/ProgramEnd.h"
#include "app/QtUserPrompts.h"
#include "app/TerminationSignal.h"
#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <unistd.h>
#include <csignal>
#include <iostream>

namespace {

constexpr int EndWaitMs = 10000;  // a hang, not a slow end: the times are printed

class ProgramEndTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        SetUserPrompts(&boxes);  // real boxes: only the end can dismiss them
    }
    void TearDown() override
    {
        SetUserPrompts(&prompts);
        AppTest::TearDown();
    }

    QString SettingsPath() const { return QDir(WorkDir()).filePath(QStringLiteral("Configuration/config.xml")); }

    // Ends the program as the termination signal does and waits until the
    // main window is gone and no window of the tool is left on screen.
    void EndAndExpectGone(const char* state)
    {
        QElapsedTimer clock;
        clock.start();
        EndProgramNow(boxes, *mainForm);
        ASSERT_TRUE(WaitUntil([&] { return !mainForm->isVisible(); }, EndWaitMs)) << state;
        mainForm.reset();  // what main() does once the event loop has returned
        const qint64 elapsed = clock.elapsed();
        std::cout << "[ end time ] " << state << ": " << elapsed << " ms\n";
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << state << ": " << w->metaObject()->className();
        EXPECT_TRUE(QFile::exists(SettingsPath())) << state;
    }

    // Runs `action` on the GUI thread once a modal box is open, from inside
    // its own event loop, as the signal's notifier does.
    void WhenABoxIsOpen(std::function<void(QMessageBox&)> action)
    {
        auto* poll = new QTimer(mainForm.get());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            poll->stop();
            action(*box);
        });
        poll->start();
    }

    TQtUserPrompts boxes;
};

TEST_F(ProgramEndTest, Online)
{
    ASSERT_TRUE(StartOnline());
    OpenMonitor();
    OpenMonitor();
    EndAndExpectGone("online with two monitors");
}

TEST_F(ProgramEndTest, WhileTheLinkIsBeingLost)
{
    ASSERT_TRUE(StartOnline());
    Drive().Unplug();  // the Monitor read now retries for seconds before the loss is told
    EndAndExpectGone("link being lost");
}

TEST_F(ProgramEndTest, WhileWaitingForTheLostDriveWithTheLostBoxOpen)
{
    ASSERT_TRUE(StartOnline());
    bool watching = false;
    WhenABoxIsOpen([&](QMessageBox&) {
        watching = mainForm->Watching();
        EndProgramNow(boxes, *mainForm);
    });
    Drive().Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !mainForm->isVisible(); }, EndWaitMs + 5000));
    EXPECT_TRUE(watching);
    mainForm.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}

TEST_F(ProgramEndTest, WhileWaitingForTheLostDrive)
{
    ASSERT_TRUE(StartOnline());
    WhenABoxIsOpen([](QMessageBox& box) { box.accept(); });
    Drive().Unplug();
    ASSERT_TRUE(
        WaitUntil([&] { return mainForm->Watching() && QApplication::activeModalWidget() == nullptr; }, EndWaitMs));
    EndAndExpectGone("waiting for the lost drive");
}

TEST_F(ProgramEndTest, DuringAnUpload)
{
    prompts.Clear();
    ASSERT_TRUE(StartOnline());
    const QString file = QDir(WorkDir()).filePath(QStringLiteral("drive.xml"));
    SetUserPrompts(&prompts);
    prompts.QueueFileAnswer(file);
    Trigger("SaveParms");
    prompts.QueueFileAnswer(file);
    Drive().ClearWrites();
    // The upload window runs its own loop; the end comes from inside it once
    // the first write is in, as the signal's notifier would.
    QElapsedTimer clock;
    auto* poll = new QTimer(mainForm.get());
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        if (Drive().Writes().empty())
            return;
        poll->stop();
        SetUserPrompts(&boxes);
        clock.start();
        EndProgramNow(boxes, *mainForm);
    });
    poll->start();
    Trigger("LoadParms");
    ASSERT_TRUE(WaitUntil([&] { return !mainForm->isVisible(); }, EndWaitMs));
    mainForm.reset();
    std::cout << "[ end time ] during an upload: " << clock.elapsed() << " ms\n";
    EXPECT_LT(Drive().Writes().size(), 75u);  // stopped, not finished
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}

// The end arrives while the failure box is open, from inside its loop.
class ProgramEndNoDriveTest : public ProgramEndTest {
protected:
    int DefaultDrivePort() const override { return 0; }
    void SetUp() override
    {
        ProgramEndTest::SetUp();
        AddMissingPort(1);
    }
};

TEST_F(ProgramEndNoDriveTest, WhileAMessageBoxIsOpen)
{
    QString shown;
    StartMainForm();
    WhenABoxIsOpen([&](QMessageBox& box) {
        shown = box.text();
        EndProgramNow(boxes, *mainForm);
    });
    ASSERT_TRUE(WaitUntil([&] { return !mainForm->isVisible(); }, EndWaitMs));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("MODBUS-RTU Connection failed!")));
    mainForm.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}

// The signal itself, sent to this process once the failure box is really
// open, and served the way the program serves it.
TEST_F(ProgramEndNoDriveTest, SigtermWithTheConnectionFailedBoxOpenEndsTheProgram)
{
    QObject listener;
    OnTerminationSignal(listener, [&] { EndProgramNow(boxes, *mainForm); });
    QString shown;
    StartMainForm();
    WhenABoxIsOpen([&](QMessageBox& box) {
        shown = box.text();
        ::kill(::getpid(), SIGTERM);
    });
    const bool ended = WaitUntil([&] { return !mainForm->isVisible(); }, EndWaitMs);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("MODBUS-RTU Connection failed!")));
    mainForm.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}

// Ports 1 to 3 never answer: the scan takes a while.
class ProgramEndScanTest : public ProgramEndTest {
protected:
    int DefaultDrivePort() const override { return 4; }
    void SetUp() override
    {
        ProgramEndTest::SetUp();
        sim::DriveSimulatorOptions silent;
        silent.silent = true;
        for (int port = 1; port <= 3; ++port)
            ASSERT_NE(AddDrive(port, silent), nullptr);
    }
};

TEST_F(ProgramEndScanTest, WhileScanningASilentPort)
{
    StartMainForm();
    ASSERT_TRUE(WaitUntil([&] { return DriveAt(1).RequestCount() >= 1; }, 5000));
    EndAndExpectGone("scanning a silent port");
    EXPECT_EQ(DriveAt(4).RequestCount(), 0u);
}

// The real program under SIGTERM, the way a desktop logout ends it.
class ProgramEndProcessTest : public ProgramEndNoDriveTest {
protected:
    void StartProgram()
    {
        tool.setProgram(QStringLiteral(RIDAROVI_MANAGER_PROGRAM));
        tool.setWorkingDirectory(WorkDir());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start();
        ASSERT_TRUE(tool.waitForStarted(EndWaitMs));
    }
    QProcess tool;
};

// From outside nothing tells when the program shows its box: this one proves
// the program's own wiring of the signal, at whatever point of its start the
// signal meets it; the test above sends it with the box known to be open.
TEST_F(ProgramEndProcessTest, SigtermSoonAfterTheStartEndsTheProgram)
{
    StartProgram();
    ASSERT_TRUE(WaitUntil([&] { return QDir(WorkDir()).exists(QStringLiteral("Configuration")); }, EndWaitMs));
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    const bool ended = tool.waitForFinished(EndWaitMs);
    if (!ended)
        tool.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}

}  // namespace
