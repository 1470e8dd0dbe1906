// Questions brought in from the files offices keep them in, and banks written out to them: each
// fixture file (several made by real office suites: LibreOffice, pandoc) against the questions it
// must give; every sample bank through every format and back; the encodings told by their bytes;
// the rules that make a file's question a bank's question; hostile archives.

#include "banks/banktext.h"
#include "core/category.h"
#include "exchange/exchangeformat.h"
#include "exchange/formats.h"
#include "exchange/importpreview.h"
#include "exchange/importrules.h"
#include "exchange/zippackage.h"
#include "support/peakmemory.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>

#include <gtest/gtest.h>

namespace kevo {
namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KEVO_TEST_DATA_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

using N = ImportNote;

struct Expected
{
    QString place;           // where the question is found
    QString start;           // the start of its text
    QString right;           // the right answer's text, for a question taken
    QList<ImportNote> notes; // its findings
};

struct Fixture
{
    QString file;
    QString format; // the format the file is told to be
    QString language;
    QList<Expected> questions;
};

void PrintTo(const Fixture& f, std::ostream* os)
{
    *os << f.file.toStdString();
}

class ImportFixtures : public ::testing::TestWithParam<Fixture>
{
};

TEST_P(ImportFixtures, GiveTheirQuestionsWithEveryProblemAtItsPlace)
{
    const Fixture& f = GetParam();
    const QByteArray bytes = fixture(f.file);
    ImportRequest request;
    request.fileName = f.file;
    request.subject = &category(CategoryId::konst);
    request.target.language = f.language;
    const ImportPreview preview = previewImport(bytes, request);
    ASSERT_TRUE(preview.format);
    EXPECT_EQ(preview.format->key(), f.format);
    ASSERT_FALSE(preview.result.failed()) << preview.result.failure.toStdString();
    ASSERT_EQ(preview.result.questions.size(), f.questions.size());
    for (qsizetype i = 0; i < f.questions.size(); ++i) {
        const ExchangeQuestion& q = preview.result.questions[i];
        const Expected& e = f.questions[i];
        SCOPED_TRACE(q.text.toStdString());
        EXPECT_EQ(q.place.at, e.place);
        EXPECT_TRUE(q.text.startsWith(e.start)) << q.text.toStdString();
        QList<ImportNote> notes;
        for (const ImportFinding& finding : q.findings)
            notes << finding.note;
        std::sort(notes.begin(), notes.end());
        QList<ImportNote> expectedNotes = e.notes;
        std::sort(expectedNotes.begin(), expectedNotes.end());
        EXPECT_EQ(notes, expectedNotes);
        if (!e.right.isEmpty()) {
            ASSERT_TRUE(q.taken());
            ASSERT_GE(q.rightAnswer(), 0);
            EXPECT_EQ(q.answers[q.rightAnswer()], e.right);
        } else {
            EXPECT_FALSE(q.taken());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImportFixtures,
    ::testing::Values(
        // Cyrillic answer letters, their Latin look-alikes, the key in Russian and Kazakh, a
        // question that begins like an answer ("А. С. Пушкин").
        Fixture{"aiken-cyrillic.txt", "aiken", "ru",
                {{"1", "Когда была принята", "30 августа 1995 года", {}},
                 {"8", "Какой город", "Астана", {}},
                 {"14", "Қазақстан", "жеті жылға", {N::OtherLanguage}},
                 {"20", "Сколько будет", {}, {N::TooManyAnswers}},
                 {"29", "Вопрос без строки", {}, {N::NoRightAnswer}},
                 {"33", "А. С. Пушкин", "1799", {}}}},
        // Escapes, characters the author did not escape, a forgotten "=", and the other types
        // named, never made into something else.
        Fixture{"gift-pitfalls.gift", "gift", "ru",
                {{"4", "Когда была принята Конституция?", "30 августа 1995 года", {}},
                 {"10", "Равенство 2 = 2 и множество {1, 2} пишутся так; а стоимость 100: тенге", "верно", {}},
                 {"12", "Статья 1: Республика Казахстан —", "демократическое, светское, правовое и социальное государство", {}},
                 {"14", "Вопрос, где автор", {}, {N::NoRightAnswer}},
                 {"16", "Земля круглая.", {}, {N::OtherType}},
                 {"18", "Как называется", {}, {N::OtherType}},
                 {"20", "Два правильных", {}, {N::OtherType}},
                 {"22", "Закон принят в", {}, {N::OtherType}},
                 {"24", "Что означает ИИН?", "индивидуальный идентификационный номер", {N::MarkupRemoved}}}},
        Fixture{"moodle.xml", "moodle", "ru",
                {{"6", "Когда была принята действующая Конституция?", "30 августа 1995 года", {}},
                 {"14", "Что изображено на гербе?", "шаңырақ", {N::PictureLeftOut, N::OtherLanguage}},
                 {"21", "Казахстан — унитарное", {}, {N::OtherType}},
                 {"27", "Какие органы", {}, {N::OtherType}}}},
        // A QTI item: the prompt in the item body, choices named by identifiers, markup inside one.
        Fixture{"qti-item.xml", "qti", "ru",
                {{"qti-item.xml", "Когда была принята", "30 августа 1995 года", {N::MarkupRemoved}}}},
        // A Russian spreadsheet's CSV: Windows-1251, semicolons, a quoted cell with a quote and a
        // semicolon, the right answer as a number and as a letter.
        Fixture{"cp1251.csv", "csv", "ru",
                {{"2", "Когда была принята", "30 августа 1995 года", {}},
                 {"3", "Какой орган", "Парламент", {}},
                 {"4", "Цитата \"в кавычках\"; с точкой с запятой", "нет", {}},
                 {"5", "Вопрос с шестью", {}, {N::TooManyAnswers}},
                 {"6", "Вопрос с двумя", {}, {N::SeveralRightAnswers}}}},
        // Spreadsheet exports in UTF-16, with and without a byte-order mark, Kazakh headers.
        Fixture{"utf16.txt", "tsv", "kz",
                {{"2", "Қазақстан Республикасының астанасы", "Астана", {}},
                 {"3", "Мемлекеттік тіл", "қазақ тілі", {}}}},
        Fixture{"utf16.tsv", "tsv", "kz",
                {{"2", "Қазақстан Республикасының астанасы", "Астана", {}},
                 {"3", "Мемлекеттік тіл", "қазақ тілі", {}}}},
        Fixture{"libreoffice-utf16.csv", "csv", "kz",
                {{"2", "Қазақстан Республикасының астанасы", "Астана", {}},
                 {"3", "Мемлекеттік тіл", "қазақ тілі", {}},
                 {"4", "Ата Заң", "1995", {}},
                 {"5", "Сыбайлас", {}, {N::NoRightAnswer}}}},
        Fixture{"libreoffice.xlsx", "xlsx", "kz",
                {{"A2", "Қазақстан Республикасының астанасы", "Астана", {}},
                 {"A3", "Мемлекеттік тіл", "қазақ тілі", {}},
                 {"A4", "Ата Заң", "1995", {}},
                 {"A5", "Сыбайлас", {}, {N::NoRightAnswer}}}},
        // Word documents by two writers: numbered by hand with lettered answers (bold, "+", a key
        // line, a picture), and by numbered lists (pandoc).
        Fixture{"libreoffice.docx", "docx", "ru",
                {{"1", "Когда была принята", "30 августа 1995 года", {}},
                 {"6", "Какой орган", "Парламент", {}},
                 {"10", "Что изображено на гербе?", "шанырак", {N::PictureLeftOut}},
                 {"14", "Қазақстан", "Астана", {N::OtherLanguage}},
                 {"18", "Вопрос, в котором выделены все", {}, {N::NoRightAnswer}}}},
        Fixture{"pandoc.docx", "docx", "ru",
                {{"1", "Когда была принята", "30 августа 1995 года", {}},
                 {"6", "Какой орган", "Парламент", {}}}}));

// Every sample bank, written in each format and read back, gives the same questions, answers and
// keys.
TEST(ImportRoundTrip, EverySampleBankThroughEveryFormatAndBack)
{
    for (const QString& language : {QStringLiteral("kz"), QStringLiteral("ru")}) {
        for (const Category& subject : categories()) {
            const QString source = QStringLiteral(KEVO_SOURCE_DIR "/data/banks/%1/%2.txt").arg(language, subject.key);
            const QList<ExchangeQuestion> bank = questionsOfBankLines(readSourceLines(source));
            ASSERT_FALSE(bank.isEmpty()) << source.toStdString();
            for (const ExchangeFormat* format : exchangeFormats()) {
                SCOPED_TRACE((format->key() + QLatin1Char(' ') + source).toStdString());
                WriteOptions options;
                options.category = subject.key;
                options.language = language;
                const QByteArray written = format->write(bank, options);
                ReadOptions readOptions;
                readOptions.fileName = QStringLiteral("bank.") + format->suffixes().front();
                EXPECT_EQ(formatOfFile(readOptions.fileName, written), format);
                const ReadResult back = format->read(written, readOptions);
                ASSERT_FALSE(back.failed()) << back.failure.toStdString();
                ASSERT_EQ(back.questions.size(), bank.size());
                for (qsizetype i = 0; i < bank.size(); ++i) {
                    EXPECT_EQ(back.questions[i].text, bank[i].text);
                    EXPECT_EQ(back.questions[i].answers, bank[i].answers);
                    EXPECT_EQ(back.questions[i].right, bank[i].right);
                }
            }
        }
    }
}

ExchangeQuestion question(QString text, QStringList answers, QList<int> right, QString at = QStringLiteral("1"))
{
    ExchangeQuestion q;
    q.text = std::move(text);
    q.answers = std::move(answers);
    q.right = std::move(right);
    q.place = {SourcePlace::Unit::Line, std::move(at)};
    return q;
}

// What a file gave besides the question (a title with a NUL in it, found by the fuzzer) must not
// change how the written file reads back.
TEST(ImportRoundTrip, ATitleWithControlCharactersWritesAFileThatReadsBack)
{
    ExchangeQuestion q = question(QStringLiteral("Сколько лет?"), {QStringLiteral("8 лет"), QStringLiteral("18 лет")}, {1});
    q.title = QStringLiteral("M") + QChar(0) + QString(300, QChar(0x044F)) + QChar(7);
    for (const ExchangeFormat* format : exchangeFormats()) {
        SCOPED_TRACE(format->key().toStdString());
        ReadOptions options;
        options.fileName = QStringLiteral("bank.") + format->suffixes().front();
        const ReadResult back = format->read(format->write({q}, WriteOptions{}), options);
        ASSERT_FALSE(back.failed()) << back.failure.toStdString();
        ASSERT_EQ(back.questions.size(), 1);
        EXPECT_EQ(back.questions[0].text, q.text);
    }
}

TEST(ImportRules, MakeAFilesQuestionABanksQuestionOrSayWhyNot)
{
    const QStringList two{QStringLiteral("да"), QStringLiteral("нет")};
    const struct
    {
        ExchangeQuestion q;
        QList<ImportNote> notes;
        QString text; // the question line it becomes
    } cases[] = {
        {question(QStringLiteral("Обычный вопрос?"), two, {0}), {}, QStringLiteral("Обычный вопрос?")},
        {question(QStringLiteral("  Вопрос\nв две\r\nстроки "), two, {1}), {N::LineBreakJoined},
         QStringLiteral("Вопрос в две строки")},
        {question(QStringLiteral("Ответов один?"), {QStringLiteral("да")}, {0}), {N::TooFewAnswers}, {}},
        {question(QStringLiteral("Ответов шесть?"), {"1", "2", "3", "4", "5", "6"}, {0}), {N::TooManyAnswers}, {}},
        {question(QStringLiteral("Два правильных?"), two, {0, 1}), {N::SeveralRightAnswers}, {}},
        {question(QStringLiteral("Ни одного правильного?"), two, {}), {N::NoRightAnswer}, {}},
        {question(QStringLiteral("Метка [konst] внутри"), two, {0}), {N::TagInText}, {}},
        {question(QStringLiteral("Ответ с меткой"), {QStringLiteral("[logic]"), QStringLiteral("нет")}, {0}),
         {N::TagInText}, {}},
        {question(QStringLiteral("\\/ начинается как конец блока"), two, {0}), {N::Unparsed}, {}},
        {question(QString(), two, {0}), {N::EmptyQuestion}, {}},
        {question(QStringLiteral("С нулём") + QChar(0), two, {0}), {N::Unparsed}, {}},
        {question(QStringLiteral("Қазақстан Республикасының астанасы қай қала?"), two, {0}), {N::OtherLanguage}, {}},
        {question(QStringLiteral("Вопрос уже в банке?"), two, {0}), {N::DuplicateInBank}, {}},
    };
    QList<ExchangeQuestion> questions;
    for (const auto& c : cases)
        questions << c.q;
    // The same question twice in the file: the second is the duplicate, naming the first's place.
    questions << question(QStringLiteral("Обычный  вопрос?"), two, {1}, QStringLiteral("40"));
    ImportTarget target;
    target.language = QStringLiteral("ru");
    target.bankQuestions = {QStringLiteral("Вопрос уже в банке?")};
    judgeQuestions(questions, target);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].q.text.toStdString());
        QList<ImportNote> notes;
        for (const ImportFinding& f : questions[i].findings)
            notes << f.note;
        EXPECT_EQ(notes, cases[i].notes);
        if (!cases[i].text.isEmpty()) {
            EXPECT_EQ(questions[i].text, cases[i].text);
        }
    }
    ASSERT_EQ(questions.back().findings.size(), 1);
    EXPECT_EQ(questions.back().findings[0], (ImportFinding{N::DuplicateInFile, QStringLiteral("1")}));
    EXPECT_FALSE(questions.back().taken());
}

