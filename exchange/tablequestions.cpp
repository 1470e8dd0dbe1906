/*
 * Turns rows of plain cells into questions and questions back into rows, knowing nothing of the
 * file they come from. Reading first looks for a header among the first filled row's cells; the
 * header, or without one the position of the cells, then decides what each cell is. Entries for
 * the right answer go through answerNamed, which yields indexes into the question's own answers.
 * Writing produces headings and answer numbers that this same reading recognises, so the two
 * directions have to be changed together.
 */
#include "exchange/tablequestions.h"

#include <QRegularExpression>

namespace kevo {

// Tries a position first, then a letter, then the answer's text. With answers 10, 20, 30 the entry
// "2" gives index 1 as a position; "20" is too large for a position, falls through and gives index
// 1 by its text.
int answerNamed(const QString& entry, const QStringList& answers)
{
    const QString e = entry.trimmed();
    if (e.isEmpty())
        return -1;
    bool number = false;
    const double n = e.toDouble(&number);
    // The range is tested before int(n), so the conversion cannot overflow. A whole number written
    // as "2.0" counts as 2, while 1.5 is no position.
    if (number && n >= 1 && n <= answers.size() && n == int(n))
        return int(n) - 1;
    // Accepts "b", "B)" and "B." alike. Letters that look the same differ by alphabet: Latin B is
    // the second answer, Cyrillic В the third.
    if (e.size() == 1 || (e.size() == 2 && (e[1] == QLatin1Char(')') || e[1] == QLatin1Char('.')))) {
        static const QString latin = QStringLiteral("ABCDEFGHIJ");
        static const QString cyrillic = QStringLiteral("АБВГДЕЖЗИК");
        const QChar c = e[0].toUpper();
        qsizetype i = latin.indexOf(c);
        if (i < 0)
            i = cyrillic.indexOf(c);
        if (i >= 0 && i < answers.size())
            return int(i);
    }
    // Compares trimmed text with case respected; among equal answers the first wins.
    for (int i = 0; i < answers.size(); ++i)
        if (answers[i].trimmed() == e)
            return i;
    return -1;
}

namespace {

enum class Column { Question, Answer, Right, Subject, Other };

Column columnOfHeader(const QString& header)
{
    // The lists below must stay in lower case, as the heading is lowered before the search.
    // Several words are stems, so "правильн" finds "Правильный" with any ending.
    const QString h = header.trimmed().toLower();
    static const QStringList right{QStringLiteral("right"), QStringLiteral("correct"), QStringLiteral("key"),
                                   QStringLiteral("правильн"), QStringLiteral("верн"), QStringLiteral("ключ"),
                                   QStringLiteral("дұрыс")};
    static const QStringList question{QStringLiteral("question"), QStringLiteral("вопрос"), QStringLiteral("сұрақ")};
    static const QStringList answer{QStringLiteral("answer"), QStringLiteral("ответ"), QStringLiteral("жауап"),
                                    QStringLiteral("вариант"), QStringLiteral("нұсқа"), QStringLiteral("option")};
    static const QStringList subject{QStringLiteral("subject"), QStringLiteral("category"), QStringLiteral("предмет"),
                                     QStringLiteral("категор"), QStringLiteral("раздел"), QStringLiteral("пән"),
                                     QStringLiteral("санат")};
    auto any = [&](const QStringList& words) {
        for (const QString& w : words)
            if (h.contains(w))
                return true;
        return false;
    };
    // The order of the tests matters: "Правильный ответ" and "Correct answer" also contain a word
    // for an answer and would otherwise become answer columns.
    if (any(right))
        return Column::Right;
    if (any(question))
        return Column::Question;
    if (any(answer))
        return Column::Answer;
    if (any(subject))
        return Column::Subject;
    return Column::Other;
}

bool isHeader(const QStringList& row)
{
    int known = 0;
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty() && columnOfHeader(cell) != Column::Other)
            ++known;
    // Two known cells are asked for, because a single one may be an ordinary question that happens
    // to contain such a word.
    return known >= 2;
}

} // namespace

