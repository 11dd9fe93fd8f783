// Runs ridarovi-cli as a process against the simulated drives of the test:
// it inherits the port list the fixture publishes.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool finished = false;
    QJsonDocument Json() const { return QJsonDocument::fromJson(out); }
};

// The simulators serve their pseudo-terminals on threads of their own, so
// the test may block while the program runs. `limitMs` bounds the wait.
inline CliRun RunCli(const QStringList& arguments, int limitMs = 60000)
{
    QProcess process;
    process.start(QStringLiteral(RIDAROVI_CLI_PROGRAM), arguments);
    CliRun run;
    run.finished = process.waitForFinished(limitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
