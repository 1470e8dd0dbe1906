#include "screens/supervisorscreen.h"

#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kevo {

SupervisorDecision askSupervisor(const ScreenEnvironment& environment, const JournalContents& journal)
{
    if (environment.superviseSitting)
        return environment.superviseSitting(journal);

    const QString languagePath = joinPath(environment.programFolder, QStringLiteral("lang/lang.ini"));
    const LanguageFile texts(languagePath);
    // The sitting's own language: the supervisor reads the texts the examinee's test was in.
    const QString section = journal.header.language == QLatin1String("ru") ? QStringLiteral("ru")
                                                                           : QStringLiteral("kz");
    auto text = [&](const char* key, const char* fallback) {
        return texts.ReadString(section, QLatin1String(key), QString::fromUtf8(fallback))
            .replace(QLatin1String("\\n"), QLatin1String("\n")); // the file writes its line breaks as \n
    };
    const JournalExaminee& who = journal.header.examinee;
    const int left = qMax(0, journal.secondsLeft);
    QString info =
        text("supervisorInfo", "%1\nНачало: %2\nОтвечено: %3 из %4\nОсталось времени: %5\nПоследняя запись: %6")
            .arg(QStringList{who.serName, who.name, who.lastName}.join(QLatin1Char(' ')), journal.header.startTimeText)
            .arg(journal.answeredCount())
            .arg(journal.header.questions.size())
            .arg(QStringLiteral("%1:%2:%3")
                     .arg(left / 3600)
                     .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(left % 60, 2, 10, QLatin1Char('0')),
                 journal.lastRecordTime.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (journal.chainBreakLine > 0)
        info += QLatin1Char('\n') + text("supervisorBroken", "Журнал изменён со строки %1: продолжить "
                                                             "нельзя, можно завершить по ответам до неё")
                                        .arg(journal.chainBreakLine);
    const bool passwordSet = supervisorPasswordIsSet(languagePath);

    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmSupervisor"));
    dialog.setWindowTitle(text("supervisorTitle", "Прерванный экзамен"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(info, &dialog);
    label->setObjectName(QStringLiteral("lblSitting"));
    label->setTextFormat(Qt::PlainText); // typed names are never markup
    layout->addWidget(label);
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("EdPassword"));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(text("supervisorPassword", "Пароль руководителя"));
    auto* confirm = new QCheckBox(text("supervisorConfirm", "Пароль не задан: подтверждаю решение"), &dialog);
    confirm->setObjectName(QStringLiteral("chkConfirm"));
    password->setVisible(passwordSet);
    confirm->setVisible(!passwordSet);
    layout->addWidget(password);
    layout->addWidget(confirm);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("lblProblem"));
    problem->setTextFormat(Qt::PlainText);
    layout->addWidget(problem);
    auto* buttons = new QHBoxLayout;
    auto* resume = new QPushButton(text("supervisorResume", "Продолжить"), &dialog);
    resume->setObjectName(QStringLiteral("btnResume"));
    auto* finish = new QPushButton(text("supervisorFinish", "Завершить как есть"), &dialog);
    finish->setObjectName(QStringLiteral("btnFinish"));
    resume->setEnabled(journal.canResume());
    finish->setEnabled(journal.canFinishAsItStood());
    auto* later = new QPushButton(text("supervisorLater", "Позже"), &dialog);
    later->setObjectName(QStringLiteral("btnLater"));
    buttons->addWidget(resume);
    buttons->addWidget(finish);
    buttons->addWidget(later);
    layout->addLayout(buttons);

    SupervisorDecision decision;
    auto choose = [&](SupervisorDecision::Choice choice) {
        if (passwordSet ? !checkSupervisorPassword(languagePath, password->text()) : !confirm->isChecked()) {
            problem->setText(passwordSet ? text("supervisorWrongPassword", "Неверный пароль")
                                         : text("supervisorConfirm", "Пароль не задан: подтверждаю решение"));
            password->clear();
            return;
        }
        decision.choice = choice;
        decision.withPassword = passwordSet;
        dialog.accept();
    };
    QObject::connect(resume, &QPushButton::clicked, &dialog, [&] { choose(SupervisorDecision::Resume); });
    QObject::connect(finish, &QPushButton::clicked, &dialog, [&] { choose(SupervisorDecision::FinishAsItStood); });
    QObject::connect(later, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
    return decision;
}

} // namespace kevo