QList<ExchangeQuestion> questionsOfTable(const QList<QStringList>& rows,
                                         const std::function<SourcePlace(int row)>& placeOfRow)
{
    QList<ExchangeQuestion> questions;
    QList<Column> columns;
    int first = 0;
    for (; first < rows.size(); ++first)
        if (!rows[first].join(QString()).trimmed().isEmpty())
            break;
    if (first < rows.size() && isHeader(rows[first])) {
        for (const QString& h : rows[first])
            columns << columnOfHeader(h);
        ++first;
    }
    // r remains an index into the caller's rows, blank and header rows included, so placeOfRow can
    // point to the source.
    for (int r = first; r < rows.size(); ++r) {
        QStringList row = rows[r];
        // Trailing blanks go first, so that the last cell is a filled one and a blank row becomes
        // empty and is skipped.
        while (!row.isEmpty() && row.back().trimmed().isEmpty())
            row.removeLast();
        if (row.isEmpty())
            continue;
        ExchangeQuestion q;
        q.place = placeOfRow(r);
        QString rightEntry;
        bool hasRightColumn = false;
        if (!columns.isEmpty()) {
            for (int c = 0; c < row.size(); ++c) {
                // Cells to the right of the last heading count as further answers.
                const Column kind = c < columns.size() ? columns[c] : Column::Answer;
                const QString cell = row[c];
                switch (kind) {
                case Column::Question: q.text = cell; break;
                case Column::Answer:
                    if (!cell.trimmed().isEmpty())
                        q.answers << cell;
                    break;
                case Column::Right:
                    hasRightColumn = true;
                    rightEntry = cell;
                    break;
                case Column::Subject: q.category = cell.trimmed(); break;
                case Column::Other: break;
                }
            }
            // A row whose right-answer cell was blank may have lost it to the trimming above. The
            // column still exists, so such a row gets no right answer and its answers are not
            // searched for markers.
            hasRightColumn = hasRightColumn || columns.contains(Column::Right);
        } else {
            q.text = row.front();
            QStringList rest = row.mid(1);
            // The last filled cell names the right answer when it is a number or a letter.
            if (rest.size() >= 3) {
                // Three cells after the question are the least that hold two answers and a key.
                // For "x", "y", "2" the key names the second answer; for "3", "4", "5" the last
                // cell names neither 3 nor 4 and stays an answer.
                QStringList answers = rest.mid(0, rest.size() - 1);
                answers.removeAll(QString());
                if (answerNamed(rest.back(), answers) >= 0 && rest.back().trimmed().size() <= 3) {
                    hasRightColumn = true;
                    rightEntry = rest.back();
                    rest.removeLast();
                }
            }
            for (const QString& a : rest)
                if (!a.trimmed().isEmpty())
                    q.answers << a;
        }
        if (hasRightColumn) {
            static const QRegularExpression separators(QStringLiteral("[,;]"));
            // "1,3" gives indexes 0 and 2. Parts that name no answer are ignored and a repeated
            // one counts once.
            for (const QString& part : rightEntry.split(separators, Qt::SkipEmptyParts)) {
                const int i = answerNamed(part, q.answers);
                if (i >= 0 && !q.right.contains(i))
                    q.right << i;
            }
        } else {
            for (int i = 0; i < q.answers.size(); ++i) {
                const QString a = q.answers[i].trimmed();
                if (a.startsWith(QLatin1Char('+')) || a.startsWith(QLatin1Char('*'))) {
                    // The marker is cut from the text, and more than one answer may carry it.
                    q.answers[i] = a.mid(1);
                    q.right << i;
                }
            }
        }
        questions << q;
    }
    return questions;
}

QList<QStringList> tableOfQuestions(const QList<ExchangeQuestion>& questions, const QString& language,
                                    const QString& category)
{
    const bool kz = language == QLatin1String("kz");
    QStringList header{kz ? QStringLiteral("Сұрақ") : QStringLiteral("Вопрос")};
    // Each row gets as many answer cells as the longest question needs, at least two, so the
    // right-answer column stands at the same place throughout.
    int most = 2;
    for (const ExchangeQuestion& q : questions)
        most = std::max(most, int(q.answers.size()));
    // These headings have to keep a word that columnOfHeader knows, or the written table would not
    // be read back by its header.
    for (int i = 1; i <= most; ++i)
        header << (kz ? QStringLiteral("Жауап %1") : QStringLiteral("Ответ %1")).arg(i);
    header << (kz ? QStringLiteral("Дұрыс жауап") : QStringLiteral("Правильный ответ"));
    if (!category.isEmpty())
        header << (kz ? QStringLiteral("Пән") : QStringLiteral("Предмет"));
    QList<QStringList> rows{header};
    for (const ExchangeQuestion& q : questions) {
        QStringList row{q.text};
        // value() gives an empty cell past the last answer, which fills up shorter questions.
        for (int i = 0; i < most; ++i)
            row << q.answers.value(i);
        QStringList right;
        // Indexes count from 0 and the table from 1, the reverse of answerNamed; the comma is one
        // of the separators questionsOfTable splits at.
        for (int r : q.right)
            right << QString::number(r + 1);
        row << right.join(QLatin1Char(','));
        if (!category.isEmpty())
            row << category;
        rows << row;
    }
    return rows;
}

} // namespace kevo
