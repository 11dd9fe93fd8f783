// ridarovi-manager: commissioning and tuning tool for the RIDArovi servo drive.
#include "app/ErrorDisplay.h"
#include "app/Mainform.h"
#include "app/ProgramEnd.h"
#include "app/QtUserPrompts.h"
#include "app/TerminationSignal.h"

int main(int argc, char** argv)
{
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
