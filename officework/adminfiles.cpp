/*
 * Works on the files that finished tests leave behind, in two directions. One compares the
 * register's rows with the sheets in "result" and the protocols in "appel" by their hashes. The
 * other turns a protocol's text back into a register row: the layout is checked line by line
 * first, then the head, the summaries and the answers are read on the strength of that check. The
 * order matters, since splitting the answers among the subjects needs the question counts taken
 * from the summaries.
 */
#include "officework/adminfiles.h"

#include "core/category.h"
#include "core/questionblock.h"
#include "core/verdicts.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/textbytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace kevo {

// Looks both ways: files the rows expect are reported as missing or changed, and files in the
// folders that no finished row names are reported as without a row. An empty workstation means the
// rows of all workstations are checked.
VerifyFindings verifyOutputFolder(const QList<SittingRow>& rows, const QString& outputDir,
                                  const QString& workstation)
{
    VerifyFindings findings;
    const QString sheets = joinPath(outputDir, QStringLiteral("result"));
    const QString protocols = joinPath(outputDir, QStringLiteral("appel"));

    // path -> expected hash, the latest sitting winning
    QHash<QString, QString> expected;
    // The time of the sitting that supplied each expected hash, kept only to decide between rows
    // naming the same file.
    QHash<QString, QDateTime> when;
    const auto note = [&](const QString& folder, const QString& file, const QString& sha,
                          const SittingRow& row) {
        // A row without a file name or without a hash gives nothing to compare.
        if (file.isEmpty() || sha.isEmpty())
            return;
        const QString path = joinPath(folder, file);
        const QDateTime at = row.end.isValid() ? row.end : row.start;
        // With equal times the row later in the list wins, because of <=. If one file is named by
        // sittings ending at 10:00 and 12:00, the hash of 12:00 is expected, whichever row comes
        // first.
        if (!expected.contains(path) || when.value(path) <= at) {
            expected.insert(path, sha);
            when.insert(path, at);
        }
    };
    QSet<QString> named; // files that a row of any workstation names
    for (const SittingRow& row : rows) {
        // Files named only by unfinished rows are not noted, so they turn up as files without a
        // row.
        if (row.state != SittingRow::State::Finished)
            continue;
        // Names are gathered before the workstation test; otherwise another workstation's files in
        // a shared folder would be reported as having no row.
        named << joinPath(sheets, row.sheetFile) << joinPath(protocols, row.protocolFile);
        // A row that names no workstation is checked here too; only a different, known workstation
        // is counted and passed over.
        if (!workstation.isEmpty() && !row.workstation.isEmpty() && row.workstation != workstation) {
            ++findings.otherWorkstations;
            continue;
        }
        note(sheets, row.sheetFile, row.sheetSha256, row);
        note(protocols, row.protocolFile, row.protocolSha256, row);
    }

    // A hash yields its keys in no fixed order; sorting keeps the report the same from run to run.
    QStringList paths = expected.keys();
    paths.sort();
    for (const QString& path : paths) {
        // A missing file is not counted as checked, so checked covers only the files whose hash
        // was compared.
        if (!QFileInfo(path).isFile()) {
            findings.missing << path;
            continue;
        }
        ++findings.checked;
        if (fileSha256(path) != expected.value(path))
            findings.changed << path;
    }
    // Lists the files of one folder, hidden ones included, that are neither expected nor named by
    // a row.
    const auto scan = [&](const QString& folder, const QString& pattern) {
        QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
        names.sort();
        for (const QString& name : names) {
            const QString path = joinPath(folder, name);
            if (!expected.contains(path) && !named.contains(path))
                findings.withoutRow << path;
        }
    };
    scan(sheets, QStringLiteral("*.[pP][dD][fF]"));
    scan(protocols, QStringLiteral("*.[tT][xX][tT]"));
    return findings;
}

