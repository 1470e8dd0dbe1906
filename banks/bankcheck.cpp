/*
 * Judges banks named as folders or as single files and writes the report to a text stream.
 * addFolder and addFile collect paths, grouped by folder, without reading a bank; run then reads
 * and analyses them, prints each bank's figures and problems, and closes with a verdict. Within a
 * folder the banks follow the order of categories(), because each is weighed against the questions
 * the ones before it can draw. The report's lines are worded by a BankCheckWords, whose methods a
 * subclass can replace.
 */
#include "banks/bankcheck.h"

#include "banks/bankanalysis.h"
#include "banks/banktext.h"
#include "banks/drawfigures.h"
#include "core/failure.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kevo {

namespace {

// The subject of a bank file name ("konst.tst"), or nullptr.
const Category* categoryOfFileName(const QString& fileName)
{
    // The result points into the list of categories(), which has to outlast this call; run() later
    // compares these pointers by address.
    for (const Category& c : categories()) {
        if (c.bankFile == fileName)
            return &c;
    }
    return nullptr;
}

QString bankNames()
{
    QStringList names;
    for (const Category& c : categories())
        names.append(c.bankFile);
    return names.join(QStringLiteral(", "));
}

} // namespace

// The reference points into m_groups. A later call may append to the list and move its items, so
// the reference must not be kept across calls.
BankCheck::Group& BankCheck::groupFor(const QString& folderKey)
{
    for (Group& g : m_groups) {
        if (g.folderKey == folderKey)
            return g;
    }
    m_groups.append(Group{folderKey, {}, {}, false, {}});
    return m_groups.last();
}

void BankCheck::addFolder(const QString& folder)
{
    const QDir dir(folder);
    // With the cleaned absolute path as the key, kz and ./kz fall into one group and their banks
    // are weighed against each other.
    Group& group = groupFor(QDir::cleanPath(dir.absolutePath()));
    group.shownFolder = QDir::toNativeSeparators(folder);
    if (!dir.exists()) {
        group.folderMissing = true;
        return;
    }
    for (const Category& c : categories()) {
        const QString path = dir.filePath(c.bankFile);
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // A file already added keeps its first entry. A second one would be judged again, with all
        // its questions shared with itself as an earlier bank.
        if (m_seenFiles.contains(absolute))
            continue;
        m_seenFiles.append(absolute);
        group.banks.append(Bank{QDir::toNativeSeparators(path), &c, true});
    }
    const QStringList tst = dir.entryList({QStringLiteral("*.tst")}, QDir::Files, QDir::Name);
    for (const QString& name : tst) {
        if (!categoryOfFileName(name))
            group.strayFiles.append(QDir::toNativeSeparators(dir.filePath(name)));
    }
}

void BankCheck::addFile(const QString& path)
{
    const QFileInfo info(path);
    const Category* category = categoryOfFileName(info.fileName());
    if (!category) {
        m_badNames.append(QDir::toNativeSeparators(path));
        return;
    }
    if (m_seenFiles.contains(info.absoluteFilePath()))
        return;
    m_seenFiles.append(info.absoluteFilePath());
    // A bank named by itself is not marked as expected, so run() makes no existence test for it
    // and leaves a missing file to readBankLines().
    groupFor(QDir::cleanPath(info.absolutePath()))
        .banks.append(Bank{QDir::toNativeSeparators(path), category, false});
}

QString BankCheckWords::summary(const BankSummary& bank) const
{
    QString line = QStringLiteral("%1: %2 blocks, %3 different questions, quota %4")
                       .arg(bank.path)
                       .arg(bank.blocks)
                       .arg(bank.different)
                       .arg(bank.quota);
    // With 40 different questions, 15 of them shared and 12 taken at most, the line promises at
    // least 40 - 12 = 28 left: a shared question is lost only when an earlier subject draws it.
    if (bank.shared > 0)
        line +=
            QStringLiteral("; %1 of them also in earlier banks (%2), whose draws take at most %3: at least "
                           "%4 left")
                .arg(bank.shared)
                .arg(bank.sharing.join(QStringLiteral(", ")))
                .arg(bank.taken)
                .arg(std::max<qsizetype>(bank.different - bank.taken, 0));
    return line;
}

QString BankCheckWords::problem(const QString& path, const BankProblem& problem) const
{
    QString line = path;
    if (problem.line > 0)
        line += QLatin1Char(':') + QString::number(problem.line);
    return line + (problem.error ? QStringLiteral(": error: ") : QStringLiteral(": warning: ")) +
           problem.text;
}

