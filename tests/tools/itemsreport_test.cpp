// kevo-admin's item statistics from the office's side: protocols imported into them, and the PDF
// report read back with poppler's pdftotext -bbox, in the office's Kazakh.

#include "toolrunner.h"

#include "core/category.h"
#include "core/questionblock.h"
#include "localisation/languagefile.h"
#include "register/sittinganswers.h"
#include "register/sittingregister.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kevo::test::writeBytes;

const QString sourceLang = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");

kevo::test::ToolRun runAdmin(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(KEVO_BIN_DIR "/kevo-admin"), args);
    kevo::test::ToolRun run;
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "kevo-admin did not finish";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A sitting's protocol of one Constitution question, the others' summaries at none.
QByteArray protocol(int n, const QStringList& block, const QString& answerLine, bool right)
{
    const kevo::LanguageFile lang(sourceLang);
    const kevo::Category& first = kevo::categories().front();
    QStringList lines = {QStringLiteral("/\\Сынақ%1 Асан Ерланұлы").arg(n), QStringLiteral("9:05:00"),
                         QStringLiteral("10:01:30"), QStringLiteral("11.03.2026"), QStringLiteral(" ")};
    // The subject's heading in the protocol's language, which its answer line tells.
    const QString language =
        answerLine.startsWith(QStringLiteral("Тестіленуші")) ? QStringLiteral("kz") : QStringLiteral("ru");
    lines << lang.ReadString(language, first.languageKey(), first.fullNameDefault);
    lines << block;
    lines << QStringLiteral(" ") << answerLine
          << lang.ReadString(language, QStringLiteral("appelbal"), QStringLiteral("Балл за ответ: ")).trimmed() +
                 QStringLiteral(" %1").arg(int(right))
          << QString(55, QLatin1Char('-')) << QStringLiteral(" ");
    for (const kevo::Category& c : kevo::categories())
        lines << QStringLiteral("По предмету \"%1\" экзаменуемый ответил на %2 вопрос(а) из %3")
                     .arg(c.summaryTitle)
                     .arg(c.id == first.id && right ? 1 : 0)
                     .arg(c.id == first.id ? 1 : 0)
              << QStringLiteral(" ");
    lines << QString(71, QLatin1Char('=')) << QStringLiteral(" ") << QStringLiteral("\\/");
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

// An answer whose text ends another's ("8 лет", "18 лет") is counted as the one chosen, behind
// either language's prefix. (A prefix the language file does not know makes the protocol damaged:
// the import refuses it whole.)
TEST(ItemsImport, AChoiceIsMatchedByItsWholeAnswerLine)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out/"));
    QDir().mkpath(output + QStringLiteral("appel"));
    const QStringList block = {QStringLiteral("Срок полномочий?"), QStringLiteral("-8 лет"),
                               QStringLiteral("-18 лет"), QStringLiteral("+5 лет")};
    const struct
    {
        const char* line;
        int sittings;
    } answers[] = {{"Тестируемый ответил: 8 лет", 10},
                   {"Тестируемый ответил: 18 лет", 6},
                   {"Тестіленуші жауап берді: 18 лет", 4},
                   {"Тестируемый ответил: 5 лет", 10}};
    int n = 0;
    for (const auto& answer : answers) {
        const QString line = QString::fromUtf8(answer.line);
        for (int i = 0; i < answer.sittings; ++i, ++n)
            writeBytes(output + QStringLiteral("appel/S%1.TXT").arg(n),
                       protocol(n, block, line, line.endsWith(QStringLiteral(" 5 лет"))));
    }
    const auto run =
        runAdmin({QStringLiteral("import"), QStringLiteral("--lang"), sourceLang, QStringLiteral("--site"),
                  dir.filePath(QStringLiteral("kevo.ini")), QStringLiteral("--output"), output});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();

    kevo::RegisterSettings settings;
    settings.sqliteFile = output + QStringLiteral("register.sqlite");
    kevo::SittingRegister reg(settings, output + QStringLiteral("register-queue"));
    const auto sums = reg.itemSums();
    ASSERT_TRUE(sums.has_value());
    // The figures are kept per test language: the Kazakh protocols' four apart.
    ASSERT_EQ(sums->size(), 2);
    for (const kevo::ItemSums& s : *sums) {
        const bool kz = s.language == QStringLiteral("kz");
        EXPECT_EQ(s.answers, kz ? 4 : 26);
        EXPECT_EQ(s.keySlot, 3);
        EXPECT_EQ(s.chosen[1], kz ? 0 : 10);
        EXPECT_EQ(s.chosen[2], kz ? 4 : 6);
        EXPECT_EQ(s.chosen[3], kz ? 0 : 10);
    }
}

