/*
 * Keeps the opened question banks in memory, checks them after each change and saves them with a
 * dated copy of what was there. An edit tests its arguments, builds the changed question and
 * pushes an undo command; pushing runs redo, which calls back into an apply function. That
 * function changes the bank, sets its state number, rechecks and only then emits its signal. Bank
 * order matters, since the draw figures of a bank depend on the earlier banks of its language. A
 * bank counts as modified while its state number differs from the one last saved. Commands address
 * banks by index, so the undo stack is cleared before the list of banks.
 */
#include "office/bankdocument.h"

#include "banks/banklanguage.h"
#include "banks/banktext.h"
#include "banks/bankwording.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "localisation/systemerror.h"
#include "platform/installlayout.h"
#include "platform/paths.h"
#include "platform/safesave.h"
#include "register/sittinganswers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUndoCommand>
#include <algorithm>

namespace kevo {

namespace {

// Both the folder names under the banks' base folder and the language codes kept in OpenBank.
const QString kLanguages[] = {QStringLiteral("kz"), QStringLiteral("ru")};

// Merge ids of the edits typed letter by letter: the question's text, an answer's text.
constexpr int kTypingQuestion = 1;
// The answer's index is added, so typing in answer 0 (id 10) never merges with typing in answer 3
// (id 13).
constexpr int kTypingAnswer = 10; // + the answer

// One question replaced by another: every edit inside a question.
class ChangeQuestion : public QUndoCommand
{
public:
    // The state before is read from the document here, so a command must be built just before it
    // is pushed, with no other change of that bank between.
    ChangeQuestion(BankDocument* doc, int bank, int row, Bank::Question before, Bank::Question after,
                   int mergeId, const QString& text)
        : QUndoCommand(text), m_doc(doc), m_bank(bank), m_row(row), m_before(std::move(before)),
          m_after(std::move(after)), m_stateBefore(doc->bankState(bank)), m_stateAfter(doc->nextState()),
          m_mergeId(mergeId)
    {
    }
    // QUndoStack offers two neighbouring commands for merging only when their ids are equal and
    // not -1. The other commands here keep the default -1, so the cast in mergeWith meets only
    // this class.
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const ChangeQuestion*>(other);
        // The next edit must start exactly from the state this one ended in; otherwise joining
        // them would skip a state in between.
        if (next->m_bank != m_bank || next->m_row != m_row || next->m_stateBefore != m_stateAfter)
            return false;
        // m_before stays as it was, so one undo takes back the whole run of typing.
        m_after = next->m_after;
        m_stateAfter = next->m_stateAfter;
        return true;
    }
    void redo() override { m_doc->applyChange(m_bank, m_row, m_after, m_stateAfter); }
    void undo() override { m_doc->applyChange(m_bank, m_row, m_before, m_stateBefore); }

private:
    BankDocument* m_doc;
    int m_bank;
    int m_row;
    Bank::Question m_before;
    Bank::Question m_after;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
    int m_mergeId;
};

// A question put in (or, reversed, taken out).
class InsertQuestion : public QUndoCommand
{
public:
    // For a removal the as-opened text is fetched from the document now, while the row still
    // exists, so that undo can put it back with the question. The opened argument counts only for
    // an insertion.
    InsertQuestion(BankDocument* doc, int bank, int row, Bank::Question question, bool remove,
                   const QString& text, QUndoCommand* parent = nullptr, Opened opened = {})
        : QUndoCommand(text, parent), m_doc(doc), m_bank(bank), m_row(row), m_question(std::move(question)),
          m_remove(remove), m_stateBefore(doc->bankState(bank)), m_stateAfter(doc->nextState()),
          m_opened(remove ? doc->openedText(bank, row) : std::move(opened))
    {
    }
    // A removal is an insertion run backwards. Only the state number tells the two directions
    // apart, and it must be the one belonging to the side arrived at.
    void redo() override { m_remove ? take(m_stateAfter) : put(m_stateAfter); }
    void undo() override { m_remove ? put(m_stateBefore) : take(m_stateBefore); }

private:
    void put(quint64 state) { m_doc->applyInsert(m_bank, m_row, m_question, state, m_opened); }
    void take(quint64 state) { m_doc->applyRemove(m_bank, m_row, state); }

