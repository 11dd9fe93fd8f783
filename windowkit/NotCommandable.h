// Controls that look like commands to the drive but that this drive does not
// take over the link: they are shown greyed, with a tooltip that says why, so
// they never pass for working ones.
#pragma once

#include <QString>

class QWidget;

inline const QString NotCommandableText = QStringLiteral("This drive cannot be commanded from here.");

// Disables `control` and sets its tooltip: `what` (may be empty) followed by
// NotCommandableText.
void ShowAsNotCommandable(QWidget* control, const QString& what = QString());
