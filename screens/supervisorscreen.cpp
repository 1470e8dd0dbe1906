/*
 * Puts three questions to the supervisor in modal dialogs: what to do with a stopped sitting,
 * whether to run without a journal, and whether to go on with a name the register has not
 * confirmed. Each function first looks for a matching hook in the environment and, when it is set,
 * returns its answer without building a dialog. Otherwise the texts are read in the wanted
 * language, and a choice that needs permission closes the dialog only after the consent controls
 * agree. Postponing, going back and waiting need no consent, and closing a window never grants
 * permission.
 */
#include "screens/supervisorscreen.h"

#include "localisation/languagefile.h"
#include "screens/consentcontrols.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kevo {

namespace {

// The texts of a section ("kz" for anything but "ru"), with the file's "\n" as line breaks.
struct SupervisorTexts
{
    LanguageFile file;
    QString section;

    // A missing key gives the fallback, which is Russian even in the kz section. The replacement
    // turns a backslash followed by n into a line break; real line breaks in a fallback pass
    // through unchanged.
    QString operator()(const char* key, const char* fallback) const
    {
        return file.ReadString(section, QLatin1String(key), QString::fromUtf8(fallback))
            .replace(QLatin1String("\\n"), QLatin1String("\n"));
    }
};

SupervisorTexts supervisorTexts(const ScreenEnvironment& environment, const QString& language)
{
    // The comparison is exact: "RU" or an empty language selects kz.
    return {LanguageFile(environment.installation.languageFilePath),
            language == QLatin1String("ru") ? QStringLiteral("ru") : QStringLiteral("kz")};
}

} // namespace

