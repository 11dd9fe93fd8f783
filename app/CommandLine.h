// The GUI program's command line: read before any window or display exists,
// so --help and --version answer on a machine without one.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    QString port;              // --port: a port number or a device path; empty: scan as usual
    QString workingDirectory;  // --workdir: the base directory; empty: the current one
    QString error;             // what was wrong, for UsageError
};

// `arguments` without the program name.
CommandLine ParseCommandLine(const QStringList& arguments);

// The text --help prints.
QString UsageText();
// The line --version prints.
QString VersionLine();

// Points the drive search at the one device named by --port: the device
// behind a port number, or a path. Sets the serial ports variable, the one
// place the search reads. False, with `error` set, when a number names no
// device on this machine.
bool SelectDrivePort(const QString& port, QString& error);
