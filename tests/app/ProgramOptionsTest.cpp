// The program's command line, run as a user runs it: --help and --version
// answer without a display, unknown arguments are refused, --port and
// --workdir steer a real start; and where a started program keeps its
// settings when its working directory cannot be written.
#include "tests/support/SimulatedDriveTest.h"
#include "tests/support/WaitUntil.h"

#include "comm/SerialPorts.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

constexpr int ProgramWaitMs = 15000;  // a hang, not a slow start

// The machine's environment without any display and without the test's
// port list: what the program sees on a server or in a build job.
QProcessEnvironment EnvironmentWithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", SerialPortsVariable})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

Answer RunToEnd(const QStringList& arguments)
{
    QProcess program;
    program.setProgram(QStringLiteral(RIDAROVI_MANAGER_PROGRAM));
    program.setArguments(arguments);
    program.setProcessEnvironment(EnvironmentWithoutDisplay());
    program.start();
    if (!program.waitForFinished(ProgramWaitMs)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

struct OptionCase {
    QStringList arguments;
    int exitCode;
    const char* onStdout;  // expected part of standard output; nullptr: empty
    const char* onStderr;  // expected part of standard error; nullptr: empty
};

TEST(ProgramOptionsTest, AnswersOrRefusesWithoutADisplay)
{
    const QString versionLine = QStringLiteral("ridarovi-manager %1\n").arg(QStringLiteral(RIDAROVI_PROJECT_VERSION));
    const OptionCase cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: ridarovi-manager [--port N|PATH] [--workdir DIR]", nullptr},
        {{QStringLiteral("--port"), QStringLiteral("3"), QStringLiteral("--help")}, 0, "--workdir DIR", nullptr},
        {{QStringLiteral("--version")}, 0, "ridarovi-manager ", nullptr},
        {{QStringLiteral("--bogus")}, 1, nullptr, "ridarovi-manager: unknown option: --bogus"},
        {{QStringLiteral("file.xml")}, 1, nullptr, "unknown option: file.xml"},
        {{QStringLiteral("--port")}, 1, nullptr, "--port needs a value"},
        {{QStringLiteral("--workdir=")}, 1, nullptr, "--workdir needs a value"},
        {{QStringLiteral("--port"), QStringLiteral("41")}, 1, nullptr, "not a port number from 1 to 40"},
        {{QStringLiteral("--workdir"), QStringLiteral("/no/such/folder")}, 1, nullptr, "cannot enter /no/such/folder"},
    };
    for (const OptionCase& c : cases) {
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        const Answer answer = RunToEnd(c.arguments);
        EXPECT_EQ(answer.exitCode, c.exitCode) << name << "\n" << answer.err.toStdString();
        if (c.onStdout != nullptr)
            EXPECT_TRUE(answer.out.contains(QString::fromLatin1(c.onStdout)))
                << name << ": " << answer.out.toStdString();
        else
            EXPECT_TRUE(answer.out.isEmpty()) << name << ": " << answer.out.toStdString();
        if (c.onStderr != nullptr)
            EXPECT_TRUE(answer.err.contains(QString::fromLatin1(c.onStderr)))
                << name << ": " << answer.err.toStdString();
        else
            EXPECT_TRUE(answer.err.isEmpty()) << name << ": " << answer.err.toStdString();
    }
    EXPECT_EQ(RunToEnd({QStringLiteral("--version")}).out, versionLine);
}

// A real start on the offscreen platform, ended the way a logout ends it.
class StartedProgramTest : public SimulatedDriveTest {
protected:
    void Start(const QStringList& arguments, const QString& workingDirectory, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = EnvironmentWithoutDisplay();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
        env.insert(extra);
        program.setProgram(QStringLiteral(RIDAROVI_MANAGER_PROGRAM));
        program.setArguments(arguments);
        program.setWorkingDirectory(workingDirectory);
        program.setProcessEnvironment(env);
        program.start();
        ASSERT_TRUE(program.waitForStarted(ProgramWaitMs));
    }
    void EndAndExpectCleanExit()
    {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        const bool ended = program.waitForFinished(ProgramWaitMs);
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        SimulatedDriveTest::TearDown();
    }
    QString UserSettingsFile() const
    {
        // The per-user folder of a program named "RIDArovi Manager".
        return QDir(userConfig.path()).filePath(QStringLiteral("RIDArovi Manager/config.xml"));
    }

    QTemporaryDir userConfig;
    QProcess program;
};

// A drive the port scan would not reach without --port: nothing in the
// environment names port 3.
class PortOptionTest : public StartedProgramTest {
protected:
    int DefaultDrivePort() const override { return 3; }
};

TEST_F(PortOptionTest, PortAndWorkdirSteerTheStart)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    // The port as a path relative to where the program starts, which
    // --workdir then leaves.
    const QString port = QDir(elsewhere.path()).relativeFilePath(PortPath(3));
    Start({QStringLiteral("--port"), port, QStringLiteral("--workdir"), base.path()}, elsewhere.path());
    // Polls arriving back to back: the tool is online on the named port.
    ASSERT_TRUE(WaitUntil([&] { return Drive().RequestCount() >= 20; }, ProgramWaitMs));
    EndAndExpectCleanExit();
    EXPECT_TRUE(QFile::exists(QDir(base.path()).filePath(QStringLiteral("Configuration/config.xml"))));
    EXPECT_FALSE(QDir(elsewhere.path()).exists(QStringLiteral("Configuration")));
    EXPECT_FALSE(QFile::exists(UserSettingsFile()));
}

class ReadOnlyWorkdirTest : public StartedProgramTest {
protected:
    int DefaultDrivePort() const override { return 0; }
};

// /proc takes no new files from anyone, root included, unlike a folder
// whose permission bits say read-only (root writes there all the same).
TEST_F(ReadOnlyWorkdirTest, SettingsGoToTheUserConfigurationFolder)
{
    QProcessEnvironment noPorts;
    noPorts.insert(QString::fromLatin1(SerialPortsVariable), QString());  // the scan fails at once
    Start({}, QStringLiteral("/proc"), noPorts);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(UserSettingsFile()).dir().exists(); }, ProgramWaitMs));
    EndAndExpectCleanExit();
    EXPECT_TRUE(QFile::exists(UserSettingsFile()));
}

}  // namespace