    BankDocument* m_doc;
    int m_bank;
    int m_row;
    Bank::Question m_question;
    bool m_remove;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
    Opened m_opened;
};

// A question moved to another row of its bank.
class MoveQuestion : public QUndoCommand
{
public:
    MoveQuestion(BankDocument* doc, int bank, int from, int to, const QString& text)
        : QUndoCommand(text), m_doc(doc), m_bank(bank), m_from(from), m_to(to),
          m_stateBefore(doc->bankState(bank)), m_stateAfter(doc->nextState())
    {
    }
    void redo() override { move(m_from, m_to, m_stateAfter); }
    void undo() override { move(m_to, m_from, m_stateBefore); }

private:
    // The target row is counted after the removal. Moving row 1 to row 3 in A B C D leaves A C D,
    // and B goes in at 3: A C D B. The same rule makes the undo exact: taking row 3 and inserting
    // at 1 restores A B C D.
    void move(int from, int to, quint64 state)
    {
        // Question and as-opened text are copied first, because applyRemove takes both out of the
        // document.
        const Bank::Question q = m_doc->question(m_bank, from);
        const Opened opened = m_doc->openedText(m_bank, from);
        m_doc->applyRemove(m_bank, from, state);
        m_doc->applyInsert(m_bank, to, q, state, opened);
    }
    BankDocument* m_doc;
    int m_bank;
    int m_from;
    int m_to;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
};

// A bank's questions replaced whole (an earlier version restored, the bank read again).
class ResetBank : public QUndoCommand
{
public:
    // Holds two full copies of the bank, so undo does not depend on files that may have changed
    // since.
    ResetBank(BankDocument* doc, int bank, Bank before, Bank after, const QString& text)
        : QUndoCommand(text), m_doc(doc), m_bank(bank), m_before(std::move(before)),
          m_after(std::move(after)), m_stateBefore(doc->bankState(bank)), m_stateAfter(doc->nextState())
    {
    }
    void redo() override { m_doc->applyReset(m_bank, m_after, m_stateAfter); }
    void undo() override { m_doc->applyReset(m_bank, m_before, m_stateBefore); }
    // Lets reload mark the state this command leads to as the saved one.
    quint64 stateAfter() const { return m_stateAfter; }

private:
    BankDocument* m_doc;
    int m_bank;
    Bank m_before;
    Bank m_after;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
};

// Questions put at the end of a bank (or, undone, taken off it again). The question before them
// gets a blank line after it where it has none, so the bank's text reads as one written by hand.
class AppendQuestions : public QUndoCommand
{
public:
    // Looks at the bank's last question as it is now, so a bank may have only one such command in
    // a step; a second would not see the questions of the first.
    AppendQuestions(BankDocument* doc, int bank, QList<Bank::Question> questions, QUndoCommand* parent)
        : QUndoCommand(parent), m_doc(doc), m_bank(bank), m_questions(std::move(questions)),
          m_stateBefore(doc->bankState(bank)), m_stateAfter(doc->nextState())
    {
        const int count = doc->questionCount(bank);
        if (count > 0) {
            const Bank::Question& last = doc->question(bank, count - 1);
            // True when nothing follows the last question or when its last following line is not
            // blank. A bank that already ends in a blank line keeps its last question untouched.
            if (last.after.isEmpty() || !last.after.last().trimmed().isEmpty()) {
                m_lastBefore = last;
                m_lastAfter = last;
                // The terminator has to be there before a blank line is put after the question.
                if (!m_lastAfter->terminated())
                    m_lastAfter->terminator = QStringLiteral("\\/");
                m_lastAfter->after << QString();
            }
        }
    }
    void redo() override { m_doc->applyAppend(m_bank, m_lastAfter, m_questions, m_stateAfter); }
    void undo() override
    {
        // Takes off as many questions as were appended, then gives the one before them its old
        // form back.
        m_doc->applyTruncate(m_bank, int(m_questions.size()), m_lastBefore, m_stateBefore);
    }

private:
    BankDocument* m_doc;
    int m_bank;
    QList<Bank::Question> m_questions;
    std::optional<Bank::Question> m_lastBefore; // set when the last question was given a blank line
    std::optional<Bank::Question> m_lastAfter;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
};

// An existing file that cannot be opened gives no bytes but still sets exists to true, so it
// differs from a missing one.
QByteArray readBytes(const QString& path, bool* exists)
{
    QFile file(path);
    *exists = file.exists();
    if (!*exists || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// UTF-8 with LF after every line, the last included.
QByteArray sourceBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

} // namespace

bool OpenBank::hasErrors() const
{
    // Too few questions for the draw blocks saving just as an error in the text does.
    return analysis.hasErrors() || (category && figures.shortfall(*category).has_value());
}

// CR LF counts as one break and becomes one space, while two LF become two spaces. U+2028 and
// U+2029 are Unicode's line and paragraph separators. joined may be null.
QString singleLine(const QString& text, bool* joined)
{
    QString out;
    out.reserve(text.size());
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029)) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
            any = true;
        } else {
            out += c;
        }
    }
    if (joined)
        *joined = any;
    return out;
}

// Year first and fixed widths, so names sort by time. versions() parses this same pattern, and the
// two must change together.
QString versionFileName(const QString& bankFile, const QDateTime& when)
{
    return bankFile + QLatin1Char('.') + when.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) +
           QStringLiteral(".bak");
}

