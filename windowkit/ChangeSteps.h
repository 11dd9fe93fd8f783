// Steps shared by the windows that write each change of the user to the drive
// at once: a write that tells the user when the drive did not take the value,
// and the question before Undo puts the values of the opening back.
#pragma once

#include <cstdint>

class TThModComm;
class TToolWindow;

// Writes `value` to `reg` (WriteValue). When the drive did not take it, shows
// WriteFailedText, unless `window` has closed or gone meanwhile: a message box
// lets timers run, and one may close the window. True when the drive took it.
bool WriteOrTell(TToolWindow& window, TThModComm& comm, std::uint16_t reg, double value);

// WindowGone: the window closed or went while the question was open, and must
// not be touched any more.
enum class UndoAnswer { Keep, Undo, WindowGone };

// Asks whether the changes are to be dropped ("Undo?").
UndoAnswer AskUndo(TToolWindow& window);
