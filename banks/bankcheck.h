#pragma once

#include "banks/bankanalysis.h"
#include "core/category.h"

#include <QList>
#include <QString>
#include <QTextStream>

namespace kevo {

// One problem that `kevo-bank check` reports: the file as the user named it, and the problem (line
// 0 when it concerns the whole file).
struct BankFinding
{
    QString path;
    BankProblem problem;
};

// The figures of one bank that the check reports before its problems.
struct BankSummary
{
    QString path; // as the user named it
    int blocks = 0;
    qsizetype different = 0; // different questions
    int quota = 0;           // questions a test takes
    qsizetype shared = 0;    // of them also in the banks of earlier subjects
    QStringList sharing;     // those subjects' keys
    qsizetype taken = 0;     // the most of the shared the earlier subjects' draws take
};

// How the check's lines read. The base words them in English, as kevo-bank reports them by
// default; the workstation check's words (check/bankwording.h) are the language file's.
class BankCheckWords
{
public:
    virtual ~BankCheckWords() = default;
    // A bank's figures.
    virtual QString summary(const BankSummary& bank) const;
    // One problem's line: the file, its line when there is one, error or warning, the text.
    virtual QString problem(const QString& path, const BankProblem& problem) const;
    // The last line: whether every bank can make a test.
    virtual QString verdict(int failing, int banks) const;
};

// `kevo-bank check`: judges whether banks can make a test. A language folder stands for its six
// banks (a missing one is an error); bank files given one by one are judged as the banks of their
// folder. Within a folder the banks are taken in test order (konst, pravoohr, ovd, korrup, kodeks,
// logic). A test never places the same question twice, so a question a later bank shares with an
// earlier one is lost to it when the earlier subject draws it: a bank is judged by the worst case,
// the most of its questions the earlier subjects' draws can take.
class BankCheck
{
public:
    // A language folder: all six banks are expected in it.
    void addFolder(const QString& folder);
    // One bank file; its subject comes from its name (konst.tst ...).
    void addFile(const QString& path);

    // Reports every bank (blocks, different questions, quota) and every problem with its file and
    // line to `out`, and hands the problems back in `findings` when one is given; true when every
    // bank can make a test. Warnings do not change the result.
    bool run(QTextStream& out, QList<BankFinding>* findings = nullptr,
             const BankCheckWords& words = BankCheckWords()) const;

private:
    struct Bank
    {
        QString shownPath; // as the user named it
        const Category* category = nullptr;
        bool expected = false; // part of a language folder: missing is an error
    };
    struct Group
    {
        QString folderKey; // the absolute folder
        QList<Bank> banks;
        QString shownFolder; // as the user named it
        bool folderMissing = false;
        QStringList strayFiles; // other .tst files in a language folder
    };

    Group& groupFor(const QString& folderKey);

    QList<Group> m_groups;
    QStringList m_badNames;  // files named on the command line whose name is no bank's
    QStringList m_seenFiles; // absolute paths already added
};

} // namespace kevo
