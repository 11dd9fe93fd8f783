// What the main window says about configuration values that are only in the
// drive's RAM: the status panel, its tooltip and the question at close.
#pragma once

#include "comm/RamOnlyChanges.h"

#include <QString>

// "1 change" or "N changes".
QString ChangesText(int count);
// "RAM only: 1 change", "RAM only: N changes", or empty when there are none.
QString RamOnlyPanelText(const RamOnlySnapshot& changes);
// The changed registers by name, one per line, at most 20, then "and K more".
QString RamOnlyToolTip(const RamOnlySnapshot& changes);
QString RamOnlyCloseQuestion(const RamOnlySnapshot& changes);

// The close question's buttons.
inline const QString RamOnlyCloseText = QStringLiteral("Close");
inline const QString RamOnlySaveAndCloseText = QStringLiteral("Save to EEPROM and Close");
inline const QString RamOnlyCancelText = QStringLiteral("Cancel");
