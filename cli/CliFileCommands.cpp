// save, upload and compare: the parameter file against the drive, through the
// same reader, writer, upload worker and comparison as the main window.
#include "cli/CliCommands.h"
#include "cli/CliLink.h"
#include "cli/CliOptions.h"
#include "cli/CliReport.h"
#include "cli/CliUploadView.h"
#include "cli/ExitCodes.h"
#include "comm/BatchSlices.h"
#include "core/GuiThreadCall.h"
#include "core/UserPrompts.h"
#include "params/ConfigurationRead.h"
#include "params/ParameterCompare.h"
#include "params/ParameterFileReader.h"
#include "params/ParameterFormat.h"
#include "params/SaveParameters.h"
#include "params/UploadWorker.h"

#include <QJsonArray>

namespace {

// The file is read before anything is sent, so a broken file costs no traffic.
bool ReadParameterFile(TParameterFileReader& reader, const QString& fileName)
{
    // ReadHeader runs only after Load succeeded; either failure shows the reader's error text.
    if (reader.Load(fileName) && reader.ReadHeader())
        return true;
    ShowErrorMessage(QStringLiteral("[File Error!] ") + reader.ErrorText());
    return false;
}

struct UploadArguments {
    QString fileName;
    bool store = false;
};

std::optional<UploadArguments> ParseUploadArguments(const QStringList& arguments)
{
    UploadArguments parsed;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--store"))
            parsed.store = true;
        else if (parsed.fileName.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            parsed.fileName = argument;
        else
            return std::nullopt;
    }
    if (parsed.fileName.isEmpty())
        return std::nullopt;
    return parsed;
}

// Runs the upload worker as the upload window does. The drive status for its
// servo-on check, just read, is read again between two steps once a batch
// slice has passed, as often as the window's Monitor poll gets a read in;
// no poll runs, so no read waits at the end for the upload to finish.
void Upload(TCliLink& link, TCliUploadView& view, const QString& fileName)
{
    TWorker worker(&view, fileName, link.SharedComm());
    worker.FinalWaitMs = 0;           // nobody watches the last step
    worker.ReadsUnseenGroups = false;  // a run of the command line shows no RAM-only marker
    // The same count that RunUpload later compares Written() against, so "complete" means every
    // step the worker was told to expect.
    worker.Total = ParameterFile::UploadStepCount(link.Comm());
    view.Watch(&worker);
    TThModComm& comm = link.Comm();
    // Each DefaultSlice the view reads the Monitor group again, so the worker's servo-on check
    // sees a fresh drive status.
    view.RefreshEvery(TBatchSlices::DefaultSlice, [&comm] { comm.ReadGroup(GroupMonitor); });
    worker.start();
    // The caller reads the view's counts right after this returns.
    WaitServingHandOffs(worker);
}

void ReportUpload(TCliReport& report, const TCliUploadView& view, int total)
{
    QJsonArray failed;
    for (const TCliUploadView::FailedStep& step : view.Failed()) {
        report.Line(QStringLiteral("not written: %1 %2").arg(step.reg).arg(step.text));
        failed.append(QJsonObject{{"register", step.reg}, {"text", step.text}});
    }
    // Written plus failed steps short of the total means the worker stopped early; with total 75,
    // 60 written and 5 failed, it prints "the 10 registers after" the last register reached.
    const int handled = view.Written() + static_cast<int>(view.Failed().size());
    if (handled < total)
        report.Line(QStringLiteral("not written: the %1 registers after %2 (the upload stopped there)")
                        .arg(total - handled)
                        .arg(view.LastRegister()));
    report.Line(QStringLiteral("%1 of %2 registers written").arg(view.Written()).arg(total));
    QJsonObject& json = report.Json();
    json[QStringLiteral("written")] = view.Written();
    json[QStringLiteral("total")] = total;
    json[QStringLiteral("notWritten")] = failed;
    // Zero when every step was handled, whatever the last register was.
    json[QStringLiteral("stoppedAfter")] = handled < total ? view.LastRegister() : 0;
}

}  // namespace

