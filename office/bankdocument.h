#pragma once

#include "banks/bankanalysis.h"
#include "banks/drawfigures.h"
#include "core/bank.h"
#include "core/category.h"
#include "core/textsource.h"
#include "register/itemanalysis.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <memory>
#include <optional>
#include <utility>

namespace kevo {

// One finding of the bank rules at a question of the bank being edited (question -1: the whole bank).
struct QuestionFinding
{
    int question = -1;
    BankProblem problem;
};

// A question's text as it was read from disk.
using Opened = std::shared_ptr<const Bank::Question>;

// One bank of the document: where it lies, how it was found, its questions, what the rules make of
// them and what its subject's draw can count on.
struct OpenBank
{
    QString language;                   // "kz" or "ru"
    const Category* category = nullptr; // its subject
    QString path;                       // the encoded bank, or the plain-text source
    bool isSource = false;              // a plain-text source (docs/banks.md) is edited and saved as one
    bool existsOnDisk = false;          // false: a new bank, made on the first save
    QString readOnlyReason;             // why it cannot be edited (it did not decode), in the office's words
    Bank bank;

    // The rules' findings after the last edit, in line order, each at its question; the draw figures.
    BankAnalysis analysis;
    QList<QuestionFinding> findings;
    DrawFigures figures;

    bool readOnly() const { return !readOnlyReason.isEmpty(); }
    // Errors of the bank itself or of its draw: it cannot make a test, and is not saved.
    bool hasErrors() const;

private:
    friend class BankDocument;
    QByteArray
        diskBytes; // the file as it was read or last written: a change by someone else shows against it
    bool diskKnown = false;
    quint64 state = 0; // the edit it stands at; savedState when it is as on disk
    quint64 savedState = 0;
    QSet<QString> questionSet;             // analysis.questions, for the draws of later subjects
    QList<QList<BankProblem>> rowFindings; // findings by question row; the last entry: the bank's own
    // For each question, its text as it was read (null for a question made here): the item
    // statistics of an edited question are those of its opened text.
    QList<Opened> opened;
};

// An earlier version of a bank, kept beside it when it was replaced.
struct BankVersion
{
    QString path;
    QDateTime replaced; // when the version after it took its place
};

// The question banks being edited, without widgets: the twelve banks of an installation (the six
// subjects in both languages) or a single bank source, their live check and their undo stack. Views
// show it and hand edits to it; every edit is a command on undoStack() and every change is told by
// the signals below. The banks are judged by the rules of banks/ after each edit: the findings of
// the changed bank and the draw figures of its language.
class BankDocument : public QObject
{
    Q_OBJECT

public:
    // texts: the language file for the findings' and messages' words (may be null: the built-in
    // Russian ones), section: "kz" or "ru".
    explicit BankDocument(const TextSource* texts = nullptr, QString section = QStringLiteral("ru"),
                          QObject* parent = nullptr);
    ~BankDocument() override;

    // Opens the twelve banks of a folder: an installation's program folder (its subdivision/), or a
    // folder holding kz/ and ru/ itself. A bank that cannot be read or decoded opens read-only with
    // its reason; a missing one opens empty and is made on save. Drops the banks open before and
    // the undo history. False, with errorText(), when the folder has no language folder at all.
    bool openFolder(const QString& folder);
    // Opens one plain-text bank source; its subject from its name (konst.txt), else from its first
    // question's tag, its language from its folder's name (kz, ru), else from its letters.
    bool openSource(const QString& path);
    const QString& errorText() const { return m_error; }

    // The banks in order: kz then ru, each in test order (index = language * 6 + subject); or the
    // one source.
    int bankCount() const { return int(m_banks.size()); }
    const OpenBank& bank(int index) const { return *m_banks[index]; }
    // The bank of a language and subject, or -1.
    int bankIndex(const QString& language, CategoryId subject) const;
    const Bank::Question& question(int bank, int row) const { return m_banks[bank]->bank.questions[row]; }
    int questionCount(int bank) const { return int(m_banks[bank]->bank.questions.size()); }
    // The findings at one question, in line order.
    QList<BankProblem> findingsAt(int bank, int row) const;
    // A finding in the office's language.
    QString findingText(const BankProblem& problem) const;

    // The office's language for findings and messages ("kz", "ru").
    void setLanguage(const QString& section);
    const QString& language() const { return m_section; }
    const TextSource* texts() const { return m_texts; }
    QString text(const char* key, const QString& builtIn) const;

    QUndoStack* undoStack() { return &m_undo; }
    bool isModified(int bank) const;
    bool isModified() const;