// A hostile archive is refused before it is unpacked whole: a part that unpacks far beyond its
// size, a part whose name leads out of the package, a shared-strings table too large to hold.
TEST(HostileArchives, AreRefusedWithinABoundOfMemory)
{
    // Made first and their inputs let go, so that the peak measured is the reading's own.
    const QByteArray bomb = writeZip({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                      {QStringLiteral("word/document.xml"), QByteArray(100 << 20, '0')}});
    ASSERT_LT(bomb.size(), 2 << 20);
    const QByteArray hugeStrings =
        writeZip({{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\" "
                                                      "xmlns:r=\"r\"/></sheets></workbook>"},
                  {QStringLiteral("xl/sharedStrings.xml"), "<sst>" + QByteArray(100 << 20, 'x') + "</sst>"}});
    const QByteArray outside = writeZip({{QStringLiteral("word/document.xml"), "<document/>"},
                                         {QStringLiteral("../../etc/cron.d/evil"), "x"}});
    const QByteArray manifestOutside =
        writeZip({{QStringLiteral("imsmanifest.xml"),
                   "<manifest><resources><resource type=\"imsqti_item_xmlv2p1\" href=\"../../item.xml\"/>"
                   "</resources></manifest>"}});
    const struct
    {
        QString file;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {QStringLiteral("bomb.docx"), bomb, QStringLiteral("importZipTooLarge")},
        {QStringLiteral("strings.xlsx"), hugeStrings, QStringLiteral("importZipTooLarge")},
        {QStringLiteral("outside.docx"), outside, QStringLiteral("importZipUnsafeName")},
        {QStringLiteral("manifest.zip"), manifestOutside, QStringLiteral("importZipUnsafeName")},
        {QStringLiteral("truncated.docx"), bomb.left(bomb.size() / 2), QStringLiteral("importNotZip")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const bool measured = testing::PeakMemory::reset();
        const qint64 before = testing::PeakMemory::peakBytes();
        ImportRequest request;
        request.fileName = c.file;
        const ImportPreview preview = previewImport(c.bytes, request);
        EXPECT_EQ(preview.result.failure, c.failure);
        EXPECT_TRUE(preview.result.questions.isEmpty());
        // The bound of one part (32 MiB) and what reading it takes, far below what the bomb holds.
        if (measured && !testing::underAddressSanitizer) {
            EXPECT_LT(testing::PeakMemory::peakBytes() - before, qint64(100) << 20);
        }
    }
}

} // namespace
} // namespace kevo