QString BankCheckWords::verdict(int failing, int banks) const
{
    if (failing == 0)
        return banks == 1 ? QStringLiteral("The bank can make a test.")
                          : QStringLiteral("All %1 banks can make a test.").arg(banks);
    return banks == 1 ? QStringLiteral("The bank cannot make a test.")
                      : QStringLiteral("%1 of %2 banks cannot make a test.").arg(failing).arg(banks);
}

bool BankCheck::run(QTextStream& out, QList<BankFinding>* findings, const BankCheckWords& words) const
{
    int banks = 0;
    int failing = 0;

    // The problems all pass through here, so the stream and findings carry the same ones in the
    // same order.
    const auto reportProblem = [&](const QString& path, const BankProblem& problem) {
        out << words.problem(path, problem) << '\n';
        if (findings)
            findings->append(BankFinding{path, problem});
    };
    using Kind = BankProblem::Kind;
    const auto report = [&](const QString& path, bool error, Kind kind, const QString& english,
                            const QStringList& args = {}) {
        reportProblem(path, BankProblem::make(0, error, kind, english, args));
    };

    for (const QString& path : m_badNames) {
        ++banks;
        ++failing;
        report(path, true, Kind::NotABankName, QStringLiteral("not the name of a bank: a bank is named %1"),
               {bankNames()});
    }

    for (const Group& group : m_groups) {
        if (group.folderMissing) {
            // A missing folder gives one problem but counts as a full set of failing banks, so the
            // verdict's totals still cover them.
            banks += int(categories().size());
            failing += int(categories().size());
            report(group.shownFolder, true, Kind::NoFolder,
                   QStringLiteral("no such folder; a language folder holds the banks %1"), {bankNames()});
            continue;
        }
        QList<EarlierDraw> earlier; // the subjects of this folder drawn before, with their questions
        // Looping over the categories on the outside puts the banks in test order, whatever order
        // they were named in; earlier must hold just the subjects drawn before c.
        for (const Category& c : categories()) {
            for (const Bank& bank : group.banks) {
                if (bank.category != &c)
                    continue;
                ++banks;
                QStringList lines;
                // A missing or unreadable bank leaves the loop before it is added to earlier, so
                // later banks are judged as if its subject took none of their questions.
                if (bank.expected && !QFileInfo::exists(bank.shownPath)) {
                    report(bank.shownPath, true, Kind::MissingBank,
                           QStringLiteral("missing bank: a test of this language needs it"));
                    ++failing;
                    continue;
                }
                try {
                    lines = readBankLines(bank.shownPath);
                } catch (const Failure& failure) {
                    report(bank.shownPath, true, Kind::Unreadable, QStringLiteral("%1"), {failure.message()});
                    ++failing;
                    continue;
                }
                const BankAnalysis analysis = analyseBank(lines, c);
                const qsizetype different = analysis.questions.size();

                // The questions this bank shares with the banks drawn before it, and how many of
                // them those draws can take in one test at most.
                const DrawFigures figures = drawFigures(c, analysis.questions, earlier);
                const qsizetype shared = figures.shared;
                const QStringList& sharing = figures.sharing;
                const qsizetype taken = figures.taken;

                out << words.summary(BankSummary{bank.shownPath, analysis.blocks, different, c.count, shared,
                                                 sharing, taken})
                    << '\n';
                for (const BankProblem& p : analysis.problems)
                    reportProblem(bank.shownPath, p);
                bool ok = !analysis.hasErrors();

                // A shortfall fails the bank even when its lines have no errors. Through ok a bank
                // counts as failing once, however many errors it has.
                if (const auto shortfall = figures.shortfall(c)) {
                    reportProblem(bank.shownPath, *shortfall);
                    ok = false;
                }
                // Added only after the bank's own figures are worked out, or it would share each
                // question with itself. A bank with errors is added too, with the questions that
                // could be cut from it.
                earlier.append(
                    EarlierDraw{&c, QSet<QString>(analysis.questions.cbegin(), analysis.questions.cend())});
                if (!ok)
                    ++failing;
            }
        }
        // Stray files are warnings and change neither count, so they cannot alter the verdict.
        for (const QString& stray : group.strayFiles)
            report(stray, false, Kind::StrayFile,
                   QStringLiteral("not a bank of the test: the program never reads it"));
    }

    out << words.verdict(failing, banks) << '\n';
    out.flush();
    return failing == 0;
}

} // namespace kevo
