// ridarovi-manager: commissioning and tuning tool for the RIDArovi servo drive.
#include "app/ErrorDisplay.h"
#include "app/Mainform.h"
#include "app/QtUserPrompts.h"
#include "app/TerminationSignal.h"

int main(int argc, char** argv)
{
    TRidaroviApplication app(argc, argv);
    TQtUserPrompts prompts;
    SetUserPrompts(&prompts);
    int result = 0;
    {
        // The main window starts looking for the drive as it is created, and
        // creates the about box and the upload window hidden.
        TMainForm mainForm;
        mainForm.show();
        OnTerminationSignal(mainForm, [&] {
            prompts.Silence();
            mainForm.Terminate();
        });
        result = app.exec();
    }
    SetUserPrompts(nullptr);
    return result;
}