BankDocument::BankDocument(const TextSource* texts, QString section, QObject* parent)
    : QObject(parent), m_texts(texts), m_section(std::move(section))
{
    // The index moves on push, undo, redo and clear, each of which can change what isModified
    // answers.
    connect(&m_undo, &QUndoStack::indexChanged, this, &BankDocument::modifiedChanged);
}

BankDocument::~BankDocument()
{
    // The commands hold a plain pointer to this document, and clearing the stack can emit a signal
    // that is passed on. Here all members still exist for both.
    m_undo.clear();
}

QString BankDocument::text(const char* key, const QString& builtIn) const
{
    return m_texts ? m_texts->ReadString(m_section, QLatin1String(key), builtIn) : builtIn;
}

QString BankDocument::findingText(const BankProblem& problem) const
{
    return bankProblemText(problem, m_texts, m_section);
}

void BankDocument::setLanguage(const QString& section)
{
    // The same language again is no change: nothing is read and no signal goes out.
    if (section == m_section)
        return;
    m_section = section;
    for (auto& open : m_banks) {
        // The reason was worded when the bank was read, so only reading again renews it. An
        // editable bank is left alone, since reading would discard its edits.
        if (open->readOnly())
            readBank(*open); // its reason in the new language
    }
    emit languageChanged();
}

void BankDocument::drop()
{
    // Commands name their bank by index, so they go before the banks do. Clearing deletes them
    // without running their undo.
    m_undo.clear();
    m_banks.clear();
    m_error.clear();
}

// Fills an OpenBank from its path and isSource, which must be set first; the category is not
// needed. A missing file gives an empty bank that can be edited and later saved, while a file that
// fails to decode gives an empty bank with a read-only reason.
void BankDocument::readBank(OpenBank& open)
{
    open.readOnlyReason.clear();
    // The raw bytes are kept beside the parsed bank, so that save can later tell whether someone
    // else changed the file.
    open.diskBytes = readBytes(open.path, &open.existsOnDisk);
    open.diskKnown = true;
    QStringList lines;
    if (open.existsOnDisk) {
        try {
            lines = open.isSource ? readSourceLines(open.path) : readBankLines(open.path);
        } catch (const Failure& failure) {
            open.readOnlyReason = findingText(BankProblem::make(0, true, BankProblem::Kind::Unreadable,
                                                                QStringLiteral("%1"), {failure.message()}));
        }
    }
    open.bank = Bank::parse(lines);
    open.opened.clear();
    open.opened.reserve(open.bank.questions.size());
    // One snapshot per question, in the same order. The opened list must stay as long as the
    // question list, and the apply functions change both together.
    for (const Bank::Question& q : open.bank.questions)
        open.opened << std::make_shared<const Bank::Question>(q);
    // Equal numbers mean unmodified. The number is a new one, so it matches no earlier state of
    // the bank.
    open.state = open.savedState = nextState();
}

bool BankDocument::openFolder(const QString& folder)
{
    drop();
    // Accepts the program folder, which has subdivision inside, or the folder that holds the
    // language folders itself.
    QString base = joinPath(folder, QStringLiteral("subdivision"));
    if (!QFileInfo(base).isDir())
        base = folder;
    bool anyLanguage = false;
    // One language folder is enough; the banks of the other then open as missing files.
    for (const QString& language : kLanguages)
        anyLanguage = anyLanguage || QFileInfo(joinPath(base, language)).isDir();
    if (!anyLanguage) {
        m_error =
            fillIn(text("officeNoBanks", QStringLiteral("В папке %1 нет банков вопросов: нет папок "
                                                        "subdivision/kz и subdivision/ru. Выберите папку "
                                                        "программы или папку банков.")),
                   {QDir::toNativeSeparators(folder)});
        emit opened();
        return false;
    }
    for (const QString& language : kLanguages) {
        // Banks are listed language by language in the order of categories(), the order refigure
        // relies on.
        for (const Category& c : categories()) {
            auto open = std::make_shared<OpenBank>();
            open->language = language;
            // A pointer into the list of categories, not a copy; that list must outlive the bank.
            open->category = &c;
            open->path = QDir::cleanPath(joinPath(joinPath(base, language), c.bankFile));
            readBank(*open);
            m_banks << open;
        }
    }
    // Done once all banks are read, because each recheck refigures every bank of its language.
    // Early rounds still see unchecked neighbours; the last round of a language has them all.
    for (int i = 0; i < bankCount(); ++i)
        recheck(i);
    emit opened();
    return true;
}

