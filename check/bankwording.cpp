#include "check/bankwording.h"

#include <algorithm>

namespace kevo {

// A finding of the bank rules in the list's words: its language-file key and built-in wording, the
// kind's values filling the wording's %1, %2 ...
QString bankProblemText(const BankProblem& problem, const TextSource& texts, const QString& section)
{
    using Kind = BankProblem::Kind;
    struct Wording
    {
        const char* key;
        const char* builtIn;
    };
    const auto wording = [&]() -> Wording {
        switch (problem.kind) {
        case Kind::NoLines:
            return {"checkBankNoLines", "в банке нет ни одной строки"};
        case Kind::TagInOtherQuestion:
            return {
                "checkBankTagInOtherQuestion",
                "строка вопроса предмета %1 содержит тег %2: тест примет её за начало вопроса предмета %3"};
        case Kind::TagLineIsTerminator:
            return {"checkBankTagLineIsTerminator",
                    "строка тега не может начинаться с \"\\/\": она закончит вопрос раньше строки вопроса"};
        case Kind::TagLineOtherSubject:
            return {"checkBankTagLineOtherSubject",
                    "в строке тега есть и %1, который экран теста проверяет раньше: вопрос засчитается "
                    "предмету %2"};
        case Kind::TagLineIsLast:
            return {"checkBankTagLineIsLast",
                    "строка тега — последняя в банке: нет строки вопроса и завершающей строки \"\\/\""};
        case Kind::NoQuestionLine:
            return {"checkBankNoQuestionLine", "нет строки вопроса: сразу за строкой тега стоит \"\\/\""};
        case Kind::NoTerminator:
            return {"checkBankNoTerminator", "вопрос идёт до конца банка без завершающей строки \"\\/\""};
        case Kind::TooManyAnswers:
            return {"checkBankTooManyAnswers",
                    "ответов %1, а в вопросе их не больше пяти (не пропущена ли строка \"\\/\"?)"};
        case Kind::TagInQuestionLine:
            return {"checkBankTagInQuestionLine",
                    "строка вопроса содержит тег %1: тест может принять её за начало вопроса (не пропущена "
                    "ли строка \"\\/\" выше?)"};
        case Kind::TagInAnswerLine:
            return {"checkBankTagInAnswerLine",
                    "строка ответа содержит тег %1: тест может принять её за начало вопроса (не пропущена "
                    "ли строка \"\\/\" выше?)"};
        case Kind::RefusedByReader:
            return {"checkBankRefusedByReader", "программа не может прочитать вопросы банка: %1"};
        case Kind::Unreadable:
            return {"checkBankUnreadable", "файл банка не читается: %1"};
        case Kind::QuotaShort:
            return {"checkBankQuotaShort", "разных вопросов только %1, а тест берёт %2"};
        case Kind::QuotaShortShared:
            return {"checkBankQuotaShortShared",
                    "наверняка остаётся только %1 разных вопросов, а тест берёт %2: предметы %3 могут "
                    "забрать %4 из %5 вопросов, общих с их банками"};
        case Kind::NoFolder:
            return {"checkBankNoFolder", "нет такой папки; в папке языка лежат банки %1"};
        case Kind::MissingBank:
            return {"checkBankMissingBank", "нет банка: тест на этом языке без него не составить"};
        case Kind::SameAnswer:
            return {"checkBankSameAnswer", "тот же ответ, что в строке %1: экзаменуемый не отличит их"};
        case Kind::NotABankName:
            return {"checkBankNotABankName", "это не имя банка: банк называется %1"};
        case Kind::OtherSubjectQuestion:
            return {
                "checkBankOtherSubjectQuestion",
                "вопрос другого предмета (%1) в банке %2: тест никогда не берёт его отсюда; его место в %3"};
        case Kind::TextOutside:
            return {"checkBankTextOutside",
                    "текст вне вопроса никогда не используется (не пропущена ли выше строка тега %1?)"};
        case Kind::OtherTagInQuestionLine:
            return {"checkBankOtherTagInQuestionLine",
                    "строка вопроса содержит тег %1: протокол апелляции покажет на его месте название того "
                    "предмета"};
        case Kind::OtherTagInAnswerLine:
            return {"checkBankOtherTagInAnswerLine",
                    "строка ответа содержит тег %1: протокол апелляции покажет на его месте название того "
                    "предмета"};
        case Kind::EmptyQuestionLine:
            return {"checkBankEmptyQuestionLine", "пустая строка вопроса"};
        case Kind::EmptyAnswerLine:
            return {
                "checkBankEmptyAnswerLine",
                "пустая строка ответа: она показывается как пустой неверный ответ (удалите её или поставьте "
                "перед текстом «-» или «+»)"};
        case Kind::NoAnswers:
            return {"checkBankNoAnswers", "у вопроса нет ответов: на него нельзя ответить, только отложить"};
        case Kind::NoneMarked:
            return {"checkBankNoneMarked", "ни один ответ не отмечен «+»: ни один выбор не даёт балла"};
        case Kind::SameQuestion:
            return {"checkBankSameQuestion",
                    "тот же вопрос, что в строке %1: тест возьмёт только один из них"};
        case Kind::StrayFile:
            return {"checkBankStrayFile", "не банк теста: программа никогда его не читает"};
        case Kind::Other:
            break;
        }
        return {nullptr, nullptr};
    }();
    // A finding of no kind of its own keeps its English text.
    if (!wording.key)
        return problem.text;
    return fillIn(texts.ReadString(section, QLatin1String(wording.key), QString::fromUtf8(wording.builtIn)),
                  problem.args);
}

QString LanguageBankWords::text(const char* key, const char* russian, const QStringList& values) const
{
    return fillIn(m_texts.ReadString(m_section, QLatin1String(key), QString::fromUtf8(russian)), values);
}

QString LanguageBankWords::summary(const BankSummary& bank) const
{
    QString line = text("bankCheckSummary", "%1: блоков %2, разных вопросов %3, тест берёт %4",
                        {bank.path, QString::number(bank.blocks), QString::number(bank.different),
                         QString::number(bank.quota)});
    if (bank.shared > 0)
        line += text("bankCheckSummaryShared",
                     "; из них %1 есть и в банках предметов раньше (%2), их выборки забирают не больше %3: "
                     "остаётся не меньше %4",
                     {QString::number(bank.shared), bank.sharing.join(QStringLiteral(", ")),
                      QString::number(bank.taken),
                      QString::number(std::max<qsizetype>(bank.different - bank.taken, 0))});
    return line;
}

QString LanguageBankWords::problem(const QString& path, const BankProblem& problem) const
{
    const QString where = problem.line > 0 ? path + QLatin1Char(':') + QString::number(problem.line) : path;
    const QString what = bankProblemText(problem, m_texts, m_section);
    return problem.error ? text("bankCheckError", "%1: ошибка: %2", {where, what})
                         : text("bankCheckWarning", "%1: предупреждение: %2", {where, what});
}

QString LanguageBankWords::verdict(int failing, int banks) const
{
    if (failing == 0)
        return banks == 1
                   ? text("bankCheckOneOk", "Банк может составить тест.", {})
                   : text("bankCheckAllOk", "Все банки (%1) могут составить тест.", {QString::number(banks)});
    return banks == 1 ? text("bankCheckOneFails", "Банк не может составить тест.", {})
                      : text("bankCheckSomeFail", "Не могут составить тест банков: %1 из %2.",
                             {QString::number(failing), QString::number(banks)});
}

} // namespace kevo
