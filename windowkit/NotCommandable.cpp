/*
 * Greys out a control and puts the reason, after an optional description, in its tooltip.
 */
#include "windowkit/NotCommandable.h"

#include <QWidget>

void ShowAsNotCommandable(QWidget* control, const QString& what)
{
    control->setEnabled(false);
    control->setToolTip(what.isEmpty() ? NotCommandableText : what + QLatin1Char(' ') + NotCommandableText);
}