// ---- the PDF ----

struct Box
{
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

// Every word of every page as pdftotext -bbox places it (points from the page's top left).
std::vector<Box> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression element(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Box> words;
    int page = 0;
    for (auto it = element.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), text});
    }
    return words;
}

// The rows of the pages: words that share a page and a top edge, as one box.
std::vector<Box> rowsOf(const std::vector<Box>& words)
{
    std::vector<Box> rows;
    for (const Box& w : words) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Box& r) {
            return r.page == w.page && std::abs(r.yMin - w.yMin) < 0.5;
        });
        if (row == rows.end()) {
            rows.push_back(w);
            continue;
        }
        row->xMin = std::min(row->xMin, w.xMin);
        row->xMax = std::max(row->xMax, w.xMax);
        row->yMax = std::max(row->yMax, w.yMax);
        row->text += QLatin1Char(' ') + w.text;
    }
    return rows;
}

// The places where two boxes of one page overlap (by more than a hair's breadth of the fonts' own
// boxes), named by their texts.
QStringList overlapsOf(const std::vector<Box>& boxes)
{
    QStringList found;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            if (a.page == b.page && across > 0.5 && down > 0.5)
                found << QStringLiteral("page %1: \"%2\" and \"%3\"").arg(a.page).arg(a.text, b.text);
        }
    }
    return found;
}

// Long Kazakh texts of a few words, so that the questions wrap over several rows.
const QStringList vocabulary = {
    QStringLiteral("Қазақстан"),    QStringLiteral("Республикасының"), QStringLiteral("Конституциялық"),
    QStringLiteral("сәйкес"),       QStringLiteral("мемлекеттік"),     QStringLiteral("қызметшілердің"),
    QStringLiteral("ықпалдастығы"), QStringLiteral("тәртіптік"),       QStringLiteral("бұзушылықтар"),
    QStringLiteral("құқықтары"),    QStringLiteral("міндеттері"),      QStringLiteral("азаматтарының"),
    QStringLiteral("заңнамасында"), QStringLiteral("көзделген"),       QStringLiteral("жағдайларда"),
    QStringLiteral("органдарының"), QStringLiteral("өкілеттіктері"),   QStringLiteral("белгіленеді"),
    QStringLiteral("ҚАЗАҚСТАН"),    QStringLiteral("МЕМЛЕКЕТТІК"),     QStringLiteral("ШЕШІМДЕРІМЕН")};

QString longText(int seed, int words)
{
    QStringList t;
    for (int i = 0; i < words; ++i)
        t << vocabulary[(seed * 7 + i * 5) % vocabulary.size()];
    return t.join(QLatin1Char(' '));
}

