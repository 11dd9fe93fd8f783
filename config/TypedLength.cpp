#include "config/TypedLength.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace {

// A validator's refusal undoes a change the user makes (typing, pasting,
// dropping), while a text the program sets stays whatever the answer.
class TypedLengthValidator final : public QValidator {
public:
    TypedLengthValidator(QLineEdit* edit, int maxLength) : QValidator(edit), maxLength(maxLength) {}

    State validate(QString& input, int& /*pos*/) const override
    {
        return input.length() <= std::max(maxLength, shownLength) ? Acceptable : Invalid;
    }

    void Shown(int length) { shownLength = length; }

private:
    int maxLength;
    int shownLength = 0;
};

}  // namespace

void LimitTypedLength(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypedLengthValidator(edit, maxLength));
}

void ShowText(QLineEdit* edit, const QString& text)
{
    if (auto* limit = const_cast<TypedLengthValidator*>(dynamic_cast<const TypedLengthValidator*>(edit->validator())))
        limit->Shown(static_cast<int>(text.length()));
    edit->setText(text);
}