bool BankDocument::openSource(const QString& path)
{
    drop();
    auto open = std::make_shared<OpenBank>();
    open->isSource = true;
    open->path = QFileInfo(path).absoluteFilePath();
    readBank(*open);
    const QFileInfo info(path);
    // The file's name decides first: konst.txt is looked up as "konst". Only if that names no
    // subject does the first question's tag decide.
    open->category = categoryByKey(info.completeBaseName());
    if (!open->category && !open->bank.questions.isEmpty())
        open->category = open->bank.questions.first().subject();
    const QString folderName = info.absoluteDir().dirName();
    // A parent folder named exactly kz or ru settles the language; otherwise the letters in the
    // bank's text are counted, and whatever is not found to be Kazakh is taken as Russian.
    if (folderName == QLatin1String("kz") || folderName == QLatin1String("ru"))
        open->language = folderName;
    else
        open->language = bankLanguage(countBankLetters(open->bank.lines())) == BankLanguage::Kazakh
                             ? QStringLiteral("kz")
                             : QStringLiteral("ru");
    // The bank is not added without a category, since recheck, refigure and bankIndex read the
    // category without testing it.
    if (!open->category) {
        m_error =
            fillIn(text("officeSourceNoSubject",
                        QStringLiteral("Не понять, банк какого предмета в файле %1: назовите файл по банку "
                                       "(konst.txt, pravoohr.txt, ovd.txt, korrup.txt, kodeks.txt, "
                                       "logic.txt) или начните его строкой тега.")),
                   {QDir::toNativeSeparators(path)});
        emit opened();
        return false;
    }
    m_banks << open;
    recheck(0);
    emit opened();
    return true;
}

int BankDocument::bankIndex(const QString& language, CategoryId subject) const
{
    for (int i = 0; i < bankCount(); ++i) {
        if (m_banks[i]->language == language && m_banks[i]->category->id == subject)
            return i;
    }
    return -1;
}

// rowFindings has one list per question and one more at the end for the bank itself. With 3
// questions, row 2 gives list 2, row -1 gives list 3, and row 3 gives nothing rather than the
// bank's list.
QList<BankProblem> BankDocument::findingsAt(int bank, int row) const
{
    const QList<QList<BankProblem>>& byRow = m_banks[bank]->rowFindings;
    if (row < 0)
        return byRow.isEmpty() ? QList<BankProblem>() : byRow.last();
    return row < byRow.size() - 1 ? byRow[row] : QList<BankProblem>();
}

// Undo brings the old number back, so undoing to the saved state makes the bank unmodified again.
// Typing the old text back in does not, as that is a new state.
bool BankDocument::isModified(int bank) const
{
    return m_banks[bank]->state != m_banks[bank]->savedState;
}