// An installation whose office speaks Kazakh, its Constitution bank of twelve long questions with
// four long answers each, and 80 sittings of them in its register: question 0 everyone answers,
// question 1 nobody, question 2 at random, the others by the examinee's ability (ten levels).
class ItemsReport : public ::testing::Test
{
protected:
    static constexpr int questions = 12, perSitting = 10, sittings = 80;

    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("lang")));
        QDir().mkpath(dir.filePath(QStringLiteral("subdivision/kz")));
        ASSERT_TRUE(QFile::copy(sourceLang, lang));
        writeBytes(site, "[office]\nlanguage=kz\n");

        QString bank;
        for (int q = 0; q < questions; ++q) {
            kevo::QuestionBlock b;
            b[0] = QStringLiteral("[konst]");
            b[1] = longText(q, 30 + q) + QStringLiteral("?");
            for (int k = 1; k <= 4; ++k)
                b[k + 1] =
                    QString(k == 1 ? QLatin1Char('+') : QLatin1Char('-')) + longText(q + k * 3, 6 + 3 * k);
            b[6] = QStringLiteral("\\/");
            blocks << b;
            for (int slot = 0; slot < 7; ++slot)
                bank += b[slot] + QLatin1Char('\n');
        }
        const QString source = dir.filePath(QStringLiteral("konst.txt"));
        writeBytes(source, bank.toUtf8());
        ASSERT_EQ(kevo::test::runTool({QStringLiteral("encode"), QStringLiteral("--force"), source,
                                       dir.filePath(QStringLiteral("subdivision/kz/konst.tst"))})
                      .code,
                  0);

        QList<kevo::SittingRow> rows;
        for (int n = 0; n < sittings; ++n) {
            kevo::SittingRow row;
            row.sittingId = QStringLiteral("pdf-%1").arg(n);
            row.examinee.surname = QStringLiteral("Сынақ%1").arg(n);
            row.sittingKey = row.sittingId;
            row.state = kevo::SittingRow::State::Finished;
            row.language = QStringLiteral("kz");
            row.start = QDateTime(QDate(2026, 3, 2 + n / 20), QTime(9, 0)).addSecs(n * 60);
            row.end = row.start.addSecs(3600);
            const int ability = n % 10;
            for (int i = 0; i < perSitting; ++i) {
                const int q = (n + i) % questions;
                const kevo::QuestionBlock& b = blocks[q];
                const bool right =
                    q == 0 || (q != 1 && (q == 2 ? (n * 7 + i) % 3 == 0 : ability >= 2 + q % 5));
                kevo::SittingAnswer a;
                a.position = i + 1;
                a.subject = QStringLiteral("konst");
                a.questionId = kevo::questionIdentity(b);
                a.bank = QStringLiteral("subdivision/kz/konst.tst");
                a.slot = right ? 1 : 2 + (n + q) % 3;
                a.right = right;
                a.keySlot = 1;
                a.choiceCount = 4;
                a.questionStart = b.question().left(kevo::questionStartLength);
                row.answers << a;
            }
            rows << row;
        }
        kevo::RegisterSettings settings;
        settings.sqliteFile = output + QStringLiteral("register.sqlite");
        QDir().mkpath(output);
        kevo::SittingRegister reg(settings, output + QStringLiteral("register-queue"));
        ASSERT_EQ(reg.insertRows(rows), rows.size());
    }

    kevo::test::ToolRun items(QStringList args)
    {
        args.prepend(QStringLiteral("items"));
        args << QStringLiteral("--lang") << lang << QStringLiteral("--site") << site
             << QStringLiteral("--output") << output;
        return runAdmin(args);
    }
    QString kz(const char* key) const
    {
        return texts.ReadString(QStringLiteral("kz"), QLatin1String(key), {});
    }
    QString ru(const char* key) const
    {
        return texts.ReadString(QStringLiteral("ru"), QLatin1String(key), {});
    }

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out/"));
    const QString lang = dir.filePath(QStringLiteral("lang/lang.ini"));
    const QString site = dir.filePath(QStringLiteral("kevo.ini"));
    const kevo::LanguageFile texts{sourceLang};
    QList<kevo::QuestionBlock> blocks;
};