    // Edits, each one command. Texts are one line: line breaks become spaces (lineBreaksJoined
    // set, when given). A row or an answer out of range, or a read-only bank, does nothing; false then.
    bool setQuestionText(int bank, int row, const QString& text, bool* lineBreaksJoined = nullptr);
    bool setAnswerText(int bank, int row, int answer, const QString& text, bool* lineBreaksJoined = nullptr);
    // The one right answer: "+" before it, "-" before the others.
    bool setRightAnswer(int bank, int row, int answer);
    bool addAnswer(int bank, int row);                // a wrong answer at the end, up to five
    bool removeAnswer(int bank, int row, int answer); // down to two
    bool moveAnswer(int bank, int row, int from, int to);
    // A new question of the bank's subject at row (question and answers to be written); its row.
    int addQuestion(int bank, int row);
    int duplicateQuestion(int bank, int row);
    bool removeQuestion(int bank, int row);
    bool moveQuestion(int bank, int from, int to);
    // Moves a question to the end of the bank of another subject of the same language; its new row
    // there, or -1.
    int moveToSubject(int bank, int row, CategoryId subject);
    // Questions brought in from a file, each list at the end of its bank after a blank line, as
    // one step that undo takes back whole. A bank out of range or read-only does nothing; false then.
    bool addQuestions(const QList<std::pair<int, QList<Bank::Question>>>& byBank);
    bool addQuestions(int bank, const QList<Bank::Question>& questions)
    {
        return addQuestions({{bank, questions}});
    }

    // Saving. Ok: written. HasErrors, ReadOnly: refused, nothing written. ChangedOnDisk: the file is
    // not as it was read (someone else saved it); nothing written unless overwrite is asked for.
    // Failed: the system refused (errorText() says why in the office's words); the file on disk is
    // as it was, the edits stay.
    enum class SaveResult { Ok, Unchanged, HasErrors, ReadOnly, ChangedOnDisk, Failed };
    SaveResult save(int bank, bool overwriteChanges = false);
    // True when the file on disk is no longer the one read or written last.
    bool changedOnDisk(int bank) const;
    // Reads the bank again from disk, dropping its edits (and the undo history).
    bool reload(int bank);
    // The bank's bytes as saved: the encoded form (kevo-bank encode) or the source text.
    QByteArray savedBytes(int bank) const;

    // The earlier versions kept beside a bank, newest first; restoring one makes its questions the
    // bank's (an edit that can be undone, saved like any other).
    QList<BankVersion> versions(int bank) const;
    bool restoreVersion(int bank, const QString& versionPath);

    // Item statistics from the register, by question identity (every language's figures of it).
    void setItemStatistics(const QHash<QString, QList<ItemAnalysis>>& items);
    bool hasItemStatistics() const { return m_itemsKnown; }
    // The register's figures of the question's text as it was opened (none for a new question or
    // one the register has not seen); edited: its text is no longer that one.
    QList<ItemAnalysis> itemsAt(int bank, int row, bool* edited = nullptr) const;
    // The register flags the question (as it was opened).
    bool itemFlagged(int bank, int row) const;
    // The identity the register knows the question by now (empty when it does not fit a block).
    static QString identityOf(const Bank::Question& question);

signals:
    // The item statistics arrived.
    void itemStatisticsChanged();
    // The banks were opened anew: every view resets.
    void opened();
    void questionChanged(int bank, int row);
    void questionsInserted(int bank, int row);
    void questionsRemoved(int bank, int row);
    void questionsReset(int bank);
    // The bank's findings and its language's figures are new.
    void checked(int bank);
    void modifiedChanged();
    void languageChanged();

public:
    // Used by the commands: replaces the bank's questions and sets its edit state; tells the views.
    void applyChange(int bank, int row, const Bank::Question& question, quint64 state);
    void applyInsert(int bank, int row, const Bank::Question& question, quint64 state,
                     const Opened& opened = {});
    void applyRemove(int bank, int row, quint64 state);
    void applyReset(int bank, const Bank& content, quint64 state);
    // Puts questions at the end of a bank (the last question before them replaced by lastBefore,
    // when given) or takes the last count of them out again.
    void applyAppend(int bank, const std::optional<Bank::Question>& lastBefore,
                     const QList<Bank::Question>& questions, quint64 state);
    void applyTruncate(int bank, int count, const std::optional<Bank::Question>& lastBefore, quint64 state);
    quint64 bankState(int bank) const { return m_banks[bank]->state; }
    const Opened& openedText(int bank, int row) const { return m_banks[bank]->opened[row]; }
    quint64 nextState() { return ++m_lastState; }

private:
    bool editable(int bank, int row) const;
    void recheck(int bank);
    void refigure(const QString& language);
    void readBank(OpenBank& open);
    void drop();
    bool change(int bank, int row, const Bank::Question& after, const QString& what, int mergeId = -1);

    const TextSource* m_texts;
    QString m_section;
    QList<std::shared_ptr<OpenBank>> m_banks;
    QUndoStack m_undo;
    QString m_error;
    quint64 m_lastState = 0;
    QHash<QString, QList<ItemAnalysis>> m_items;
    bool m_itemsKnown = false;
};

// A text as one line: each line break (CR LF, CR, LF, a line or paragraph separator) becomes a space.
QString singleLine(const QString& text, bool* joined = nullptr);

// The name a bank's earlier version is kept under beside it: "<file>.<yyyy-MM-dd_HHmmss>.bak".
QString versionFileName(const QString& bankFile, const QDateTime& when);

} // namespace kevo
