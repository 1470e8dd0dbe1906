/*
 * Imports question files into a bank document opened on a temporary folder and checks where each
 * question lands. The fixture writes the banks and opens them before each test, so the indexes and
 * counts used below come from a loaded document. readImport turns a file into a BankImport that
 * names a bank for each question and says whether it may be chosen; addImported then takes that
 * result with the chosen indexes and changes the document. The undo stack shows whether an import
 * added anything.
 */
#include "office/bankimport.h"

#include "localisation/languagefile.h"
#include "office/bankdocument.h"
#include "officefixture.h"

using namespace kevo;
using namespace kevo::testing;

namespace {

// The site file's map of the file's categories to subjects.
class CategoryMap : public TextSource
{
public:
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        // The key is the name as it stands after $CATEGORY: in the file, and the value is the key
        // of the subject it goes to.
        if (section == QLatin1String("import") && key == QStringLiteral("Право"))
            return QStringLiteral("pravoohr");
        // Конституция has no entry and gets the caller's default. The test expects its question in
        // konst, which is also the bank the import starts from.
        return defaultValue;
    }
};

class BankImportTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    LanguageFile texts{QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")};
    // doc is given a pointer to texts, so texts must stay declared above it: members are destroyed
    // in reverse order.
    BankDocument doc{&texts, QStringLiteral("ru")};
    CategoryMap map;

    void SetUp() override
    {
        writeFixtureBanks(dir.path());
        // A fatal failure here keeps the test body from running on a document with no banks.
        ASSERT_TRUE(doc.openFolder(dir.path()));
    }
    QString file(const QString& name, const QByteArray& bytes) const
    {
        // EXPECT is used because gtest's ASSERT macros need a function that returns void; the path
        // comes back even when the write failed.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
};

// Each question goes to its category's subject where the office mapped it, and is a duplicate by
// the questions of the bank it goes to, not by those of the bank the import was started from.
TEST_F(BankImportTest, MappedQuestionsGoToTheirSubjectAndAreJudgedAgainstItsBank)
{
    const int konst = doc.bankIndex(QStringLiteral("ru"), CategoryId::konst);
    const int pravoohr = doc.bankIndex(QStringLiteral("ru"), CategoryId::pravoohr);
    // A category line holds until the next one, so b, c and d all fall under Право. b repeats
    // question 2 of the pravoohr fixture bank, c repeats question 1 of konst, and d has two right
    // answers.
    const QString path =
        file(QStringLiteral("mixed.gift"), QStringLiteral("$CATEGORY: Конституция\n"
                                                          "::a:: Новый вопрос о Конституции? {=да ~нет}\n"
                                                          "\n"
                                                          "$CATEGORY: Право\n"
                                                          "::b:: pravoohr вопрос 2 {=верно ~неверно}\n"
                                                          "\n"
                                                          "::c:: konst вопрос 1 {=верно ~неверно}\n"
                                                          "\n"
                                                          "::d:: Два верных? {=да =тоже ~нет}\n")
                                               .toUtf8());
    const BankImport import = readImport(doc, path, konst, &map);
    ASSERT_FALSE(import.failed()) << import.failure.toStdString();
    ASSERT_EQ(import.found(), 4);
    EXPECT_EQ(import.banks, (QList<int>{konst, pravoohr, pravoohr, pravoohr}));
    EXPECT_FALSE(import.preview.result.questions[0].duplicate());
    EXPECT_TRUE(import.preview.result.questions[1].hasNote(ImportNote::DuplicateInBank));
    EXPECT_FALSE(import.preview.result.questions[2].duplicate()); // konst's text, not in pravoohr
    const QList<bool> byDefault = {import.chosenByDefault(0), import.chosenByDefault(1),
                                   import.chosenByDefault(2), import.chosenByDefault(3)};
    // a and c are new to their banks, b is a duplicate and d is refused.
    EXPECT_EQ(byDefault, (QList<bool>{true, false, true, false}));
    EXPECT_FALSE(import.choosable(3));

    const int konstCount = doc.questionCount(konst);
    const int pravoohrCount = doc.questionCount(pravoohr);
    // b is not chosen by default but goes in when its index is passed, so konst gains a while
    // pravoohr gains b and c.
    ASSERT_TRUE(addImported(doc, import, {0, 1, 2, 3})); // the refused one is passed over
    // Both banks change under a single undo step, so the one undo below must restore both counts.
    EXPECT_EQ(doc.undoStack()->count(), 1);
    ASSERT_EQ(doc.questionCount(konst), konstCount + 1);
    ASSERT_EQ(doc.questionCount(pravoohr), pravoohrCount + 2);
    EXPECT_EQ(doc.question(konst, konstCount).question, "Новый вопрос о Конституции?");
    // pravoohrCount is b's index and the next one is c's; c carries the tag of the bank it went
    // to.
    EXPECT_EQ(doc.question(pravoohr, pravoohrCount + 1).tagLine, "[pravoohr]");
    EXPECT_EQ(doc.question(pravoohr, pravoohrCount + 1).answers, (QStringList{"+верно", "-неверно"}));
    doc.undoStack()->undo();
    EXPECT_EQ(doc.questionCount(konst), konstCount);
    EXPECT_EQ(doc.questionCount(pravoohr), pravoohrCount);
    EXPECT_FALSE(doc.isModified());
}

// A file that cannot be read says why in the office's language and brings nothing.
TEST_F(BankImportTest, AFileThatCannotBeReadSaysWhy)
{
    const int konst = doc.bankIndex(QStringLiteral("ru"), CategoryId::konst);
    const struct
    {
        QString path;
        const char* says;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.docx")), "файл не читается"},
        {file(QStringLiteral("broken.docx"), "not a zip at all"), "не является документом Office"},
        {file(QStringLiteral("empty.gift"), "// nothing here\n"), "не найдено ни одного вопроса"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // No category map is needed, since these files fail before any question is placed.
        const BankImport import = readImport(doc, c.path, konst, nullptr);
        EXPECT_TRUE(import.failed());
        EXPECT_TRUE(import.failure.contains(QString::fromUtf8(c.says))) << import.failure.toStdString();
        // Even with an index chosen, a failed import must be refused and, as the last check shows,
        // leave no undo step.
        EXPECT_FALSE(addImported(doc, import, {0}));
    }
    doc.setLanguage(QStringLiteral("kz"));
    const BankImport kazakh = readImport(doc, dir.filePath(QStringLiteral("absent.docx")), konst, nullptr);
    EXPECT_TRUE(kazakh.failure.contains(QStringLiteral("оқылмайды"))) << kazakh.failure.toStdString();
    EXPECT_EQ(doc.undoStack()->count(), 0);
}

} // namespace
