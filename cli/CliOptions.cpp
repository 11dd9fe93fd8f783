/*
 * Splits the arguments into leading options, the command, and the command's own arguments, and
 * builds the help text from the command table. Options are read only while arguments start with
 * '-'. The first other argument is the command, and everything after it goes to the command
 * unread, so "--json record --seconds 5 f.csv" keeps "--seconds" for record.
 */
#include "cli/CliOptions.h"

#include "cli/CliCommands.h"

std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString& error)
{
    CliOptions options;
    int i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        const QString& option = arguments[i];
        // Returns at once, with no command required and later arguments ignored.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            options.help = true;
            return options;
        }
        if (option == QLatin1String("--json")) {
            options.json = true;
        } else if (option == QLatin1String("--quiet")) {
            options.quiet = true;
        } else if (option == QLatin1String("--port")) {
            // The increment consumes the value. Any next argument is taken, so "--port --json"
            // makes "--json" the port.
            if (++i == arguments.size() || arguments[i].isEmpty()) {
                error = QStringLiteral("--port needs a port number or a device path");
                return std::nullopt;
            }
            options.port = arguments[i];
        } else {
            error = QStringLiteral("unknown option %1").arg(option);
            return std::nullopt;
        }
    }
    // The options used up every argument, as with "--quiet" alone.
    if (i == arguments.size()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    options.command = arguments[i];
    // An unknown command is rejected here, so callers can dereference FindCliCommand's result.
    if (FindCliCommand(options.command) == nullptr) {
        error = QStringLiteral("unknown command %1").arg(options.command);
        return std::nullopt;
    }
    // Everything after the command, options included, belongs to the command.
    options.arguments = arguments.mid(i + 1);
    return options;
}

QString CliUsageText()
{
    QString text = QStringLiteral(
        "Usage: ridarovi-cli [--port N|PATH] [--json] [--quiet] COMMAND [ARGS]\n"
        "\n"
        "Talks to a RIDArovi drive on a serial port (MODBUS-RTU, slave 1, 115200 baud)\n"
        "without a display and without asking anything.\n"
        "\n"
        "Options:\n"
        "  --port N|PATH  the drive's port: a port number (1 to 40, as the GUI numbers\n"
        "                 them) or a device path; without it the ports are scanned\n"
        "  --json         one JSON document on standard output instead of text\n"
        "  --quiet        no progress on standard error (messages still go there)\n"
        "  --help         this text\n"
        "\n"
        "Commands:\n");
    // Each command adds two lines: its synopsis, then its indented summary.
    for (const CliCommand& command : CliCommands())
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(command.synopsis), QLatin1String(command.summary));
    text += QStringLiteral(
        "\n"
        "Exit codes:\n"
        "  0  done\n"
        "  1  usage error\n"
        "  2  no drive, a lost link, or a port in use\n"
        "  3  a file that cannot be read or is not a parameter file, or a recording\n"
        "     that cannot be written\n"
        "  4  compare found differences\n"
        "  5  upload or write incomplete (some register not written or refused)\n");
    return text;
}
