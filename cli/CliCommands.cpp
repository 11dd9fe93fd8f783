/*
 * Holds the command line's command table and the scan, info and eeprom-save commands. CliCommands
 * builds the table once; each row gives a command's name, synopsis, summary, argument bounds,
 * whether a drive is connected before it runs, and the function that runs it. FindCliCommand looks
 * a name up in that table. Each Run function reads the drive, writes text lines and fills the
 * report's JSON object, then returns an exit code. RunScan has needsDrive false and opens its own
 * link on every port instead of using the context's link.
 */
#include "cli/CliCommands.h"

#include "cli/CliLink.h"
#include "cli/CliReport.h"
#include "cli/ExitCodes.h"
#include "comm/SerialPorts.h"
#include "core/AlarmList.h"
#include "core/ValueTexts.h"

#include <QJsonArray>

const std::vector<CliCommand>& CliCommands()
{
    // A function-local static, built on the first call only, so pointers that FindCliCommand hands
    // out stay valid for the rest of the program. For record, three arguments are "--seconds N
    // FILE" and five add "--interval MS"; RecordArgumentsFit checks them before any drive is
    // looked for.
    static const std::vector<CliCommand> commands{
        {"scan", "scan", "every port with a drive: its number, path and firmware version", 0, 0, false, RunScan},
        {"info", "info", "firmware, drive status and the active alarms and warnings", 0, 0, true, RunInfo},
        {"read", "read NAME|REG...", "values in engineering units, by register number or parameter file name", 1, -1,
         true, RunRead},
        {"write", "write NAME|REG VALUE", "writes one value in engineering units, under the windows' rules", 2, 2, true,
         RunWrite},
        {"save", "save FILE", "saves the drive's configuration as a parameter file", 1, 1, true, RunSave},
        {"upload", "upload FILE [--store]",
         "writes a parameter file into the drive and names every register not written; --store saves to EEPROM "
         "after a complete upload only",
         1, 2, true, RunUpload},
        {"compare", "compare FILE", "the registers that differ between a parameter file and the drive; writes nothing",
         1, 1, true, RunCompare},
        {"eeprom-save", "eeprom-save", "makes the drive store its configuration in its EEPROM", 0, 0, true,
         RunEepromSave},
        {"record", "record --seconds N [--interval MS] FILE",
         "records the Monitor group's live values into a CSV file for N seconds: every poll, or the first poll at "
         "or after every MS milliseconds",
         3, 5, true, RunRecord, RecordArgumentsFit},
    };
    return commands;
}

const CliCommand* FindCliCommand(const QString& name)
{
    // A linear, case-sensitive search over the table; the first row with that exact name wins, and
    // an unknown name gives nullptr.
    for (const CliCommand& command : CliCommands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

int RunScan(CliContext& context)
{
    QJsonArray drives;
    for (int port = TThModComm::FirstPort; port <= TThModComm::LastPort; ++port) {
        const QString path = QString::fromStdString(SerialPortDevice(port));
        // Port numbers with no device path are skipped without a progress line.
        if (path.isEmpty())
            continue;
        context.report.Progress(QStringLiteral("Scanning port %1 (%2)...").arg(port).arg(path));
        TCliLink link;
        // A fresh link per port; the port counts as a drive only if it connects and the Monitor
        // read, which brings the firmware version, succeeds.
        if (link.Connect(QString::number(port)) != LinkOutcome::Connected || !link.Comm().ReadGroup(GroupMonitor))
            continue;
        QString firmware;
        link.Comm().ValueText(RegFirmwareVersion, firmware);
        context.report.Line(QStringLiteral("%1\t%2\tfirmware %3").arg(port).arg(path, firmware));
        drives.append(QJsonObject{{"port", port}, {"path", path}, {"firmware", firmware}});
    }
    // The key is set even when no drive was found, as an empty array.
    context.report.Json()[QStringLiteral("drives")] = drives;
    if (drives.isEmpty()) {
        context.report.Progress(QStringLiteral("No drive found."));
        return ExitCode::NoDrive;
    }
    return ExitCode::Done;
}

int RunInfo(CliContext& context)
{
    TThModComm& comm = context.link->Comm();
    // This one read brings the firmware, the status and both flag words used below; if it fails,
    // nothing is reported.
    if (!comm.ReadGroup(GroupMonitor))
        return ExitCode::NoDrive;
    QString firmware;
    comm.ValueText(RegFirmwareVersion, firmware);
    const std::uint32_t status = comm.RegisterImage[RegDriveStatus].UValue;
    QString statusText;
    StatusText(static_cast<std::int32_t>(status), statusText);
    context.report.Line(QStringLiteral("Firmware: %1").arg(firmware));
    context.report.Line(AlarmList::StatusLine(status));
    QJsonArray alarms;
    QJsonArray warnings;
    // Each row is an alarm when its icon is the alarm icon and a warning otherwise.
    for (const AlarmList::Row& row :
         AlarmList::Rows(comm.RegisterImage[RegAlarmFlags].UValue, comm.RegisterImage[RegWarningFlags].UValue)) {
        const bool alarm = row.icon == AlarmList::IconAlarm;
        context.report.Line(
            QStringLiteral("%1: %2").arg(alarm ? QStringLiteral("Alarm") : QStringLiteral("Warning"), row.description));
        (alarm ? alarms : warnings).append(row.description);
    }
    QJsonObject& json = context.report.Json();
    json[QStringLiteral("port")] = context.link->PortText();
    json[QStringLiteral("firmware")] = firmware;
    // Widened to qint64 so every 32-bit unsigned status stays a whole, positive JSON number.
    json[QStringLiteral("status")] = static_cast<qint64>(status);
    json[QStringLiteral("statusText")] = statusText;
    json[QStringLiteral("alarms")] = alarms;
    json[QStringLiteral("warnings")] = warnings;
    return ExitCode::Done;
}

int RunEepromSave(CliContext& context)
{
    // SaveToEeprom says itself when the drive did not take it.
    const bool saved = context.link->Comm().SaveToEeprom();
    if (saved)
        context.report.Line(QStringLiteral("Config saved to EEPROM."));
    context.report.Json()[QStringLiteral("saved")] = saved;
    // A refused or failed command gives NoDrive, and the JSON still says saved false.
    return saved ? ExitCode::Done : ExitCode::NoDrive;
}
