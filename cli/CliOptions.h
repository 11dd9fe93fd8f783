// The command line's arguments: the options before the command, the command
// and its own arguments.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct CliOptions {
    QString port;  // a port number or a device path; empty: scan as the GUI does
    bool json = false;
    bool quiet = false;
    bool help = false;
    QString command;
    QStringList arguments;  // the command's, options such as --store included
};

// Nothing, with the reason in `error`, when the arguments do not make a call.
std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString& error);

// The --help text.
QString CliUsageText();
