/*
 * Words a bank check's figures, findings and verdict as lines of text. Each sentence is looked up
 * by key in one language section, with the Russian wording here as fallback, then filled by
 * position, so a translation must keep what each %N stands for.
 */
#include "check/bankwording.h"

#include "banks/bankwording.h"

#include <algorithm>

namespace kevo {

QString LanguageBankWords::text(const char* key, const char* russian, const QStringList& values) const
{
    return fillIn(m_texts.ReadString(m_section, QLatin1String(key), QString::fromUtf8(russian)), values);
}

QString LanguageBankWords::summary(const BankSummary& bank) const
{
    QString line = text("bankCheckSummary", "%1: блоков %2, разных вопросов %3, тест берёт %4",
                        {bank.path, QString::number(bank.blocks), QString::number(bank.different),
                         QString::number(bank.quota)});
    // The remainder is held at zero: 40 different questions with 12 taken leave 28, while 10 with
    // 12 taken leave 0, not -2.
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
    const QString what = bankProblemText(problem, &m_texts, m_section);
    return problem.error ? text("bankCheckError", "%1: ошибка: %2", {where, what})
                         : text("bankCheckWarning", "%1: предупреждение: %2", {where, what});
}

QString LanguageBankWords::verdict(int failing, int banks) const
{
    // A single bank gets sentences without numbers; otherwise 2 failing of 12 fills %1 with 2 and
    // %2 with 12.
    if (failing == 0)
        return banks == 1
                   ? text("bankCheckOneOk", "Банк может составить тест.", {})
                   : text("bankCheckAllOk", "Все банки (%1) могут составить тест.", {QString::number(banks)});
    return banks == 1 ? text("bankCheckOneFails", "Банк не может составить тест.", {})
                      : text("bankCheckSomeFail", "Не могут составить тест банков: %1 из %2.",
                             {QString::number(failing), QString::number(banks)});
}

} // namespace kevo
