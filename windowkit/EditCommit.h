// How numeric edits behave in every window. A change of the text, typed or
// set by the program, paints the edit orange until its value is applied;
// Enter applies it, and so does leaving the edit for another control. The
// apply step paints the edit light green once the drive has taken the value.
// Typed numbers take "," as well as "." and the edit then shows the point.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;

// Wires `edit`: text changes paint it orange; `apply` runs on Enter and when
// the user leaves the edit (not when a message box or another window takes
// the focus away).
void WireNumericEdit(QLineEdit* edit, std::function<void()> apply);

// Every "," of the edit's text becomes "." and the text is put back. Returns the text.
QString PutBackDecimalPoint(QLineEdit* edit);

// After PutBackDecimalPoint: the text's leading number as a "%lf" scan takes
// it ("12,5 A" gives 12.5), or none.
std::optional<double> ScanDecimal(QLineEdit* edit);
// After PutBackDecimalPoint: the text's leading whole number as a "%d" scan
// takes it ("12.5" gives 12), or none.
std::optional<std::int64_t> ScanInteger(QLineEdit* edit);

void MarkChanged(QLineEdit* edit);  // orange: shown but not yet in the drive
void MarkApplied(QLineEdit* edit);  // light green: applied
