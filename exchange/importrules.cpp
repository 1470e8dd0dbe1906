/*
 * Decides which questions a bank can take and converts between questions and the lines of a bank
 * source. Judging first normalises the texts in place and then appends findings; whether a
 * question is refused or a duplicate is derived from those findings and not stored. Findings a
 * reader has already recorded count as well, so a question can arrive here refused. Writing does
 * no filtering of its own and relies on texts that are already single lines.
 */
#include "exchange/importrules.h"

#include "banks/banklanguage.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

namespace kevo {

// Only the notes listed here keep a question out. Any other, including one added to the enum
// later, merely informs.
bool refuses(ImportNote note)
{
    switch (note) {
    case ImportNote::TooManyAnswers:
    case ImportNote::TooFewAnswers:
    case ImportNote::NoRightAnswer:
    case ImportNote::SeveralRightAnswers:
    case ImportNote::OtherType:
    case ImportNote::EmptyQuestion:
    case ImportNote::TagInText:
    case ImportNote::Unparsed:
        return true;
    default:
        return false;
    }
}

// Kept apart from refusal: a repeat is a sound question, and what becomes of it is decided
// elsewhere.
bool isDuplicate(ImportNote note)
{
    return note == ImportNote::DuplicateInFile || note == ImportNote::DuplicateInBank;
}

bool ExchangeQuestion::hasNote(ImportNote note) const
{
    for (const ImportFinding& f : findings)
        if (f.note == note)
            return true;
    return false;
}

bool ExchangeQuestion::refused() const
{
    for (const ImportFinding& f : findings)
        if (refuses(f.note))
            return true;
    return false;
}

bool ExchangeQuestion::duplicate() const
{
    for (const ImportFinding& f : findings)
        if (isDuplicate(f.note))
            return true;
    return false;
}

QString oneLine(const QString& text, bool* joined)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}\\x{0B}\\x{0C}]"));
    // Trimming first means a break at either end does not count as joined: "A\n" reports false,
    // "A\nB" reports true. The flag is written in both cases.
    if (joined)
        *joined = text.trimmed().contains(breaks);
    QString line = text;
    line.replace(breaks, QStringLiteral(" "));
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    line.replace(QChar(0x00A0), QLatin1Char(' '));
    // Collapses what the replacements leave behind: "A\r\nB" has become "A", two spaces, "B", and
    // ends as "A B".
    return line.simplified();
}

namespace {

void note(ExchangeQuestion& q, ImportNote kind, const QString& value = {})
{
    // One finding per kind, and the first value wins. A question already marked Unparsed by its
    // reader keeps that value when a NUL is found later.
    if (!q.hasNote(kind))
        q.findings << ImportFinding{kind, value};
}

QString tagIn(const QString& text)
{
    for (const Category& c : categories())
        if (text.contains(c.tag))
            return c.tag;
    return {};
}

QString placeText(const SourcePlace& place)
{
    return place.at;
}

} // namespace

