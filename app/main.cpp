// ridarovi-manager: commissioning and tuning tool for the RIDArovi servo drive.
#include "app/CommandLine.h"
#include "app/ErrorDisplay.h"
#include "app/Mainform.h"
#include "app/ProgramEnd.h"
#include "app/QtUserPrompts.h"
#include "app/TerminationSignal.h"

#include <QDir>
#include <cstdio>

namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

int UsageError(const QString& error)
{
    Print(stderr, QStringLiteral("ridarovi-manager: %1\nTry 'ridarovi-manager --help'.\n").arg(error));
    return 1;
}

// Applies --port and --workdir; false when one of them cannot be used.
bool ApplyOptions(const CommandLine& line, QString& error)
{
    if (!line.port.isEmpty() && !SelectDrivePort(line.port, error))
        return false;
    if (!line.workingDirectory.isEmpty() && !QDir::setCurrent(line.workingDirectory)) {
        error = QStringLiteral("--workdir: cannot enter %1").arg(line.workingDirectory);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Read before the application object exists: --help and --version need
    // no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        Print(stdout, UsageText());
        return 0;
    case CommandLine::Action::ShowVersion:
        Print(stdout, VersionLine());
        return 0;
    case CommandLine::Action::UsageError:
        return UsageError(line.error);
    case CommandLine::Action::Run:
        break;
    }
    QString error;
    if (!ApplyOptions(line, error))
        return UsageError(error);

    TRidaroviApplication app(argc, argv);
    TQtUserPrompts prompts;
    SetUserPrompts(&prompts);
    int result = 0;
    // Listening before the window exists: a signal during its creation is
    // served by the first event loop, when the window is there.
    TMainForm* window = nullptr;
    OnTerminationSignal(app, [&] {
        if (window != nullptr)
            EndProgramNow(prompts, *window);
    });
    {
        // The main window starts looking for the drive as it is created, and
        // creates the about box and the upload window hidden.
        TMainForm mainForm;
        mainForm.show();
        window = &mainForm;
        result = app.exec();
        window = nullptr;
    }
    SetUserPrompts(nullptr);
    return result;
}