// The PDF over long questions: no row is drawn over another; each flagged question shows its
// answers' texts; the legend, the number of sittings, their period and the report's date are
// there; no hash; no word is cut.
TEST_F(ItemsReport, PdfRowsDoNotOverlapAndSayWhatTheyRestOn)
{
    const QString pdf = qEnvironmentVariableIsSet("KEVO_KEEP_ITEMS")
                            ? qEnvironmentVariable("KEVO_KEEP_ITEMS")
                            : dir.filePath(QStringLiteral("items.pdf"));
    const auto run = items({QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    const std::vector<Box> words = pdfWords(pdf);
    if (words.empty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the report";

    // No two rows' boxes overlap, nor two words drawn over one another within what reads as a row.
    const QStringList rowOverlaps = overlapsOf(rowsOf(words));
    EXPECT_TRUE(rowOverlaps.isEmpty()) << rowOverlaps.join('\n').toStdString();
    const QStringList wordOverlaps = overlapsOf(words);
    EXPECT_TRUE(wordOverlaps.isEmpty()) << wordOverlaps.join('\n').toStdString();

    QString all;
    for (const Box& w : words)
        all += w.text + QLatin1Char(' ');
    const auto shows = [&](const QString& text) { return all.contains(text.simplified()); };
    // The flagged questions (the one everyone answers, the one nobody does) with their answers.
    for (int q : {0, 1}) {
        EXPECT_TRUE(shows(blocks[q].question())) << q;
        for (int k = 1; k <= 4; ++k)
            EXPECT_TRUE(shows(blocks[q].answerText(k))) << q << ", answer " << k;
    }
    // The legend, how many sittings over which days, and the report's date.
    EXPECT_TRUE(shows(kz("adminItemsLegendTitle"))) << all.toStdString();
    EXPECT_TRUE(shows(kz("adminItemsLegendFigures").arg("0,15"))) << all.toStdString();
    EXPECT_TRUE(shows(kz("adminItemsLegendChoices"))) << all.toStdString();
    EXPECT_TRUE(shows(kz("adminItemsSittings").arg(sittings).arg("02.03.2026", "05.03.2026")))
        << all.toStdString();
    EXPECT_TRUE(shows(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))) << all.toStdString();
    // No hash, and every word whole: a word of the questions' vocabulary is never cut short.
    for (const kevo::QuestionBlock& b : blocks)
        EXPECT_FALSE(all.contains(kevo::questionIdentity(b).left(8)));
    for (const Box& w : words) {
        QString word = w.text;
        word.remove(QRegularExpression(QStringLiteral("[?…,.;:()]")));
        for (const QString& v : vocabulary)
            EXPECT_FALSE(word.size() >= 3 && word != v && v.startsWith(word) && !vocabulary.contains(word))
                << "cut word " << w.text.toStdString() << " of " << v.toStdString();
    }
}

// Without the bank (edited since, or not on this computer) a flagged question shows the start the
// register keeps, cut at a word, and says where its answers' texts were looked for.
TEST_F(ItemsReport, PdfWithoutTheBankSaysWhereTheTextsWereLookedFor)
{
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("subdivision/kz/konst.tst"))));
    const QString pdf = dir.filePath(QStringLiteral("items.pdf"));
    ASSERT_EQ(items({QStringLiteral("--pdf"), pdf}).code, 0);
    const std::vector<Box> words = pdfWords(pdf);
    if (words.empty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the report";
    EXPECT_TRUE(overlapsOf(rowsOf(words)).isEmpty());
    QString all;
    for (const Box& w : words)
        all += w.text + QLatin1Char(' ');
    EXPECT_TRUE(all.contains(kz("adminItemsNoBankTexts").arg(QStringLiteral("subdivision/kz/konst.tst"))))
        << all.toStdString();
    const QString start = blocks[0].question().left(kevo::questionStartLength);
    EXPECT_TRUE(all.contains(start.left(start.lastIndexOf(QLatin1Char(' '))) + QStringLiteral("…")))
        << all.toStdString();
}

