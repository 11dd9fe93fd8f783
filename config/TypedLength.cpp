#include "config/TypedLength.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace {

// A validator's refusal undoes a change the user makes (typing, pasting,
// dropping), while a text the program sets stays whatever the answer. Such a
// text is recognised by the edit not being modified when it arrives, and its
// length becomes the limit until the next one.
class TypedLengthValidator final : public QValidator {
public:
    TypedLengthValidator(QLineEdit* edit, int maxLength) : QValidator(edit), maxLength(maxLength)
    {
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
            if (!edit->isModified())
                shownLength = static_cast<int>(text.length());
        });
    }

    State validate(QString& input, int& /*pos*/) const override
    {
        return input.length() <= std::max(maxLength, shownLength) ? Acceptable : Invalid;
    }

private:
    int maxLength;
    int shownLength = 0;
};

}  // namespace

void LimitTypedLength(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypedLengthValidator(edit, maxLength));
}
