/*
 * Prints a fixture bank to PDF and reads the text back with pdftotext, so the checks are made on
 * the finished paper. The bank is the Russian one in both rounds; what changes is the office's
 * language, and with it the labels and findings expected on the page.
 */
#include "office/bankprint.h"

#include "localisation/languagefile.h"
#include "office/bankdocument.h"
#include "officefixture.h"

using namespace kevo;
using namespace kevo::testing;

namespace {

// The final dash sends the text to standard output. If the tool fails to start the result is
// empty, which shows up as missing text in the caller.
QString pdfText(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The paper of a bank's review holds what the reviewer signs for: the unit, subject, language,
// date and version, every question with its answers and the right one marked, the findings, the
// line to sign; in the office's language.
TEST(BankPrint, APrintedBankHoldsEverythingTheReviewerSignsFor)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    writeFixtureBanks(dir.path());
    const LanguageFile texts(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    for (const char* language : {"ru", "kz"}) {
        SCOPED_TRACE(language);
        // A new document for each language starts from the files on disk, without the edit made in
        // the round before.
        BankDocument doc(&texts, QLatin1String(language));
        ASSERT_TRUE(doc.openFolder(dir.path()));
        const int bank = doc.bankIndex("ru", CategoryId::ovd);
        // Question 3 now has two answers reading "неверно 3", which gives findingsAt something to
        // return.
        doc.setAnswerText(bank, 3, 2, QStringLiteral("неверно 3"));
        const QString pdf = dir.filePath(QStringLiteral("ovd-%1.pdf").arg(QLatin1String(language)));
        // An empty string means the print succeeded; otherwise the returned text appears in the
        // failure.
        ASSERT_EQ(printBankForReview(doc, bank, QStringLiteral("ДП г. Астаны"),
                                     QDateTime({2027, 1, 5}, {10, 30}), pdf),
                  QString());
        // The layout's runs of spaces and line breaks become single spaces, so a phrase is found
        // even where the page wraps it.
        const QString text = pdfText(pdf).simplified();
        for (const QString& expected :
             {QStringLiteral("ДП г. Астаны"), texts.ReadString(language, "str[ovd]", "?"),
              QStringLiteral("05.01.2027 10:30"), QStringLiteral("ovd.tst"), QStringLiteral("ovd вопрос 0"),
              QStringLiteral("ovd вопрос 10"),
              QStringLiteral("верно 10 ✔ ") + texts.ReadString(language, "officePrintRight", "?"),
              doc.findingText(doc.findingsAt(bank, 3).first()),
              texts.ReadString(language, "officePrintSign", "?").simplified().left(20)}) {
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                                 << text.left(600).toStdString();
        }
        // Ten questions, each once.
        EXPECT_EQ(text.count(QStringLiteral("ovd вопрос ")), doc.questionCount(bank));
    }
}

} // namespace