// Returns the decision as default-constructed when the supervisor postpones or closes the window;
// choice and withPassword are set only after consent.
SupervisorDecision askSupervisor(const ScreenEnvironment& environment, const StoppedSitting& stopped)
{
    if (environment.superviseSitting)
        return environment.superviseSitting(stopped);

    const QString languagePath = environment.installation.languageFilePath;
    // The sitting's own language: the supervisor reads the texts the examinee's test was in.
    const SupervisorTexts text = supervisorTexts(environment, stopped.language);
    const Examinee& who = stopped.examinee;
    // The numbered places let a translation reorder the values. The last record's time is
    // converted to local time, so it can be compared with the clock at the desk.
    QString info =
        text("supervisorInfo",
             "%1\nНачало: %2\nОтвечено: %3 из %4\nОсталось времени: %5\nПоследняя запись: %6")
            // One pass: a typed name holding "%1" stays as typed and takes no other value's place.
            .arg(QStringList{who.surname, who.name, who.patronymic}.join(QLatin1Char(' ')),
                 stopped.startTimeText, QString::number(stopped.answered), QString::number(stopped.questions),
                 clockText(stopped.secondsLeft, ClockDigits::Padded),
                 stopped.lastRecordTime.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (stopped.brokenAtLine > 0)
        info += QLatin1Char('\n') + text("supervisorBroken", "Журнал изменён со строки %1: продолжить "
                                                             "нельзя, можно завершить по ответам до неё")
                                        .arg(stopped.brokenAtLine);
    if (stopped.release) {
        // Freed in the register while the workstation was away: said before anything is chosen.
        info += QLatin1Char('\n') +
                text("supervisorReleased", "Имя этой сдачи освобождено в реестре %1 (причина: %2).")
                    .arg(stopped.release->releasedAt.toLocalTime().toString(
                             QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                         stopped.release->reason);
        // This text only explains. What may be pressed is decided by canResume and
        // canFinishAsItStood below, so whoever fills StoppedSitting must keep those flags in step
        // with nameTakenSince.
        info +=
            QLatin1Char('\n') +
            (stopped.nameTakenSince
                 ? text("supervisorReleasedTaken",
                        "С тех пор имя занято другой сдачей (рабочее место %1): продолжить эту сдачу "
                        "нельзя, можно только завершить как есть.")
                       .arg(stopped.takenByWorkstation)
                 : text("supervisorReleasedFree", "С тех пор имя никем не занято: сдачу можно продолжить, "
                                                  "и имя снова будет занято ею."));
    }

    // The dialog lives on the stack and owns its widgets. The handlers below capture locals by
    // reference, which holds because exec() does not return until the dialog is closed.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmSupervisor"));
    dialog.setWindowTitle(text("supervisorTitle", "Прерванный экзамен"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(info, &dialog);
    label->setObjectName(QStringLiteral("lblSitting"));
    label->setTextFormat(Qt::PlainText); // typed names are never markup
    layout->addWidget(label);
    // Built between the label and the button row, because a layout places its items in the order
    // they are added.
    const ConsentControls consent(dialog, layout, text, languagePath);
    auto* buttons = new QHBoxLayout;
    auto* resume = new QPushButton(text("supervisorResume", "Продолжить"), &dialog);
    resume->setObjectName(QStringLiteral("btnResume"));
    auto* finish = new QPushButton(text("supervisorFinish", "Завершить как есть"), &dialog);
    finish->setObjectName(QStringLiteral("btnFinish"));
    // A forbidden choice stays visible but disabled. With both flags false only postponing is
    // left.
    resume->setEnabled(stopped.canResume);
    finish->setEnabled(stopped.canFinishAsItStood);
    auto* later = new QPushButton(text("supervisorLater", "Позже"), &dialog);
    later->setObjectName(QStringLiteral("btnLater"));
    buttons->addWidget(resume);
    buttons->addWidget(finish);
    buttons->addWidget(later);
    layout->addLayout(buttons);

    SupervisorDecision decision;
    // Refused consent leaves the dialog open for another try and the decision untouched.
    // withPassword tells a decision made where a password is set from one that was merely
    // confirmed.
    auto choose = [&](SupervisorDecision::Choice choice) {
        if (!consent.given(text))
            return;
        decision.choice = choice;
        decision.withPassword = consent.passwordSet();
        dialog.accept();
    };
    QObject::connect(resume, &QPushButton::clicked, &dialog, [&] { choose(SupervisorDecision::Resume); });
    QObject::connect(finish, &QPushButton::clicked, &dialog,
                     [&] { choose(SupervisorDecision::FinishAsItStood); });
    QObject::connect(later, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The result code is not needed: the decision itself says what was chosen, and Escape or the
    // window's close button leaves it as postponing does.
    dialog.exec();
    return decision;
}

// True only when the supervisor chose to run without a journal and gave consent; going back,
// Escape and closing the window all give false.
bool askToRunWithoutJournal(const ScreenEnvironment& environment, const QString& language,
                            const QString& reason)
{
    if (environment.superviseWithoutJournal)
        return environment.superviseWithoutJournal(reason);

    const SupervisorTexts text = supervisorTexts(environment, language);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmNoJournal"));
    dialog.setWindowTitle(text("journalRefusedTitle", "Журнал экзамена"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label =
        new QLabel(reason + QLatin1Char('\n') +
                       text("journalRefusedQuestion",
                            "Проверьте папку вывода или обратитесь к администратору. Начать тест без "
                            "журнала можно только с разрешения руководителя."),
                   &dialog);
    label->setObjectName(QStringLiteral("lblReason"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    const ConsentControls consent(dialog, layout, text, environment.installation.languageFilePath);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(text("journalRunWithout", "Начать без журнала"), &dialog);
    run->setObjectName(QStringLiteral("btnRunWithout"));
    auto* back = new QPushButton(text("journalBack", "Вернуться к регистрации"), &dialog);
    back->setObjectName(QStringLiteral("btnBack"));
    // Enter should lead to the harmless choice, not to a start without a journal.
    back->setDefault(true);
    buttons->addWidget(run);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    QObject::connect(run, &QPushButton::clicked, &dialog, [&] {
        if (consent.given(text))
            dialog.accept();
    });
    QObject::connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}

// Wait covers both the supervisor's wish to wait and an answer that arrived meanwhile, so the
// caller must look at the register's answer again after it. The answered function may be empty;
// then only the supervisor closes the dialog.
ScreenEnvironment::UnvouchedName askAboutUnvouchedName(const ScreenEnvironment& environment,
                                                       const QString& language, const QString& why,
                                                       const std::function<bool()>& answered)
{
    using Choice = ScreenEnvironment::UnvouchedName;
    if (environment.superviseUnvouchedName)
        return environment.superviseUnvouchedName(why);

    const SupervisorTexts text = supervisorTexts(environment, language);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmUnvouchedName"));
    dialog.setWindowTitle(text("claimTitle", "Реестр сдач не подтвердил имя"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(
        why + QLatin1Char('\n') +
            text("claimQuestion", "Не проверено, не начат ли тест на эти фамилию, имя и отчество на другом "
                                  "рабочем месте. Подождите реестр или начните тест по проверке только "
                                  "этого рабочего места (папка результатов): для этого нужно разрешение "
                                  "руководителя."),
        &dialog);
    label->setObjectName(QStringLiteral("lblReason"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    const ConsentControls consent(dialog, layout, text, environment.installation.languageFilePath);
    auto* buttons = new QHBoxLayout;
    auto* wait = new QPushButton(text("claimWait", "Ждать реестр"), &dialog);
    wait->setObjectName(QStringLiteral("btnWait"));
    wait->setDefault(true);
    auto* alone = new QPushButton(text("claimAlone", "Начать по проверке этого рабочего места"), &dialog);
    alone->setObjectName(QStringLiteral("btnAlone"));
    auto* back = new QPushButton(text("journalBack", "Вернуться к регистрации"), &dialog);
    back->setObjectName(QStringLiteral("btnBack"));
    buttons->addWidget(wait);
    buttons->addWidget(alone);
    buttons->addWidget(back);
    layout->addLayout(buttons);

    // Starting from Wait makes Escape and closing the window mean waiting, so neither can start a
    // test on an unconfirmed name. The wait button needs only reject() for the same reason.
    Choice choice = Choice::Wait;
    QObject::connect(wait, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(alone, &QPushButton::clicked, &dialog, [&] {
        if (!consent.given(text))
            return;
        choice = Choice::GoOnAlone;
        dialog.accept();
    });
    // Going back also accepts the dialog: the result code is ignored here and choice alone carries
    // the outcome.
    QObject::connect(back, &QPushButton::clicked, &dialog, [&] {
        choice = Choice::Back;
        dialog.accept();
    });
    // The register's answer, come while the supervisor reads, decides instead.
    QTimer poll;
    // The timer fires inside exec()'s event loop, so the answer is noticed while the dialog is
    // open. Wait is set explicitly before closing, so the register's answer is what counts.
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (answered && answered()) {
            choice = Choice::Wait;
            dialog.reject();
        }
    });
    // Ten checks a second: an answer closes the dialog within about 100 ms. The first check also
    // comes after that interval, so even an answer already present shows the dialog briefly.
    poll.start(100);
    dialog.exec();
    return choice;
}

} // namespace kevo
