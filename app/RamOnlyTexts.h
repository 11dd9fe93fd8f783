// What the main window says about configuration writes that are only in the
// drive's RAM: the status panel, its tooltip and the question at close.
#pragma once

#include "comm/RamOnlyChanges.h"

#include <QString>

// "RAM only: N changes", or empty when there are none.
QString RamOnlyPanelText(const RamOnlySnapshot& changes);
// The written registers by name, one per line, at most 20, then "and K more".
QString RamOnlyToolTip(const RamOnlySnapshot& changes);
QString RamOnlyCloseQuestion(const RamOnlySnapshot& changes);
