#pragma once

#include <QString>
#include <functional>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kevo {

// A text of the language file in the supervisor's section: key, fallback.
using SupervisorText = std::function<QString(const char* key, const char* fallback)>;

// The supervisor's consent in a dialog: the password edit (EdPassword) when a password is set,
// else a confirmation box (chkConfirm), and the line that says what is wrong (lblProblem).
// The password of the installation the language file belongs to (localisation/supervisorpassword.h).
class ConsentControls
{
public:
    ConsentControls(QDialog& dialog, QVBoxLayout* layout, const SupervisorText& text, QString languagePath);

    // True when the password is right, or, with none set, the box is checked. Otherwise says so
    // on the problem line, empties the password edit and returns false.
    bool given(const SupervisorText& text) const;
    bool passwordSet() const { return m_passwordSet; }
    // Says what else is wrong on the problem line.
    void tell(const QString& problem) const;

private:
    bool m_passwordSet = false;
    QString m_languagePath;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_confirm = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace kevo
