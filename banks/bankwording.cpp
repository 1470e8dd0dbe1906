/*
 * Gives each kind of bank problem its sentence: a key for looking the text up in a language file,
 * and a built-in Russian wording used when no text source is given. Both public functions go
 * through one table, so the key reported for a kind is the key its text is looked up by. A kind
 * without an entry has no key, and its problem's own text is used instead.
 */
#include "banks/bankwording.h"

namespace kevo {

namespace {

// Both pointers refer to string literals, so a Wording can be copied freely and frees nothing.
// Both are null for a kind with no wording.
struct Wording
{
    const char* key;
    const char* builtIn;
};

// The numbered places in a wording stand for problem.args in order, so the code that reports a
// problem, the built-in text and the language file's text must agree on what each number means.
Wording wordingOf(BankProblem::Kind kind)
{
    using Kind = BankProblem::Kind;
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // kind left without a case. At run time such a kind ends at the null pair below.
    switch (kind) {
    case Kind::NoLines:
        return {"checkBankNoLines", "в банке нет ни одной строки"};
    // %1 is the subject the question belongs to, %2 the tag found in its line and %3 the subject
    // the test would take it for.
    case Kind::TagInOtherQuestion:
        return {"checkBankTagInOtherQuestion",
                "строка вопроса предмета %1 содержит тег %2: тест примет её за начало вопроса предмета %3"};
    // The terminator is a backslash and a slash; the doubled backslash and the escaped quotes are
    // only C++ spelling.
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
    // Only the count found is an argument. The limit of five is written out in words, so a
    // different limit means rewording this text and its translations.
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
    // %1 is the number of questions sure to remain and %2 the number the test takes; %3 names the
    // other subjects, which may use up %4 of the %5 shared questions.
    case Kind::QuotaShortShared:
        return {"checkBankQuotaShortShared",
                "наверняка остаётся только %1 разных вопросов, а тест берёт %2: предметы %3 могут "
                "забрать %4 из %5 вопросов, общих с их банками"};
    case Kind::NoFolder:
        return {"checkBankNoFolder", "нет такой папки; в папке языка лежат банки %1"};
    case Kind::MissingBank:
        return {"checkBankMissingBank", "нет банка: тест на этом языке без него не составить"};
    case Kind::SameAnswer:
        return {"checkBankSameAnswer",
                "тот же ответ, что в строке %1: экзаменуемый не отличит их"};
    case Kind::NoAnswers:
        return {"checkBankNoAnswers", "у вопроса нет ответов: на него нельзя ответить, только отложить"};
    case Kind::NoRightAnswer:
        return {"checkBankNoRightAnswer", "ни один ответ не отмечен \"+\": ни один выбор не засчитывается"};
    case Kind::EmptyQuestionLine:
        return {"checkBankEmptyQuestionLine", "пустая строка вопроса"};
    case Kind::EmptyAnswerLine:
        return {"checkBankEmptyAnswerLine",
                "пустая строка ответа: она покажется пустым неверным ответом (удалите её или напишите "
                "\"-\" или \"+\" перед текстом)"};
    case Kind::SameQuestion:
        return {"checkBankSameQuestion", "тот же вопрос, что в строке %1: тест возьмёт только один из них"};
    case Kind::OtherTagInQuestionLine:
        return {"checkBankOtherTagInQuestionLine",
                "строка вопроса содержит тег %1: протокол апелляции покажет на её месте название того "
                "предмета"};
    case Kind::OtherTagInAnswerLine:
        return {"checkBankOtherTagInAnswerLine",
                "строка ответа содержит тег %1: протокол апелляции покажет на её месте название того "
                "предмета"};
    // %1 is the other subject, %2 the bank the question lies in and %3 the bank it belongs in.
    case Kind::OtherSubjectQuestion:
        return {"checkBankOtherSubjectQuestion",
                "вопрос другого предмета (%1) в банке %2: тест никогда не возьмёт его отсюда; его место "
                "в %3"};
    case Kind::TextOutside:
        return {"checkBankTextOutside",
                "текст вне вопроса не используется (нет ли выше пропущенной строки тега %1?)"};
    case Kind::NotABankName:
        return {"checkBankNotABankName", "это не имя банка: банк называется %1"};
    case Kind::StrayFile:
        return {"checkBankStrayFile", "не банк теста: программа никогда его не читает"};
    // Named explicitly although it has no wording: bankProblemText then returns the text carried
    // by the problem.
    case Kind::Other:
        break;
    }
    return {nullptr, nullptr};
}

} // namespace

// An empty string means that the kind has no entry in the language file.
QString bankProblemKey(BankProblem::Kind kind)
{
    const Wording wording = wordingOf(kind);
    return wording.key ? QString::fromLatin1(wording.key) : QString();
}

// The section is the caller's choice, so the same keys can be read from any language's section.
QString bankProblemText(const BankProblem& problem, const TextSource* texts, const QString& section)
{
    const Wording wording = wordingOf(problem.kind);
    // Returned as it is, without lookup and without passing through fillIn.
    if (!wording.key)
        return problem.text;
    // The wordings are Cyrillic and must be decoded as UTF-8, while the keys are plain ASCII, for
    // which Latin-1 is enough.
    const QString builtIn = QString::fromUtf8(wording.builtIn);
    const QString text =
        texts ? texts->ReadString(section, QString::fromLatin1(wording.key), builtIn) : builtIn;
    // Arguments go in after the lookup, so a translated text may place the numbers in another
    // order.
    return fillIn(text, problem.args);
}

} // namespace kevo