namespace {

// Tries the system's short format, then the Russian and Kazakh ones, then fixed patterns; the
// first that parses wins, so an ambiguous text is read the system's way. Gives an invalid date
// when none fits.
QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLocale& locale :
         {QLocale::system(), QLocale(QStringLiteral("ru_RU")), QLocale(QStringLiteral("kk_KZ"))}) {
        const QDate d = locale.toDate(t, QLocale::ShortFormat);
        // Qt puts two-digit years into the 1900s. So 11.03.26 is read as 1926 and becomes 2026,
        // while years from 1950 on stay as read.
        if (d.isValid())
            return d.year() < 1950 ? d.addYears(100) : d;
    }
    for (const QString& format :
         {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd"),
          QStringLiteral("dd.MM.yy"), QStringLiteral("M/d/yy"), QStringLiteral("dd/MM/yyyy")}) {
        QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d.year() < 1950 ? d.addYears(100) : d;
    }
    return {};
}

// Goes from the system's long format to the Russian one and then to fixed patterns. The result is
// invalid when none fits, which the layout check relies on to refuse a line.
QTime timeFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLocale& locale : {QLocale::system(), QLocale(QStringLiteral("ru_RU"))}) {
        const QTime time = locale.toTime(t, QLocale::LongFormat);
        if (time.isValid())
            return time;
    }
    for (const QString& format :
         {QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm:ss"), QStringLiteral("h:mm:ss AP")}) {
        const QTime time = QTime::fromString(t, format);
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

// Needs row.questions filled in beforehand, since the counts decide which subject each group
// belongs to. Returns an empty list when the groups do not match the counts or one group has an
// unexpected shape; row.language is then left as it was.
QList<SittingAnswer> answersFromProtocol(const QStringList& lines, SittingRow& row,
                                         const TextSource& languageFile)
{
    // The groups: after the five lines of the head, each ends with a line of 55 dashes.
    const QString separator(55, QLatin1Char('-'));
    QList<QStringList> groups;
    QStringList group;
    // What follows the last separator, such as the summaries, stays in group and is never added to
    // groups.
    for (qsizetype i = 5; i < lines.size(); ++i) {
        if (lines[i] == separator) {
            groups << group;
            group.clear();
        } else {
            group << lines[i];
        }
    }
    int total = 0;
    for (int count : row.questions)
        total += count;
    // Without this equality groups[position] below could run past the end, or give questions to
    // the wrong subject.
    if (groups.size() != total || total == 0)
        return {};

    QString language;
    // The test's language is the one whose name for the first subject opens the first group.
    for (const QString& section : {QStringLiteral("kz"), QStringLiteral("ru")}) {
        const Category& first = categories().front();
        if (!groups[0].isEmpty() &&
            groups[0][0] == languageFile.ReadString(section, first.languageKey(), first.fullNameDefault))
            language = section;
    }
    // The prefix of the answer line ("Тестируемый ответил: "): the test language's first, then
    // the other language's and the built-in one.
    QStringList answerPrefixes;
    // The first pass is skipped when no language was recognised, and a wording shared by both
    // languages is listed once.
    for (const QString& section : {language, QStringLiteral("kz"), QStringLiteral("ru")}) {
        const QString prefix = section.isEmpty()
                                   ? QString()
                                   : languageFile.ReadString(section, QStringLiteral("appelanswer"),
                                                             QStringLiteral("Тестируемый ответил: "));
        if (!prefix.isEmpty() && !answerPrefixes.contains(prefix))
            answerPrefixes << prefix;
    }
    if (!answerPrefixes.contains(QStringLiteral("Тестируемый ответил: ")))
        answerPrefixes << QStringLiteral("Тестируемый ответил: ");
    QList<SittingAnswer> answers;
    int position = 0;
    // Groups are dealt out in the order of categories(), and position runs on from one subject to
    // the next. With counts 2 and 3, groups 0 and 1 go to the first subject and 2 to 4 to the
    // second. The counts are indexed by c.id here but filled by place in categories() in
    // readProtocol, so the two must agree.
    for (const Category& c : categories()) {
        for (int i = 0; i < row.questions[size_t(c.id)]; ++i, ++position) {
            QStringList g = groups[position];
            // Blank lines at both ends are removed so that the heading is g[0] and the score line
            // is last.
            while (!g.isEmpty() && g.last().trimmed().isEmpty())
                g.removeLast();
            while (!g.isEmpty() && g.first().trimmed().isEmpty())
                g.removeFirst();
            // indexOf on a list compares whole entries, so this finds the line that is exactly one
            // space. At least one answer must stand before it, and the given answer and the score
            // after it.
            const qsizetype blank = g.indexOf(QStringLiteral(" "));
            if (g.size() < 4 || blank < 3 || blank + 2 >= g.size())
                return {};
            // Rebuilds the question's block with the subject's tag in place of the heading, as
            // questionIdentity takes a block. With the blank line at 5, the answers are g[2] to
            // g[4], count is 3, they go to block[2] to block[4], and the terminator goes to
            // block[5].
            QuestionBlock block;
            block[0] = c.tag;
            block[1] = g[1];
            const int count = int(std::min<qsizetype>(blank - 2, 5));
            for (int k = 1; k <= count; ++k)
                block[k + 1] = g[k + 1];
            block[count + 2] = QStringLiteral("\\/");
            SittingAnswer a;
            a.position = position + 1;
            a.subject = c.key;
            a.questionId = questionIdentity(block);
            a.bank = QStringLiteral("subdivision/") + language + QLatin1Char('/') + c.bankFile;
            a.choiceCount = count;
            // Stops at the first answer marked correct; keySlot stays 0 when none is.
            for (int k = 1; k <= count && a.keySlot == 0; ++k) {
                if (block.isCorrect(k))
                    a.keySlot = k;
            }
            a.right = g.last().endsWith(QLatin1Char('1'));
            // The given answer is the rest of its line behind the protocol's prefix (a known one,
            // else up to the first ": "), matched whole to an answer's text: never by its end
            // ("8 лет" ends "18 лет").
            const QString& line = g[blank + 1];
            QString given = line;
            const auto known = std::find_if(answerPrefixes.cbegin(), answerPrefixes.cend(),
                                            [&](const QString& prefix) { return line.startsWith(prefix); });
            if (known != answerPrefixes.cend())
                given = line.mid(known->size());
            else if (const qsizetype colon = line.indexOf(QStringLiteral(": ")); colon >= 0)
                given = line.mid(colon + 2);
            // A right answer needs no comparison of texts: the slot chosen is the key's.
            if (a.right) {
                a.slot = a.keySlot;
            } else {
                // The key's slot is passed over because the protocol scored the answer as wrong.
                // Of several equal texts the first is taken, and slot stays 0 when no text
                // matches.
                for (int k = 1; k <= count && a.slot == 0; ++k) {
                    const QString text = block.answerText(k);
                    if (k != a.keySlot && !text.isEmpty() && text == given)
                        a.slot = k;
                }
            }
            a.questionStart = block.question().left(questionStartLength);
            answers << a;
        }
    }
    // Set only here, after all groups have been read, so an early return does not change the row.
    row.language = language;
    return answers;
}

// The signed bank set's version from the protocol's closing lines (after its "\\/"), in the words
// of either language; as a protocol in the 8-bit code page holds them too. Empty when none.
static QString bankSetFromProtocol(const QStringList& lines, const TextSource* languageFile)
{
    QList<QRegularExpression> patterns;
    const std::pair<const char*, QString> builtIn[] = {
        {"ru", QStringLiteral("Набор банков вопросов: версия %1")},
        {"kz", QStringLiteral("Сұрақтар банктерінің жинағы: %1 нұсқасы")}};
    for (const auto& [language, wording] : builtIn) {
        const QString text = languageFile ? languageFile->ReadString(QLatin1String(language),
                                                                     QStringLiteral("appelBankSet"), wording)
                                          : wording;
        // The wording is also tried after a trip through the 8-bit code page, because letters the
        // page lacks come back changed and the plain pattern would miss them.
        for (const QString& form : {text, fromAnsi(toAnsi(text))}) {
            // A wording without %1 has no place for the version, so it cannot yield one.
            if (!form.contains(QLatin1String("%1")))
                continue;
            // The parts around %1 are escaped so that punctuation in the wording matches
            // literally, and the whole line has to fit. "Набор банков вопросов: версия 12" gives
            // "12".
            const QStringList parts = form.split(QStringLiteral("%1"));
            QStringList escaped;
            for (const QString& part : parts)
                escaped << QRegularExpression::escape(part);
            patterns << QRegularExpression(QLatin1Char('^') + escaped.join(QStringLiteral("(\\d{1,18})")) +
                                           QLatin1Char('$'));
        }
    }
    // Starts behind the last terminator, so a question's text cannot be taken for the version
    // line. Without a terminator the loop does not run and the result is empty.
    const qsizetype end = lines.lastIndexOf(QStringLiteral("\\/"));
    for (qsizetype i = end < 0 ? lines.size() : end + 1; i < lines.size(); ++i) {
        for (const QRegularExpression& pattern : patterns) {
            const QRegularExpressionMatch m = pattern.match(lines[i]);
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    return {};
}

namespace {

// What a protocol says of each question: its subject and its score.
struct ProtocolGroup
{
    // The place of the subject in categories(), not its key.
    size_t subject = 0;
    int score = 0;
};

// The structure of a protocol's lines, line by line; the first line that does not fit is the
// protocol's damage.
class ProtocolLayout
{
public:
    // Names are collected in the order of categories(), so that a name's place in the list is the
    // subject's number. The prefixes are trimmed, so a line that lost the space after the colon
    // still matches.
    ProtocolLayout(const QStringList& lines, const TextSource& languageFile) : m_lines(lines)
    {
        for (const QString& section : {QStringLiteral("kz"), QStringLiteral("ru")}) {
            Language l;
            l.section = section;
            for (const Category& c : categories())
                l.subjectNames << languageFile.ReadString(section, c.languageKey(), c.fullNameDefault);
            l.answerPrefix = languageFile
                                 .ReadString(section, QStringLiteral("appelanswer"),
                                             QStringLiteral("Тестируемый ответил: "))
                                 .trimmed();
            l.scorePrefix =
                languageFile
                    .ReadString(section, QStringLiteral("appelbal"), QStringLiteral("Балл за ответ: "))
                    .trimmed();
            m_languages << l;
        }
    }

    // True when the lines are a whole protocol; else the damage is filled in.
    bool check(ProtocolReading& damage)
    {
        m_damage = &damage;
        return head() && groups() && summaries() && end();
    }

private:
    struct Language
    {
        QString section;
        QStringList subjectNames;
        QString answerPrefix;
        QString scorePrefix;
    };

    bool fail(qsizetype index, const char* key, const char* wording, const QStringList& values = {})
    {
        m_damage->outcome = ProtocolReading::Outcome::Damaged;
        m_damage->line = int(std::min(index, m_lines.size()) + 1);
        m_damage->reasonKey = key;
        m_damage->reasonWording = QString::fromUtf8(wording);
        m_damage->reasonValues = values;
        return false;
    }
    bool ended(qsizetype index)
    {
        return fail(index, "adminProtocolEnds", "протокол обрывается: здесь ожидалась ещё строка");
    }
    // False past the end, which is what stops skipBlank there.
    bool blank(qsizetype index) const { return index < m_lines.size() && m_lines[index].trimmed().isEmpty(); }
    void skipBlank()
    {
        while (blank(m_at))
            ++m_at;
    }

    // Five lines: the name, the start, the end, the date and a blank one. The first two characters
    // of the name line are the opening mark that readProtocol tested before.
    bool head()
    {
        if (m_lines.size() < 5)
            return ended(m_lines.size());
        if (m_lines[0].mid(2).trimmed().isEmpty())
            return fail(0, "adminProtocolNoName", "в строке имени нет фамилии экзаменуемого");
        if (!timeFromText(m_lines[1]).isValid())
            return fail(1, "adminProtocolNoStart", "ожидалось время начала теста (как 9:05:00)");
        if (!timeFromText(m_lines[2]).isValid())
            return fail(2, "adminProtocolNoEnd", "ожидалось время окончания теста (как 10:01:30)");
        if (!dateFromText(m_lines[3]).isValid())
            return fail(3, "adminProtocolNoDate", "ожидалась дата теста (как 11.03.2026)");
        if (!blank(4))
            return fail(4, "adminProtocolNoBlank", "ожидалась пустая строка");
        m_at = 5;
        return true;
    }

    static bool isSummary(const QString& line) { return line.startsWith(QStringLiteral("По предмету \"")); }

    // Each question is a heading, the question line, one to five answers, a blank line, the given
    // answer, the score and the dashes. The loop ends well only at the first summary line, so a
    // protocol that stops between questions counts as cut off.
    bool groups()
    {
        // The languages whose subject names every heading so far is.
        QList<const Language*> possible;
        // These point into m_languages, which must not grow while they are in use; only the
        // constructor adds to it.
        for (const Language& l : m_languages)
            possible << &l;
        size_t lastSubject = 0;
        for (;;) {
            skipBlank();
            if (m_at >= m_lines.size())
                return ended(m_at);
            const QString& heading = m_lines[m_at];
            if (isSummary(heading))
                return true;
            // The subject of the heading, in a language still possible.
            std::optional<size_t> subject;
            QList<const Language*> naming;
            // The name is sought in both languages, but only those still possible go into naming.
            // That separates a name nobody knows from a name in the wrong language.
            for (const Language& l : m_languages) {
                const qsizetype i = l.subjectNames.indexOf(heading);
                if (i >= 0) {
                    subject = size_t(i);
                    if (possible.contains(&l))
                        naming << &l;
                }
            }
            if (!subject) {
                QStringList names;
                for (const Language* l : possible)
                    for (const QString& n : l->subjectNames)
                        if (!names.contains(n))
                            names << n;
                return fail(m_at, "adminProtocolUnknownSubject",
                            "«%1» — не название предмета; вопрос начинается с названия предмета: %2",
                            {heading, names.join(QStringLiteral(", "))});
            }
            if (naming.isEmpty())
                return fail(m_at, "adminProtocolOtherLanguage",
                            "название предмета на другом языке, чем у вопросов выше");
            // The same subject may repeat, but an earlier one may not return, because
            // answersFromProtocol hands out the groups by count in subject order.
            if (*subject < lastSubject)
                return fail(m_at, "adminProtocolOutOfOrder",
                            "вопрос предмета «%1» стоит после вопросов предмета «%2»",
                            {heading, naming.first()->subjectNames[lastSubject]});
            // Narrows the choice for the questions that follow. A name that is the same in both
            // languages keeps both possible.
            possible = naming;
            lastSubject = *subject;
            ++m_at;
            if (m_at >= m_lines.size())
                return ended(m_at);
            if (blank(m_at))
                return fail(m_at, "adminProtocolNoQuestion", "ожидалась строка вопроса");
            ++m_at;
            if (m_at >= m_lines.size())
                return ended(m_at);
            int answers = 0;
            for (; m_at < m_lines.size() && !blank(m_at); ++m_at, ++answers) {
                const QString& line = m_lines[m_at];
                if (!line.startsWith(QLatin1Char('+')) && !line.startsWith(QLatin1Char('-')))
                    return fail(m_at, "adminProtocolNoMarker",
                                "строка ответа начинается не с «+» (верный) и не с «-» (неверный)");
                // Tested before the line is counted, so the sixth answer line is the one reported.
                if (answers == 5)
                    return fail(m_at, "adminProtocolTooManyAnswers", "у вопроса больше пяти ответов");
            }
            if (m_at >= m_lines.size())
                return ended(m_at);
            if (answers == 0)
                return fail(m_at, "adminProtocolNoAnswers", "у вопроса нет строк ответов");
            ++m_at; // the blank line after the answers
            if (m_at >= m_lines.size())
                return ended(m_at);
            // True when the current line begins with the chosen prefix in a language still
            // possible; the member pointer lets one test serve both prefixes.
            const auto prefixed = [&](QString Language::*prefix) {
                for (const Language* l : possible)
                    if (m_at < m_lines.size() && m_lines[m_at].startsWith(l->*prefix))
                        return true;
                return false;
            };
            if (!prefixed(&Language::answerPrefix))
                return fail(m_at, "adminProtocolNoGiven", "ожидалась строка «%1 …» с данным ответом",
                            {possible.first()->answerPrefix});
            ++m_at;
            if (m_at >= m_lines.size())
                return ended(m_at);
            if (!prefixed(&Language::scorePrefix))
                return fail(m_at, "adminProtocolNoScore", "ожидалась строка «%1 0» или «%1 1»",
                            {possible.first()->scorePrefix});
            const QString score = m_lines[m_at].mid(possible.first()->scorePrefix.size()).trimmed();
            if (score != QLatin1String("0") && score != QLatin1String("1"))
                return fail(m_at, "adminProtocolNoScore", "ожидалась строка «%1 0» или «%1 1»",
                            {possible.first()->scorePrefix});
            ++m_at;
            if (m_at >= m_lines.size())
                return ended(m_at);
            // The same line on which answersFromProtocol splits the groups, so both see the same
            // number of questions.
            if (m_lines[m_at] != QString(55, QLatin1Char('-')))
                return fail(m_at, "adminProtocolNoSeparator",
                            "ожидалась строка из 55 знаков «-», которой кончается вопрос");
            ++m_at;
            m_groups << ProtocolGroup{*subject, score == QLatin1String("1") ? 1 : 0};
        }
    }

    // Expects one summary for each subject in the order of categories(), those without questions
    // included, and checks it against the groups just read. Three questions scored 1, 0 and 1 need
    // a line saying 2 of 3.
    bool summaries()
    {
        static const QRegularExpression summary(
            QStringLiteral("^По предмету \"(.*)\" экзаменуемый ответил на (\\d+) вопрос\\(а\\) из (\\d+)$"));
        for (size_t i = 0; i < categories().size(); ++i) {
            const Category& c = categories()[i];
            skipBlank();
            if (m_at >= m_lines.size())
                return ended(m_at);
            const QRegularExpressionMatch m = summary.match(m_lines[m_at]);
            if (!m.hasMatch() || m.captured(1) != c.summaryTitle)
                return fail(m_at, "adminProtocolNoSummary",
                            "ожидалась строка «По предмету \"%1\" экзаменуемый ответил на … вопрос(а) из …»",
                            {c.summaryTitle});
            int questions = 0, right = 0;
            for (const ProtocolGroup& g : m_groups) {
                if (g.subject == i) {
                    ++questions;
                    right += g.score;
                }
            }
            if (m.captured(2).toInt() != right || m.captured(3).toInt() != questions)
                return fail(
                    m_at, "adminProtocolSummaryDiffers",
                    "итог «%1 из %2» не сходится с вопросами протокола по предмету: верных %3 из %4",
                    {m.captured(2), m.captured(3), QString::number(right), QString::number(questions)});
            ++m_at;
        }
        return true;
    }

    // Wants the line of 71 equals signs and then the terminator, with nothing but blank lines
    // between. Lines after the terminator are not examined here; bankSetFromProtocol looks there
    // for the version.
    bool end()
    {
        skipBlank();
        if (m_at >= m_lines.size())
            return ended(m_at);
        if (m_lines[m_at] != QString(71, QLatin1Char('=')))
            return fail(m_at, "adminProtocolNoEndLine", "ожидалась строка из 71 знака «=» после итогов");
        ++m_at;
        skipBlank();
        if (m_at >= m_lines.size())
            return ended(m_at);
        if (!isTerminator(m_lines[m_at]))
            return fail(m_at, "adminProtocolNoEndMark", "ожидалась строка «\\/», которой кончается протокол");
        return true;
    }

    // Held by reference, so the caller's list must stay unchanged during the check.
    const QStringList& m_lines;
    QList<Language> m_languages;
    QList<ProtocolGroup> m_groups;
    // The next line to be read; each part leaves it behind what it has accepted.
    qsizetype m_at = 0;
    ProtocolReading* m_damage = nullptr;
};

} // namespace

// Built like the sittingId in readProtocol, but from the hash of the file's bytes instead of its
// lines. The same protocol in another encoding therefore gets a different id here.
QString importedIdOfBytes(const QString& protocolSha256)
{
    return QStringLiteral("import-") + protocolSha256.left(40);
}

// A file that cannot be opened is Unreadable, one that breaks the layout is Damaged with its line
// and reason, and a whole one is Read with its row. A file that is too long or lacks the opening
// mark returns with the outcome untouched.
ProtocolReading readProtocol(const QString& protocolPath, const QString& outputDir,
                             const TextSource& languageFile)
{
    ProtocolReading reading;
    QFile file(protocolPath);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.outcome = ProtocolReading::Outcome::Unreadable;
        reading.detail = file.errorString();
        return reading;
    }
    // Tested before readAll, so that a huge file is not loaded into memory.
    if (file.size() > 64 * 1024 * 1024)
        return reading; // no protocol is that long
    const QByteArray bytes = file.readAll();
    QStringList lines = splitLines(decodeText(bytes).text);
    if (lines.isEmpty() || !lines[0].startsWith(QStringLiteral("/\\")))
        return reading;
    // Once this passes, the head lines and all summaries are known to be there, which is why the
    // code below uses them without testing again.
    ProtocolLayout layout(lines, languageFile);
    if (!layout.check(reading))
        return reading;

    SittingRow row;
    // Everything after the second word goes into the patronymic: "A B C D" gives surname A, name B
    // and patronymic "C D". Missing words become empty texts.
    const QStringList names = lines[0].mid(2).split(QLatin1Char(' '));
    row.examinee.surname = names.value(0);
    row.examinee.name = names.value(1);
    row.examinee.patronymic = names.mid(2).join(QLatin1Char(' '));

    const QString fileName = QFileInfo(protocolPath).fileName();
    // Drops the extension in either letter case; the sheet's name is built from this key further
    // down.
    row.sittingKey =
        fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? fileName.chopped(4) : fileName;

    const QDate date = dateFromText(lines[3]);
    row.start = QDateTime(date, timeFromText(lines[1]));
    row.end = QDateTime(date, timeFromText(lines[2]));
    // The protocol has one date for both times. A test from 23:50 to 00:20 would end before it
    // began, so its end moves to the next day.
    if (row.end < row.start)
        row.end = row.end.addDays(1);

    static const QRegularExpression summary(
        QStringLiteral("^По предмету \"(.*)\" экзаменуемый ответил на (\\d+) вопрос\\(а\\) из (\\d+)$"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = summary.match(line);
        if (!m.hasMatch())
            continue;
        // The title, not the line's order, decides which subject the numbers go to. A subject
        // without questions gets 0 percent without calling percentage.
        for (size_t i = 0; i < categories().size(); ++i) {
            if (categories()[i].summaryTitle == m.captured(1)) {
                row.correct[i] = m.captured(2).toInt();
                row.questions[i] = m.captured(3).toInt();
                row.percent[i] = row.questions[i] > 0 ? percentage(row.questions[i], row.correct[i]) : 0;
            }
        }
    }

    // The sitting is its lines, whatever bytes hold them: the examinee, the times, every
    // question with the answer given, the summaries and the interruptions.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // Joining with one kind of line break in UTF-8, after dropping blank lines at the end, makes
    // the id independent of the file's line endings and encoding.
    reading.contentId = QString::fromLatin1(
        QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());

    row.protocolFile = fileName;
    // Taken from the raw bytes, unlike the content id, because verifyOutputFolder compares it with
    // the hash of the file itself.
    row.protocolSha256 =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    row.sittingId = QStringLiteral("import-") + reading.contentId.left(40);
    const QString sheet =
        joinPath(joinPath(outputDir, QStringLiteral("result")), row.sittingKey + QStringLiteral(".PDF"));
    // Without a sheet both fields stay empty, and verifyOutputFolder then expects none for this
    // row.
    if (QFileInfo(sheet).isFile()) {
        row.sheetFile = QFileInfo(sheet).fileName();
        row.sheetSha256 = fileSha256(sheet);
    }
    row.state = SittingRow::State::Finished;
    row.imported = true;
    row.bankSet = bankSetFromProtocol(lines, &languageFile);
    // Has to come after the summaries have filled row.questions; it also sets row.language. An
    // empty list does not make the reading fail: the row is still returned as Read.
    row.answers = answersFromProtocol(lines, row, languageFile);
    reading.outcome = ProtocolReading::Outcome::Read;
    reading.row = row;
    return reading;
}

} // namespace kevo
