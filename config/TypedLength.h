// Edits whose maximum length limits what the user types, never a value the
// program shows. QLineEdit's own maximum length cuts a longer text set by the
// program, and a drive value cut on screen (10000 RPM shown as "1000") would
// be written back cut when the edit is applied.
#pragma once

class QLineEdit;
class QString;

// The user may type, paste or drop no more than `maxLength` characters.
void LimitTypedLength(QLineEdit* edit, int maxLength);

// Shows `text` whatever its length; an edit limited above then takes typing
// up to that length, so a longer value can be corrected in place.
void ShowText(QLineEdit* edit, const QString& text);