// The CSV's header and the terminal's lines speak the office's language.
TEST_F(ItemsReport, CsvAndTextSpeakTheOfficesLanguage)
{
    const QString csv = dir.filePath(QStringLiteral("items.csv"));
    ASSERT_EQ(items({QStringLiteral("--csv"), csv}).code, 0);
    const QString table = QString::fromUtf8(kevo::test::readBytes(csv).mid(3));
    const QStringList header = table.left(table.indexOf(QStringLiteral("\r\n"))).split(QLatin1Char(','));
    ASSERT_EQ(header.size(), 9 + 12 + 2) << header.join(',').toStdString();
    const QString noAnswer = kz("adminItemsNoAnswer");
    EXPECT_EQ(header.mid(0, 9),
              QStringList({kz("adminItemsColumnSubject"), kz("adminItemsColumnLanguage"),
                           kz("adminItemsColumnQuestionId"), kz("adminItemsColumnBank"),
                           kz("adminItemsColumnQuestion"), kz("adminItemsAnswers"), kz("adminItemsFacility"),
                           kz("adminItemsDiscrimination"), kz("adminItemsColumnKey")}));
    EXPECT_EQ(header[9], kz("adminItemsColumnShare").arg(noAnswer));
    EXPECT_EQ(header[12], kz("adminItemsColumnMeanRest").arg(1));
    EXPECT_EQ(header.mid(21), QStringList({kz("adminItemsColumnFlagged"), kz("adminItemsColumnReasons")}));
    EXPECT_TRUE(table.contains(kz("adminItemsTooEasy").arg(QStringLiteral("95,0 %")))) << table.toStdString();

    const auto run = items({});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    const QString text = run.outText();
    for (const char* key : {"adminItemsAnswers", "adminItemsFacility", "adminItemsDiscrimination"}) {
        EXPECT_TRUE(text.contains(kz(key))) << key << '\n' << text.toStdString();
        EXPECT_FALSE(text.contains(ru(key))) << key << '\n' << text.toStdString();
    }
    EXPECT_TRUE(text.contains(kz("adminItemsSummary").arg(12).arg(3).arg(kz("adminItemsAll"))))
        << text.toStdString();
}

// On the terminal each question is named by the digits kevo-admin decide takes and found by its
// number among its bank's blocks; without the bank on this computer, by the digits and its start.
TEST_F(ItemsReport, TerminalLinesNameEachQuestionsBlockInItsBank)
{
    const auto questionLines = [](const QString& text) {
        QStringList lines;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("! kz")) || line.startsWith(QStringLiteral("  kz")))
                lines << line;
        return lines;
    };
    const QString block = kz("bankItemsBlock");
    auto run = items({});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    QStringList lines = questionLines(run.outText());
    ASSERT_EQ(lines.size(), questions) << run.outText().toStdString();
    QSet<int> numbers;
    for (const QString& line : lines) {
        int number = 0;
        for (int n = 1; n <= questions; ++n)
            if (line.contains(QLatin1Char(' ') + kevo::questionIdentity(blocks[n - 1]).left(12) + QLatin1Char(' ') +
                              block.arg(n) + QLatin1Char(' ')))
                number = n;
        EXPECT_GT(number, 0) << line.toStdString();
        numbers << number;
        // The question everyone answers is the bank's first.
        if (line.contains(kz("adminItemsFacility") + QStringLiteral(" 100,0 %")))
            EXPECT_EQ(number, 1) << line.toStdString();
    }
    EXPECT_EQ(numbers.size(), questions);

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("subdivision/kz/konst.tst"))));
    run = items({});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    lines = questionLines(run.outText());
    ASSERT_EQ(lines.size(), questions) << run.outText().toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(block.arg(1).remove(QStringLiteral("1")))) << line.toStdString();
    for (const kevo::QuestionBlock& b : blocks)
        EXPECT_TRUE(run.outText().contains(QStringLiteral(" kz ") + kevo::questionIdentity(b).left(12) +
                                           QStringLiteral("  ")))
            << run.outText().toStdString();
}

} // namespace
