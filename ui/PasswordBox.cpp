#include "ui/PasswordBox.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Passwords are kept in upper case: every letter typed (or pasted) turns
// into its capital as it enters the box. One character maps to one, so the
// length limit and the cursor stay where they were.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        for (QChar& c : input)
            c = c.toUpper();
        return Acceptable;
    }
};

} // namespace

void SetUpPasswordBox(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    box->setMaxLength(6);
    box->setValidator(new UpperCaseValidator(box));
}
