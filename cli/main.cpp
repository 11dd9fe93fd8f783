// ridarovi-cli: the drive's configuration from scripts and production lines,
// through the same communication thread, parameter files and upload as the
// GUI, with no display and no questions.
#include "cli/CliCommands.h"
#include "cli/CliLink.h"
#include "cli/CliOptions.h"
#include "cli/CliReport.h"
#include "cli/ExitCodes.h"
#include "cli/StderrPrompts.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Every usage error exits with the same code after a hint to --help.
int UsageError(const QString& text)
{
    std::fprintf(stderr, "ridarovi-cli: %s\nTry 'ridarovi-cli --help'.\n", text.toLocal8Bit().constData());
    return ExitCode::Usage;
}

bool ArgumentCountFits(const CliCommand& command, qsizetype count)
{
    // A negative maxArguments puts no upper limit on the count.
    return count >= command.minArguments && (command.maxArguments < 0 || count <= command.maxArguments);
}

// Exit code of a connection that did not come about; its reason is on standard error.
int ConnectFailed(LinkOutcome outcome, const TCliLink& link, TCliReport& report)
{
    QString text;
    switch (outcome) {
    case LinkOutcome::BadPort:
        // A bad --port is a usage error, so nothing is printed on standard output.
        return UsageError(QStringLiteral("--port takes a port number from 1 to 40 or a device path"));
    case LinkOutcome::PortBusy:
        text = QStringLiteral("No drive found: %1 is in use by another program.").arg(link.PortText());
        break;
    default:
        text = QStringLiteral("No drive found on %1.").arg(link.PortText());
        break;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // The reason goes into the JSON as well, so a --json caller still gets a document.
    report.Json()[QStringLiteral("error")] = text;
    report.Print();
    return ExitCode::NoDrive;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(RIDAROVI_VERSION));
    TStderrPrompts prompts;
    // Installed before parsing, so every ShowErrorMessage from here on reaches standard error.
    SetUserPrompts(&prompts);

    QString error;
    // mid(1) drops the program name.
    const std::optional<CliOptions> options = ParseCliOptions(QCoreApplication::arguments().mid(1), error);
    if (!options)
        return UsageError(error);
    if (options->help) {
        std::fputs(CliUsageText().toLocal8Bit().constData(), stdout);
        return ExitCode::Done;
    }
    // Parsing already refused unknown commands, so this is never null.
    const CliCommand& command = *FindCliCommand(options->command);
    if (!ArgumentCountFits(command, options->arguments.size()))
        return UsageError(QStringLiteral("usage: ridarovi-cli %1").arg(QLatin1String(command.synopsis)));
    // Argument checks of the command's own run before any drive search.
    if (command.argumentsFit != nullptr && !command.argumentsFit(options->arguments, error))
        return UsageError(error);

    TCliReport report(options->json, options->quiet);
    TCliLink link;
    // Commands that need no drive run with an unconnected link.
    if (command.needsDrive) {
        report.Progress(QStringLiteral("Looking for the drive..."));
        const LinkOutcome outcome = link.Connect(options->port);
        if (outcome != LinkOutcome::Connected)
            return ConnectFailed(outcome, link, report);
        report.Progress(QStringLiteral("Drive found on %1.").arg(link.PortText()));
    }
    CliContext context{*options, options->arguments, report, &link};
    const int code = command.run(context);
    // The report is printed for every exit code, including failures inside the command.
    report.Print();
    // The thread is stopped before the prompts are removed, so messages raised while stopping
    // still have somewhere to go.
    link.Disconnect();
    SetUserPrompts(nullptr);
    return code;
}
