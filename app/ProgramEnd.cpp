/*
 * Silences every prompt first so no open box delays the close.
 */
#include "app/ProgramEnd.h"

#include "app/Mainform.h"
#include "app/QtUserPrompts.h"

void EndProgramNow(TQtUserPrompts& prompts, TMainForm& window)
{
    prompts.Silence();
    window.Terminate();
}
