#pragma once

#include "banks/bankcheck.h"
#include "core/textsource.h"

#include <QString>

namespace kevo {

// A bank check's lines in a language file's words (section kz or ru): the workstation check's
// list, and kevo-bank's lines in the office's language. Each finding is worded by the one table of
// banks/bankwording.h.
class LanguageBankWords : public BankCheckWords
{
public:
    LanguageBankWords(const TextSource& texts, QString section)
        : m_texts(texts), m_section(std::move(section))
    {
    }

    QString summary(const BankSummary& bank) const override;
    QString problem(const QString& path, const BankProblem& problem) const override;
    QString verdict(int failing, int banks) const override;

private:
    QString text(const char* key, const char* russian, const QStringList& values) const;

    const TextSource& m_texts;
    QString m_section;
};

} // namespace kevo
