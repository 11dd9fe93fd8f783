/*
 * Installs a key filter on a line edit that drops typed non-digit text; the filter is made a child
 * of the edit, so it lives and dies with it.
 */
#include "config/DigitsOnlyEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Swallows typed characters other than digits; keys without text (arrows,
// Enter, Backspace) and shortcuts pass.
class DigitsOnlyFilter final : public QObject {
public:
    explicit DigitsOnlyFilter(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            const bool shortcut = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
            // Only printable text is checked, so keys such as Tab or Escape, whose text is a
            // control character, still pass.
            if (!shortcut && !text.isEmpty() && text.at(0).isPrint()) {
                for (const QChar c : text) {
                    // One non-digit anywhere in the event's text swallows the whole key press.
                    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                        return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void AcceptDigitsOnly(QLineEdit* edit)
{
    new DigitsOnlyFilter(edit);
}