bool BankDocument::isModified() const
{
    for (int i = 0; i < bankCount(); ++i) {
        if (isModified(i))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The live check

void BankDocument::recheck(int index)
{
    OpenBank& open = *m_banks[index];
    // The check runs on the lines the bank would be saved as, so its line numbers agree with the
    // lineCount sums below.
    const QStringList lines = open.bank.lines();
    open.analysis = analyseBank(lines, *open.category);
    open.questionSet = QSet<QString>(open.analysis.questions.cbegin(), open.analysis.questions.cend());

    // Each finding at the question whose lines hold it; one before the first question, or of the
    // whole bank, at the bank.
    QList<int> starts;
    starts.reserve(open.bank.questions.size());
    int line = 1 + int(open.bank.header.size());
    for (const Bank::Question& q : open.bank.questions) {
        starts << line;
        line += q.lineCount();
    }
    open.findings.clear();
    for (const BankProblem& p : open.analysis.problems) {
        int row = -1;
        if (p.line > 0) {
            const auto it = std::upper_bound(starts.cbegin(), starts.cend(), p.line);
            row = int(it - starts.cbegin()) - 1;
        }
        open.findings << QuestionFinding{row, p};
    }
    // Rebuilt with the bank's present size on every check, so it follows insertions and removals
    // before the views hear of them.
    open.rowFindings = QList<QList<BankProblem>>(open.bank.questions.size() + 1);
    for (const QuestionFinding& f : open.findings)
        open.rowFindings[f.question >= 0 ? f.question : open.bank.questions.size()] << f.problem;
    // A change here can alter the figures of the later banks of the same language, so they are all
    // worked out again.
    refigure(open.language);
    if (open.isSource || bankCount() == 1)
        emit checked(index);
}

// Walks the banks in order and hands each one the question sets of those before it. The bank's own
// set joins the list only after its figures are done, so it is not counted against itself.
void BankDocument::refigure(const QString& language)
{
    QList<EarlierDraw> earlier;
    for (int i = 0; i < bankCount(); ++i) {
        OpenBank& open = *m_banks[i];
        if (open.language != language)
            continue;
        open.figures = drawFigures(*open.category, open.analysis.questions, earlier);
        earlier.append(EarlierDraw{open.category, open.questionSet});
        emit checked(i);
    }
}

// ---------------------------------------------------------------------------------------------
// Changes from the commands

void BankDocument::applyChange(int bank, int row, const Bank::Question& question, quint64 state)
{
    // The as-opened snapshot is left alone, which is how itemsAt can tell that the question was
    // edited.
    m_banks[bank]->bank.questions[row] = question;
    m_banks[bank]->state = state;
    // Content and state are in place before the check, and the check before the signal, so a
    // receiver already sees the new findings.
    recheck(bank);
    emit questionChanged(bank, row);
}

void BankDocument::applyInsert(int bank, int row, const Bank::Question& question, quint64 state,
                               const Opened& opened)
{
    m_banks[bank]->bank.questions.insert(row, question);
    // Must go in at the same row as the question; itemsAt reads both lists with one index.
    m_banks[bank]->opened.insert(row, opened);
    m_banks[bank]->state = state;
    recheck(bank);
    emit questionsInserted(bank, row);
}

void BankDocument::applyRemove(int bank, int row, quint64 state)
{
    m_banks[bank]->bank.questions.removeAt(row);
    m_banks[bank]->opened.removeAt(row);
    m_banks[bank]->state = state;
    recheck(bank);
    emit questionsRemoved(bank, row);
}

void BankDocument::applyReset(int bank, const Bank& content, quint64 state)
{
    m_banks[bank]->bank = content;
    m_banks[bank]->opened.clear();
    // The new content counts as freshly opened, so statistics are looked up by its texts from now
    // on.
    for (const Bank::Question& q : content.questions)
        m_banks[bank]->opened << std::make_shared<const Bank::Question>(q);
    m_banks[bank]->state = state;
    recheck(bank);
    emit questionsReset(bank);
}

void BankDocument::applyAppend(int bank, const std::optional<Bank::Question>& lastBefore,
                               const QList<Bank::Question>& questions, quint64 state)
{
    OpenBank& open = *m_banks[bank];
    // On this way lastBefore carries the new form of the question that stands before the added
    // ones; it has to be set before they are appended.
    if (lastBefore && !open.bank.questions.isEmpty())
        open.bank.questions.last() = *lastBefore;
    open.bank.questions += questions;
    // An empty entry for each: an added question has no as-opened text, and itemsAt reports no
    // edit for it.
    for (qsizetype i = 0; i < questions.size(); ++i)
        open.opened << Opened();
    open.state = state;
    recheck(bank);
    emit questionsReset(bank);
}

void BankDocument::applyTruncate(int bank, int count, const std::optional<Bank::Question>& lastBefore,
                                 quint64 state)
{
    OpenBank& open = *m_banks[bank];
    // With 12 questions and a count of 5, the first 7 stay. Only after the cut is the last
    // question the one whose old form is to come back.
    const qsizetype keep = std::max<qsizetype>(0, open.bank.questions.size() - count);
    open.bank.questions.resize(keep);
    open.opened.resize(keep);
    if (lastBefore && !open.bank.questions.isEmpty())
        open.bank.questions.last() = *lastBefore;
    open.state = state;
    recheck(bank);
    emit questionsReset(bank);
}

// ---------------------------------------------------------------------------------------------
// Edits

bool BankDocument::editable(int bank, int row) const
{
    // The bank index is tested first, since the later tests use it to reach into the list.
    return bank >= 0 && bank < bankCount() && !m_banks[bank]->readOnly() && row >= 0 &&
           row < questionCount(bank);
}

bool BankDocument::change(int bank, int row, const Bank::Question& after, const QString& what, int mergeId)
{
    // Text equal to the present one succeeds without a step, so the undo stack holds no empty
    // edits.
    if (after == question(bank, row))
        return true;
    // push runs redo at once; the bank is changed there and nowhere else.
    m_undo.push(new ChangeQuestion(this, bank, row, question(bank, row), after, mergeId, what));
    return true;
}

bool BankDocument::setQuestionText(int bank, int row, const QString& text, bool* lineBreaksJoined)
{
    if (!editable(bank, row))
        return false;
    Bank::Question q = question(bank, row);
    q.question = singleLine(text, lineBreaksJoined);
    // Gives a question line to a question that had none.
    q.hasQuestionLine = true;
    return change(bank, row, q, this->text("officeEditQuestion", QStringLiteral("текст вопроса")),
                  kTypingQuestion);
}

bool BankDocument::setAnswerText(int bank, int row, int answer, const QString& text, bool* lineBreaksJoined)
{
    if (!editable(bank, row) || answer < 0 || answer >= question(bank, row).answerCount())
        return false;
    Bank::Question q = question(bank, row);
    // The line is built anew with the answer's present mark, so editing the text does not change
    // which answer is right.
    q.answers[answer] = Bank::Question::answerLine(singleLine(text, lineBreaksJoined), q.isRight(answer));
    return change(bank, row, q, this->text("officeEditAnswer", QStringLiteral("текст ответа")),
                  kTypingAnswer + answer);
}

bool BankDocument::setRightAnswer(int bank, int row, int answer)
{
    if (!editable(bank, row) || answer < 0 || answer >= question(bank, row).answerCount())
        return false;
    Bank::Question q = question(bank, row);
    // Every answer line is rewritten, so exactly one stays marked even if several or none were
    // marked before.
    for (int k = 0; k < q.answerCount(); ++k)
        q.answers[k] = Bank::Question::answerLine(q.answerText(k), k == answer);
    return change(bank, row, q, text("officeEditRight", QStringLiteral("верный ответ")));
}

bool BankDocument::addAnswer(int bank, int row)
{
    if (!editable(bank, row) || question(bank, row).answerCount() >= maxAnswers)
        return false;
    Bank::Question q = question(bank, row);
    q.answers << Bank::Question::answerLine(QString(), false);
    // An answer added to a question without a terminator closes it as well, in the same undo step.
    if (!q.terminated())
        q.terminator = QStringLiteral("\\/");
    return change(bank, row, q, text("officeEditAddAnswer", QStringLiteral("новый ответ")));
}

bool BankDocument::removeAnswer(int bank, int row, int answer)
{
    // The last test keeps at least two answers in a question.
    if (!editable(bank, row) || answer < 0 || answer >= question(bank, row).answerCount() ||
        question(bank, row).answerCount() <= 2)
        return false;
    Bank::Question q = question(bank, row);
    q.answers.removeAt(answer);
    return change(bank, row, q, text("officeEditRemoveAnswer", QStringLiteral("удаление ответа")));
}

bool BankDocument::moveAnswer(int bank, int row, int from, int to)
{
    // For a row that cannot be edited n is 0, and then no from or to can pass the range test.
    const int n = editable(bank, row) ? question(bank, row).answerCount() : 0;
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    Bank::Question q = question(bank, row);
    // The mark is part of the answer's line, so the right answer stays right wherever it moves.
    q.answers.move(from, to);
    return change(bank, row, q, text("officeEditMoveAnswer", QStringLiteral("порядок ответов")));
}

int BankDocument::addQuestion(int bank, int row)
{
    // editable() would not do here: the row may equal the question count, and an empty bank has no
    // rows at all.
    if (bank < 0 || bank >= bankCount() || m_banks[bank]->readOnly())
        return -1;
    // A row beyond the ends is moved to the nearest place; the row returned is the one really
    // used.
    row = std::clamp(row, 0, questionCount(bank));
    Bank::Question q = Bank::Question::make(*m_banks[bank]->category, QString(), {QString(), QString()}, 0);
    q.after = {QString()};
    m_undo.push(new InsertQuestion(this, bank, row, q, false,
                                   text("officeEditAddQuestion", QStringLiteral("новый вопрос"))));
    return row;
}

int BankDocument::duplicateQuestion(int bank, int row)
{
    if (!editable(bank, row))
        return -1;
    Bank::Question q = question(bank, row);
    // Whatever lines followed the original are not copied; the copy is followed by one blank line.
    // It also has no as-opened text, so the original's statistics are not shown for it.
    q.after = {QString()};
    if (!q.terminated())
        q.terminator = QStringLiteral("\\/");
    m_undo.push(new InsertQuestion(this, bank, row + 1, q, false,
                                   text("officeEditDuplicate", QStringLiteral("копия вопроса"))));
    return row + 1;
}

bool BankDocument::removeQuestion(int bank, int row)
{
    if (!editable(bank, row))
        return false;
    // The command keeps the question, so undo puts it back complete at its old row.
    m_undo.push(new InsertQuestion(this, bank, row, question(bank, row), true,
                                   text("officeEditRemoveQuestion", QStringLiteral("удаление вопроса"))));
    return true;
}

bool BankDocument::moveQuestion(int bank, int from, int to)
{
    // The target must be an existing row; the same row is refused, so no empty step is recorded.
    if (!editable(bank, from) || to < 0 || to >= questionCount(bank) || from == to)
        return false;
    m_undo.push(new MoveQuestion(this, bank, from, to,
                                 text("officeEditMoveQuestion", QStringLiteral("порядок вопросов"))));
    return true;
}

int BankDocument::moveToSubject(int bank, int row, CategoryId subject)
{
    if (!editable(bank, row))
        return -1;
    // The question can move only to a bank of its own language; a single opened source has no
    // other bank and gives -1.
    const int target = bankIndex(m_banks[bank]->language, subject);
    if (target < 0 || target == bank || m_banks[target]->readOnly())
        return -1;
    Bank::Question q = question(bank, row);
    const Category* from = q.subject();
    // Only the tag inside the line is exchanged, so other text on the line survives.
    q.tagLine = from ? QString(q.tagLine).replace(from->tag, category(subject).tag) : category(subject).tag;
    // If the line still does not read as the new subject, it is cut down to the bare tag.
    if (q.subject() != &category(subject))
        q.tagLine = category(subject).tag;
    q.after = {QString()};
    if (!q.terminated())
        q.terminator = QStringLiteral("\\/");
    const int newRow = questionCount(target);
    auto* macro = new QUndoCommand(text("officeEditMoveSubject", QStringLiteral("перенос в другой предмет")));
    // Both parts are built before either runs, while the row still holds its question and
    // as-opened text. As children of one command they run in order and are undone in reverse, in a
    // single step. The as-opened text goes along, so the statistics follow the question.
    new InsertQuestion(this, bank, row, question(bank, row), true, macro->text(), macro);
    new InsertQuestion(this, target, newRow, q, false, macro->text(), macro, openedText(bank, row));
    m_undo.push(macro);
    return newRow;
}

bool BankDocument::addQuestions(const QList<std::pair<int, QList<Bank::Question>>>& byBank)
{
    // Each bank once, whatever the order it was named in: each command reads its bank's last
    // question before any of them runs.
    QMap<int, QList<Bank::Question>> merged;
    for (const auto& [bank, questions] : byBank) {
        // One bad or read-only bank refuses the whole call before anything is built or changed.
        if (bank < 0 || bank >= bankCount() || m_banks[bank]->readOnly())
            return false;
        if (!questions.isEmpty())
            merged[bank] += questions;
    }
    if (merged.isEmpty())
        return false;
    auto* step = new QUndoCommand(text("officeEditImport", QStringLiteral("вопросы из файла")));
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const int bank = it.key();
        QList<Bank::Question> added = it.value();
        // Separates the added questions by a blank line where nothing follows one; the last keeps
        // its end as given.
        for (qsizetype i = 0; i + 1 < added.size(); ++i) {
            if (added[i].after.isEmpty())
                added[i].after << QString();
        }
        // The parent owns the new command and runs it when the step is pushed.
        new AppendQuestions(this, bank, added, step);
    }
    m_undo.push(step);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Item statistics

QString BankDocument::identityOf(const Bank::Question& question)
{
    QStringList lines;
    question.appendLines(lines);
    try {
        // The identity is made from the question's lines cut as a block; a question that cannot be
        // cut has an empty identity.
        return questionIdentity(cutBlock(lines, 0));
    } catch (const Failure&) {
        return {};
    }
}

void BankDocument::setItemStatistics(const QHash<QString, QList<ItemAnalysis>>& items)
{
    m_items = items;
    // Kept apart from the items, so that statistics that were read but hold nothing differ from
    // none read.
    m_itemsKnown = true;
    emit itemStatisticsChanged();
}

QList<ItemAnalysis> BankDocument::itemsAt(int bank, int row, bool* edited) const
{
    const Opened& opened = m_banks[bank]->opened[row];
    // Looked up by the text as opened, not as it stands now, so an edited question keeps the
    // statistics gathered for its old wording.
    const QString id = opened ? identityOf(*opened) : QString();
    if (edited)
        *edited = !id.isEmpty() && identityOf(question(bank, row)) != id;
    QList<ItemAnalysis> out;
    for (const ItemAnalysis& a : m_items.value(id)) {
        // One identity may have statistics in more than one language; only those of this bank's
        // language are given.
        if (a.sums.language == m_banks[bank]->language)
            out << a;
    }
    return out;
}

bool BankDocument::itemFlagged(int bank, int row) const
{
    // Without statistics there is no need to work out an identity for every row asked about.
    if (m_items.isEmpty())
        return false;
    for (const ItemAnalysis& a : itemsAt(bank, row)) {
        if (a.flagged())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Saving

QByteArray BankDocument::savedBytes(int bank) const
{
    const OpenBank& open = *m_banks[bank];
    const QStringList lines = open.bank.lines();
    // A source file and a bank of the program have different encodings; save and the comparison
    // with the disk both depend on this choice.
    return open.isSource ? sourceBytes(lines) : encodeLines(lines);
}

bool BankDocument::changedOnDisk(int bank) const
{
    const OpenBank& open = *m_banks[bank];
    bool exists = false;
    const QByteArray now = readBytes(open.path, &exists);
    // Bytes are compared, not times, so a file rewritten with the same content does not count as
    // changed.
    return exists != open.existsOnDisk || now != open.diskBytes;
}

BankDocument::SaveResult BankDocument::save(int bank, bool overwriteChanges)
{
    OpenBank& open = *m_banks[bank];
    m_error.clear();
    if (open.readOnly())
        return SaveResult::ReadOnly;
    if (open.hasErrors())
        return SaveResult::HasErrors;
    // An unmodified bank whose file was missing is still written, which creates the file.
    if (!isModified(bank) && open.existsOnDisk)
        return SaveResult::Unchanged;
    bool exists = false;
    // Read once and used twice: for the comparison and as the content of the kept version, so
    // exactly what was compared is what gets kept.
    const QByteArray onDisk = readBytes(open.path, &exists);
    if (!overwriteChanges && (exists != open.existsOnDisk || onDisk != open.diskBytes))
        return SaveResult::ChangedOnDisk;

    const QString shown = QDir::toNativeSeparators(open.path);
    const auto failed = [&](const QString& technical) {
        m_error =
            fillIn(text("officeSaveFailed", QStringLiteral("Банк %1 не сохранён: %2. Файл на диске остался "
                                                           "прежним, правки остались в окне.")),
                   {shown, systemErrorText(m_texts, m_section, technical)});
        return SaveResult::Failed;
    };

    const QByteArray bytes = savedBytes(bank);
    const QFileInfo info(open.path);
    QString reason;
    // A bank opened from a folder that does not exist yet gets its folder here.
    if (!forceDirectories(info.absolutePath(), reason))
        return failed(reason);
    // The version it replaces is kept beside it first, under the time it was replaced.
    QString kept;
    if (exists) {
        QDateTime when = QDateTime::currentDateTime();
        kept = joinPath(info.absolutePath(), versionFileName(info.fileName(), when));
        // Names go by whole seconds, so a second save within the same second takes the next free
        // one; an older version is never overwritten.
        while (QFileInfo::exists(kept)) {
            when = when.addSecs(1);
            kept = joinPath(info.absolutePath(), versionFileName(info.fileName(), when));
        }
        // If the old version cannot be kept, the save stops before the bank's file is touched.
        if (const QString why = saveFileWhole(kept, onDisk); !why.isEmpty()) {
            QFile::remove(kept);
            return failed(why);
        }
    }
    if (const QString why = saveFileWhole(open.path, bytes); !why.isEmpty()) {
        // The bank was not replaced, so the copy made a moment ago is no earlier version and goes
        // away.
        if (!kept.isEmpty())
            QFile::remove(kept);
        return failed(why);
    }
    // From now on these bytes are what the disk is compared with; otherwise the next save would
    // take our own writing for someone else's.
    open.diskBytes = bytes;
    open.existsOnDisk = true;
    open.savedState = open.state;
    // Saving does not move the undo index, so the signal has to be sent here.
    emit modifiedChanged();
    return SaveResult::Ok;
}

bool BankDocument::reload(int bank)
{
    OpenBank& open = *m_banks[bank];
    const Bank before = open.bank;
    // Read into a separate OpenBank, so the shown bank stays as it is until the command replaces
    // it and undo can return to it.
    OpenBank fresh;
    fresh.path = open.path;
    fresh.isSource = open.isSource;
    readBank(fresh);
    // What is known of the disk is set directly and is not undone, because undo does not change
    // the file.
    open.diskBytes = fresh.diskBytes;
    open.existsOnDisk = fresh.existsOnDisk;
    open.readOnlyReason = fresh.readOnlyReason;
    auto* reset = new ResetBank(this, bank, before, fresh.bank,
                                text("officeEditReload", QStringLiteral("банк прочитан заново")));
    // Taken before the push, since the stack owns the command afterwards.
    const quint64 state = reset->stateAfter();
    m_undo.push(reset);
    // The reread content equals the disk, so its state is the saved one. Undoing the reload then
    // shows the bank as modified, which it is against the file.
    open.savedState = state;
    emit modifiedChanged();
    return open.readOnlyReason.isEmpty();
}

QList<BankVersion> BankDocument::versions(int bank) const
{
    const QFileInfo info(m_banks[bank]->path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    QList<BankVersion> out;
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*.bak")}, QDir::Files, QDir::Name)) {
        // The time stands between the prefix and the 4 characters of ".bak". For "konst.txt" the
        // prefix has 10 characters and a name 31, which leaves the 17 of the stamp.
        const QString stamp = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd_HHmmss"));
        // A file that fits the mask but has no readable time in its name is passed over.
        if (when.isValid())
            out << BankVersion{dir.filePath(name), when};
    }
    // Newest first.
    std::sort(out.begin(), out.end(),
              [](const BankVersion& a, const BankVersion& b) { return a.replaced > b.replaced; });
    return out;
}

bool BankDocument::restoreVersion(int bank, const QString& versionPath)
{
    if (bank < 0 || bank >= bankCount() || m_banks[bank]->readOnly())
        return false;
    QStringList lines;
    try {
        // The version is read as the bank itself is; a failure leaves the bank alone and puts the
        // reason in m_error.
        lines = m_banks[bank]->isSource ? readSourceLines(versionPath) : readBankLines(versionPath);
    } catch (const Failure& failure) {
        m_error = findingText(BankProblem::make(0, true, BankProblem::Kind::Unreadable, QStringLiteral("%1"),
                                                {failure.message()}));
        return false;
    }
    // Only the bank in memory changes, as an undoable step that counts as a modification; the file
    // keeps its content until save.
    m_undo.push(new ResetBank(this, bank, m_banks[bank]->bank, Bank::parse(lines),
                              text("officeEditRestore", QStringLiteral("прежняя версия банка"))));
    return true;
}

} // namespace kevo
