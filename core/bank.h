#pragma once

#include "core/category.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kevo {

// A bank parsed once into its questions. Every line holding a subject's tag (and not beginning
// with "\/") starts a question, which runs to the next terminator; any other line outside a
// question is kept in the `after` of the question before it, or in the bank's `header` when no
// question comes before it. lines() gives back
// exactly the lines parsed, so a bank that breaks the rules still opens, is shown and is judged as
// it is, and an edit changes only the lines it touches.
struct Bank
{
    // One question of a bank as its lines lie: a tag line, the question line, the answer lines (each
    // with its marker) and the terminator, with the lines after it that belong to no question.
    struct Question
    {
        QString tagLine;             // "[konst]", as written
        bool hasQuestionLine = true; // false: the terminator follows the tag line
        QString question;
        QStringList answers; // the answer lines, marker first: "+30 августа 1995 года"
        QString terminator;  // "\/" and whatever follows it; empty when the bank ends first
        QStringList after;   // blank lines and stray text up to the next question

        // The subject its tag line files it under (the first tag tried on the line), or nullptr.
        const Category* subject() const { return categoryOfLine(tagLine); }
        bool terminated() const { return !terminator.isEmpty(); }

        int answerCount() const { return int(answers.size()); }
        // Answer k (0-based): the marker stripped, as the test screen shows it; whether it is marked "+".
        QString answerText(int k) const { return answers[k].mid(1); }
        bool isRight(int k) const { return answers[k].startsWith(QLatin1Char('+')); }
        // The number of answers marked "+".
        int rightCount() const;

        // A question of the subject with the given question line and answers ("+" before the right
        // one, "-" before the others).
        static Question make(const Category& subject, const QString& question, const QStringList& answerTexts,
                             int right);
        static QString answerLine(const QString& text, bool right);

        // Its lines from the tag line to the last of `after`.
        void appendLines(QStringList& out) const;
        int lineCount() const;

        bool operator==(const Question&) const = default;
    };

    QStringList header; // the lines before the first question
    QList<Question> questions;

    static Bank parse(const QStringList& lines);
    QStringList lines() const;
    // The 1-based line of each question's tag line in lines().
    QList<int> tagLines() const;

    bool operator==(const Bank&) const = default;
};

// Where composition takes a language's banks from: each bank's decoded lines, already judged as
// a test reads them (checkBlocks). Throws Failure as loadBank does.
class BankSource
{
public:
    virtual ~BankSource() = default;
    virtual QStringList bankLines(const QString& language, const Category& category) const = 0;
};

// The encoded banks of an installation: subdivision/<language>/<key>.tst of the program folder.
class InstalledBanks : public BankSource
{
public:
    explicit InstalledBanks(QString programFolder) : m_programFolder(std::move(programFolder)) {}
    QStringList bankLines(const QString& language, const Category& category) const override;

private:
    QString m_programFolder;
};

// Banks in memory, by language and subject: a bank being written can be drawn from before it is
// saved. A bank not given reads as empty (and is refused as an empty bank file is).
class BanksInMemory : public BankSource
{
public:
    void set(const QString& language, const Category& category, Bank bank);
    QStringList bankLines(const QString& language, const Category& category) const override;

private:
    QList<std::pair<QString, Bank>> m_banks; // "<language>/<key>", the bank
};

} // namespace kevo
