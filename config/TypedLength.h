// Edits whose maximum length limits what the user types, never a value the
// program shows. QLineEdit's own maximum length cuts a longer text set by the
// program, and a drive value cut on screen (10000 RPM shown as "1000") would
// be written back cut when the edit is applied.
#pragma once

class QLineEdit;

// The user may type, paste or drop no more than `maxLength` characters. A
// longer text set by the program is shown whole and can be corrected within
// its own length.
void LimitTypedLength(QLineEdit* edit, int maxLength);
