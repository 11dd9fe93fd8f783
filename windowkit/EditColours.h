// How numeric edits show their state: orange while a typed value waits to be
// applied, light green once it has been applied.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPalette>

inline const QColor EditChangedColour{255, 176, 0};
inline const QColor EditAppliedColour{128, 255, 128};

inline void PaintEdit(QLineEdit* edit, const QColor& colour)
{
    QPalette palette = edit->palette();
    if (palette.color(QPalette::Base) == colour)
        return;
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}
