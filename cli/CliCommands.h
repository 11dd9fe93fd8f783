// The command line's commands, one row each: a new command is one function
// and one row in CliCommands().
#pragma once

#include <QStringList>
#include <vector>

struct CliOptions;
class TCliLink;
class TCliReport;

struct CliContext {
    const CliOptions& options;
    const QStringList& arguments;  // the command's own
    TCliReport& report;
    TCliLink* link;  // connected to the drive when the command needs one
};

struct CliCommand {
    const char* name;
    const char* synopsis;
    const char* summary;
    int minArguments;
    int maxArguments;                 // -1: any number
    bool needsDrive;                  // connected before it runs
    int (*run)(CliContext& context);  // returns the exit code
    // Checked before the drive is looked for: false with the reason in `error`.
    bool (*argumentsFit)(const QStringList& arguments, QString& error) = nullptr;
};

const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(const QString& name);

// The commands, by the files they live in.
int RunScan(CliContext& context);
int RunInfo(CliContext& context);
int RunEepromSave(CliContext& context);
int RunRead(CliContext& context);
int RunWrite(CliContext& context);
int RunSave(CliContext& context);
int RunUpload(CliContext& context);
int RunCompare(CliContext& context);
int RunRecord(CliContext& context);
bool RecordArgumentsFit(const QStringList& arguments, QString& error);
