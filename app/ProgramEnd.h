// How the program ends when the system asks it to (a logout, SIGTERM).
#pragma once

class TMainForm;
class TQtUserPrompts;

// Every open box and dialog is dismissed as if cancelled and nothing more is
// asked; the main window then closes the normal way (settings saved, link
// closed, an upload stopped) as soon as nothing on the GUI thread waits.
void EndProgramNow(TQtUserPrompts& prompts, TMainForm& window);