int RunSave(CliContext& context)
{
    const QString& fileName = context.arguments[0];
    context.report.Progress(QStringLiteral("Saving %1 from %2...").arg(fileName, context.link->PortText()));
    try {
        // A false return means a transfer failed and gives NoDrive; a file-writing problem throws
        // ParameterFileError and gives BadFile instead.
        if (!SaveParameters(context.link->Comm(), fileName))
            return ExitCode::NoDrive;
    } catch (const ParameterFileError& error) {
        ShowErrorMessage(QString::fromStdString(error.what()));
        return ExitCode::BadFile;
    }
    context.report.Line(QStringLiteral("saved %1").arg(fileName));
    context.report.Json()[QStringLiteral("saved")] = fileName;
    return ExitCode::Done;
}

int RunUpload(CliContext& context)
{
    const std::optional<UploadArguments> arguments = ParseUploadArguments(context.arguments);
    if (!arguments) {
        ShowErrorMessage(QStringLiteral("upload takes a file name and, optionally, --store"));
        return ExitCode::Usage;
    }
    TParameterFileReader reader;
    // The file is checked before the drive is touched.
    if (!ReadParameterFile(reader, arguments->fileName))
        return ExitCode::BadFile;
    TThModComm& comm = context.link->Comm();
    if (!comm.ReadGroup(GroupMonitor))
        return ExitCode::NoDrive;
    // Only the exact running status blocks the upload; any other status lets it go on.
    if (comm.RegisterImage[RegDriveStatus].UValue == DriveStatusRunning) {
        ShowErrorMessage(QStringLiteral("Configuration can't be uploaded while servo is ON!"));
        return ExitCode::Incomplete;
    }
    context.report.Progress(
        QStringLiteral("Uploading %1 into %2...").arg(arguments->fileName, context.link->PortText()));
    TCliUploadView view(context.report);
    Upload(*context.link, view, arguments->fileName);
    const int total = ParameterFile::UploadStepCount(comm);
    ReportUpload(context.report, view, total);
    const bool complete = view.Written() == total;
    bool stored = false;
    // --store on an incomplete upload is refused with a message; stored is set only by the
    // SaveToEeprom call in the second branch.
    if (arguments->store && !complete)
        ShowErrorMessage(QStringLiteral("Not saved to EEPROM: the upload was incomplete."));
    else if (arguments->store && (stored = comm.SaveToEeprom()))
        context.report.Line(QStringLiteral("Config saved to EEPROM."));
    context.report.Json()[QStringLiteral("stored")] = stored;
    // A lost link, or a store that failed after a complete upload, gives NoDrive ahead of
    // Incomplete.
    if (context.link->Lost() || (arguments->store && complete && !stored))
        return ExitCode::NoDrive;
    return complete ? ExitCode::Done : ExitCode::Incomplete;
}

int RunCompare(CliContext& context)
{
    TParameterFileReader reader;
    if (!ReadParameterFile(reader, context.arguments[0]))
        return ExitCode::BadFile;
    // The configuration groups are read fresh first, so the comparison never uses older values; a
    // failed read gives NoDrive.
    if (!ReadConfigurationGroups(context.link->Comm(), RegisterMap::FirstConfigGroup,
                                 QStringLiteral("Parameters not compared")))
        return ExitCode::NoDrive;
    const CompareResult result = CompareWithDrive(reader, context.link->Comm());
    QJsonArray differing;
    for (const CompareRow& row : result.rows) {
        if (!row.differs)
            continue;
        context.report.Line(
            QStringLiteral("%1\t%2\tfile: %3\tdrive: %4").arg(row.reg).arg(row.name, row.fileText, row.driveText));
        differing.append(
            QJsonObject{{"register", row.reg}, {"name", row.name}, {"file", row.fileText}, {"drive", row.driveText}});
    }
    context.report.Line(result.CountText());
    QJsonObject& json = context.report.Json();
    json[QStringLiteral("differ")] = result.differing;
    json[QStringLiteral("total")] = static_cast<int>(result.rows.size());
    json[QStringLiteral("registers")] = differing;
    // Any differing register gives the Differs exit code, even though nothing failed.
    return result.differing == 0 ? ExitCode::Done : ExitCode::Differs;
}
