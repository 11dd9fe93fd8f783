/*
 * Gives the inputs of a window accessible names taken from text the user sees. A buddy label's
 * text comes first; an unlabelled input takes the caption of the nearest group box around it, or
 * else the window title. Accelerator marks are stripped from all of these, and
 * NameInputsAfterLabels never overwrites a name that is already set.
 */
#include "windowkit/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// Example: "Save && &Exit" becomes "Save \x01 &Exit", then "Save \x01 Exit", then "Save & Exit".
// The placeholder keeps an escaped ampersand from being removed along with the accelerator marks.
QString WithoutAccelerators(QString text)
{
    // "&&" shows one ampersand; a single "&" marks the accelerator.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// QScrollBar derives from QAbstractSlider and QHeaderView from QAbstractItemView, so both must be
// turned away before the checks below, which would otherwise accept them.
bool IsInput(const QWidget* widget)
{
    // Scroll bars and list headers belong to the list they sit in.
    if (qobject_cast<const QScrollBar*>(widget) != nullptr || qobject_cast<const QHeaderView*>(widget) != nullptr)
        return false;
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

// Walks up from the widget's parent, with root itself included. A group box with an empty title is
// passed over, and the window title is the last resort.
QString EnclosingCaption(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            const QString title = WithoutAccelerators(box->title());
            if (!title.isEmpty())
                return title;
        }
        if (w == root)
            break;
    }
    return WithoutAccelerators(root->windowTitle());
}

}  // namespace

void SetBuddy(QLabel* label, QWidget* input)
{
    label->setBuddy(input);
    input->setAccessibleName(WithoutAccelerators(label->text()));
}

// Labels go first, so an input named after its buddy already has a name when the second pass skips
// it.
void NameInputsAfterLabels(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (buddy != nullptr && buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(WithoutAccelerators(label->text()));
    }
    // findChildren is recursive, so inputs nested at any depth below root are named.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // The edit inside an editable drop-down list or a spin box is part of it.
        if (!IsInput(widget) || !widget->accessibleName().isEmpty() ||
            qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr ||
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr)
            continue;
        widget->setAccessibleName(EnclosingCaption(widget, root));
    }
}
