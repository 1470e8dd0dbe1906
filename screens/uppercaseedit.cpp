#include "screens/uppercaseedit.h"

#include "platform/textrules.h"

#include <QValidator>

namespace kevo {

namespace {

// Upper-cases the whole input on every change; accepts everything.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        const QString upper = localeUpper(input);
        if (upper != input) {
            // A capital may be longer than its letter (rare outside Cyrillic): keep the cursor
            // behind the same letters.
            if (upper.size() != input.size())
                pos = int(localeUpper(input.left(pos)).size());
            input = upper;
        }
        return Acceptable;
    }

    void fixup(QString& input) const override { input = localeUpper(input); }
};

} // namespace

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new UpperCaseValidator(this));
}

} // namespace kevo
