#include "windowkit/EditCommit.h"

#include "core/DecimalText.h"
#include "windowkit/EditColours.h"
#include "windowkit/ToolWindow.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

// True while the tool window around `edit` (if any) is open. A closing window
// takes the focus from its edits: a value not yet applied is dropped then.
bool InOpenWindow(const QWidget* edit)
{
    for (const QWidget* w = edit->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (const auto* window = qobject_cast<const TToolWindow*>(w))
            return !window->IsClosed();
    }
    return true;
}

// Leaving an edit acts like Enter. Only a move of the focus inside the window
// counts: a message box shown by the apply step itself, another window or a
// menu taking the focus must not apply the edit again, nor may a window that
// is closing.
class LeaveActsLikeEnter final : public QObject {
public:
    LeaveActsLikeEnter(QLineEdit* edit, std::function<void()> apply) : QObject(edit), apply(std::move(apply))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !applying &&
                InOpenWindow(static_cast<QWidget*>(watched))) {
                applying = true;
                apply();
                applying = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> apply;
    bool applying = false;
};

}  // namespace

void WireNumericEdit(QLineEdit* edit, std::function<void()> apply)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { MarkChanged(edit); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, apply);
    new LeaveActsLikeEnter(edit, std::move(apply));
}

QString PutBackDecimalPoint(QLineEdit* edit)
{
    QString text = edit->text();
    if (text.contains(QLatin1Char(','))) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        edit->setText(text);
    }
    return text;
}

std::optional<double> ScanDecimal(QLineEdit* edit)
{
    return ParseLeadingDecimal(PutBackDecimalPoint(edit));
}

std::optional<std::int64_t> ScanInteger(QLineEdit* edit)
{
    return ParseLeadingInteger(PutBackDecimalPoint(edit));
}

void MarkChanged(QLineEdit* edit)
{
    PaintEdit(edit, EditChangedColour);
}

void MarkApplied(QLineEdit* edit)
{
    PaintEdit(edit, EditAppliedColour);
}
