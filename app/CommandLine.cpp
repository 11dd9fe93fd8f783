/*
 * Turns the GUI program's arguments into a CommandLine, supplies the help and version texts, and
 * points the drive search at one device named by --port. Parsing stops at the first --help, -h or
 * --version and returns that action, or at the first problem, which returns a UsageError with a
 * message; arguments after that point are not read.
 */
#include "app/CommandLine.h"

#include "comm/SerialPorts.h"
#include "comm/Thmodcomm.h"

#include <QFileInfo>
#include <QtGlobal>

namespace {

CommandLine UsageError(const QString& error)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = error;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Order matters: "--help --bad" shows the help, while "--bad --help" ends as a usage
        // error.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        QString* value = nullptr;
        QString name = argument;
        QString inlineValue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only long options are split at '=': "--port=5" gives the name "--port" and the value
        // "5", while "-p=5" stays whole and is rejected as unknown.
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
        }
        // Each recognised option picks the field its value goes into.
        if (name == QLatin1String("--port"))
            value = &line.port;
        else if (name == QLatin1String("--workdir"))
            value = &line.workingDirectory;
        else
            return UsageError(QStringLiteral("unknown option: %1").arg(argument));
        // Reaching this point with '=' present means the argument was split above, so "--port="
        // yields an empty value that is caught below.
        if (equals > 0) {
            *value = inlineValue;
        } else if (i + 1 < arguments.size()) {
            *value = arguments[++i];
        } else {
            return UsageError(QStringLiteral("%1 needs a value").arg(name));
        }
        if (value->isEmpty())
            return UsageError(QStringLiteral("%1 needs a value").arg(name));
    }
    // A repeated option is not an error; the later value replaces the earlier one.
    return line;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: ridarovi-manager [--port N|PATH] [--workdir DIR]\n"
        "Commissioning and tuning tool for the RIDArovi servo drive.\n"
        "\n"
        "  --port N|PATH   look for the drive only on port number N (1 to 40)\n"
        "                  or on the serial device PATH\n"
        "  --workdir DIR   use DIR as the working directory (settings, help)\n"
        "  --help          print this text and exit\n"
        "  --version       print the version and exit\n"
        "\n"
        "Without --port the ports 1 to 40 are searched in order; the variable\n"
        "RIDAROVI_SERIAL_PORTS names the device behind each number.\n");
}

QString VersionLine()
{
    return QStringLiteral("ridarovi-manager %1\n").arg(QString::fromLatin1(RIDAROVI_VERSION));
}

bool SelectDrivePort(const QString& port, QString& error)
{
    bool isNumber = false;
    const int number = port.toInt(&isNumber);
    QByteArray list;
    if (isNumber) {
        // Number and range failures report the allowed range from the communication class's port
        // limits.
        if (number < TThModComm::FirstPort || number > TThModComm::LastPort) {
            error = QStringLiteral("--port: %1 is not a port number from %2 to %3")
                        .arg(port)
                        .arg(TThModComm::FirstPort)
                        .arg(TThModComm::LastPort);
            return false;
        }
        const std::string device = SerialPortDevice(number);
        // An empty device string means no serial device sits behind that number on this machine.
        if (device.empty()) {
            error = QStringLiteral("--port: there is no serial device at port %1").arg(number);
            return false;
        }
        list = QByteArray::fromStdString(device);
    } else {
        // A relative path names the device as seen from where the program
        // was started, before --workdir moves it.
        const QFileInfo device(port);
        // A path that does not exist is passed on exactly as given.
        list = (device.exists() ? device.absoluteFilePath() : port).toLocal8Bit();
    }
    // The variable now names exactly one device, so the search looks only there.
    qputenv(SerialPortsVariable, list);
    return true;
}