void judgeQuestions(QList<ExchangeQuestion>& questions, const ImportTarget& target)
{
    // Filled while the questions are walked in file order, so the first accepted copy is the one
    // later copies point to.
    QHash<QString, QString> seen; // question line -> place of its first appearance
    QSet<QString> inBank;
    // Bank lines pass through the same normalisation as the questions, or a difference in spacing
    // alone would hide a duplicate.
    for (const QString& line : target.bankQuestions)
        inBank.insert(oneLine(line));

    for (ExchangeQuestion& q : questions) {
        bool joined = false;
        // Everything below judges the normalised text, and this is also what is later written to
        // the bank.
        q.text = oneLine(q.text, &joined);
        for (QString& answer : q.answers) {
            bool answerJoined = false;
            answer = oneLine(answer, &answerJoined);
            joined = joined || answerJoined;
        }
        if (joined)
            note(q, ImportNote::LineBreakJoined);
        // A NUL would end the encoded bank there: no bank can carry it.
        bool nul = q.text.contains(QChar(0));
        for (const QString& answer : q.answers)
            nul = nul || answer.contains(QChar(0));
        if (nul)
            note(q, ImportNote::Unparsed, QStringLiteral("NUL"));
        // A text starting with "\/" would be read back as the end of its block, leaving the
        // question empty.
        if (q.text.isEmpty())
            note(q, ImportNote::EmptyQuestion);
        else if (q.text.startsWith(QLatin1String("\\/")))
            note(q, ImportNote::Unparsed, q.text.left(2));
        // A question of another type is refused for that; its answers are not judged as choices.
        if (q.hasNote(ImportNote::OtherType)) {
        } else if (q.answers.size() > 5)
            note(q, ImportNote::TooManyAnswers, QString::number(q.answers.size()));
        else if (q.answers.size() < 2)
            note(q, ImportNote::TooFewAnswers, QString::number(q.answers.size()));
        // The right answers are counted by their indices: none and more than one are both refused,
        // the latter with the count as its value.
        if (q.hasNote(ImportNote::OtherType)) {
        } else if (q.right.isEmpty())
            note(q, ImportNote::NoRightAnswer);
        else if (q.right.size() > 1)
            note(q, ImportNote::SeveralRightAnswers, QString::number(q.right.size()));
        // The question is searched before the answers, and only the first tag found is named.
        QString tag = tagIn(q.text);
        for (const QString& answer : q.answers)
            if (tag.isEmpty())
                tag = tagIn(answer);
        if (!tag.isEmpty())
            note(q, ImportNote::TagInText, tag);

        if (!target.language.isEmpty()) {
            // Question and answers are counted together, which gives a short question more letters
            // to be judged by. A bank in Kazakh needs at least 30 Cyrillic letters with no
            // specifically Kazakh one among them before the text is called Russian; with 29
            // nothing is said. The note does not refuse the question.
            const BankLetters letters = countBankLetters(QStringList{q.text} + q.answers);
            if (target.language == QLatin1String("ru") && letters.kazakhOnly > 0 &&
                letters.kazakhPercent() >= kKazakhPercentThreshold)
                note(q, ImportNote::OtherLanguage, QStringLiteral("kz"));
            else if (target.language == QLatin1String("kz") && letters.cyrillic >= 30 && letters.kazakhOnly == 0)
                note(q, ImportNote::OtherLanguage, QStringLiteral("ru"));
        }

        // Skipped before it reaches the table of seen questions, so a good copy further down is
        // not called a repeat of one that was refused.
        if (q.refused() || q.text.isEmpty())
            continue;
        // Both duplicate notes can apply: of two copies of a bank question, the first gets this
        // one, the second gets this and the one for the file.
        if (inBank.contains(q.text))
            note(q, ImportNote::DuplicateInBank);
        const auto first = seen.constFind(q.text);
        if (first != seen.constEnd())
            note(q, ImportNote::DuplicateInFile, first.value());
        else
            seen.insert(q.text, placeText(q.place));
    }
}

QStringList bankSourceLines(const QList<ExchangeQuestion>& questions, const Category& subject)
{
    QStringList lines;
    for (const ExchangeQuestion& q : questions) {
        // The empty line goes between blocks only, not before the first or after the last.
        if (!lines.isEmpty())
            lines << QString();
        lines << subject.tag << q.text;
        // The answer's zero-based index decides its sign: with right holding 1, answers A, B, C
        // become "-A", "+B", "-C".
        for (int i = 0; i < q.answers.size(); ++i)
            lines << (q.right.contains(i) ? QStringLiteral("+") : QStringLiteral("-")) + q.answers[i];
        lines << QStringLiteral("\\/");
    }
    return lines;
}

QStringList questionLinesOf(const QStringList& bankLines)
{
    QStringList questions;
    // Stops one line early because each hit reads the line after it; a tag on the very last line
    // has no question.
    for (qsizetype i = 0; i + 1 < bankLines.size(); ++i)
        if (categoryOfLine(bankLines[i]) && !bankLines[i].startsWith(QLatin1String("\\/")))
            questions << bankLines[i + 1];
    return questions;
}

} // namespace kevo
