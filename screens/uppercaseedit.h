#pragma once

#include <QLineEdit>

namespace kevo {

// A one-line edit whose text is always in capitals: every letter typed or pasted becomes its
// capital by the locale's rules (Kazakh and Russian letters included) while the cursor stays
// where it was. No length limit of its own.
class UpperCaseEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit UpperCaseEdit(QWidget* parent = nullptr);
};

} // namespace kevo
