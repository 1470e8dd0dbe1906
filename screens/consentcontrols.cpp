/*
 * Adds the supervisor's consent to a dialog: a password field when a password is set, otherwise a
 * check box. The choice is made once, at construction, and given() judges by the same flag, so the
 * visible control is the one that counts. A refusal and tell() write to the same label, each
 * replacing the last text.
 */
#include "screens/consentcontrols.h"

#include "localisation/supervisorpassword.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kevo {

// Members are initialised in the order the class declares them, so m_passwordSet has to be
// declared before m_languagePath, which moves the path away.
ConsentControls::ConsentControls(QDialog& dialog, QVBoxLayout* layout, const SupervisorText& text,
                                 QString languagePath)
    : m_passwordSet(supervisorPasswordIsSet(languagePath)), m_languagePath(std::move(languagePath))
{
    m_password = new QLineEdit(&dialog);
    m_password->setObjectName(QStringLiteral("EdPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(text("supervisorPassword", "Пароль руководителя"));
    m_confirm = new QCheckBox(text("supervisorConfirm", "Пароль не задан: подтверждаю решение"), &dialog);
    m_confirm->setObjectName(QStringLiteral("chkConfirm"));
    m_password->setVisible(m_passwordSet);
    m_confirm->setVisible(!m_passwordSet);
    layout->addWidget(m_password);
    layout->addWidget(m_confirm);
    m_problem = new QLabel(&dialog);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);
}

bool ConsentControls::given(const SupervisorText& text) const
{
    if (m_passwordSet ? checkSupervisorPassword(m_languagePath, m_password->text()) : m_confirm->isChecked())
        return true;
    m_problem->setText(m_passwordSet ? text("supervisorWrongPassword", "Неверный пароль")
                                     : text("supervisorConfirm", "Пароль не задан: подтверждаю решение"));
    m_password->clear();
    return false;
}

void ConsentControls::tell(const QString& problem) const
{
    m_problem->setText(problem);
}

} // namespace kevo
