/*
 * Produces whole result sheets in a scratch installation and examines the finished PDF with the
 * Poppler command-line tools. Data passes through the template, or the built-in layout, into a PDF
 * under the result folder and then to a fake printer that records its jobs. Text positions, page
 * images, fonts and document properties are read back and compared with the layout. Repeated runs
 * for one examinee write to the same path, so whatever a test needs from an earlier sheet has to
 * be read before the next run.
 */
#include "outputfakes.h"
#include "support/pdftools.h"
#include "sheetfixture.h"

#include "output/reportlayout.h"
#include "output/reporttemplate.h"
#include "output/reportvariables.h"
#include "platform/textrules.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace kevo;

namespace {

// The expected inset of text from the side of its box: 2/96 inch in millimetres, about 0.53. The
// inset from the top is half that, about 0.26.
constexpr double kGapX = 2 * 25.4 / 96;
constexpr double kGapY = 1 * 25.4 / 96;

class ResultSheet : public ::testing::Test
{
protected:
    // A skip or a fatal failure here keeps the test body from running, so the tests can rely on
    // the tools and on a usable scratch folder.
    void SetUp() override
    {
        QString reason;
        if (!havePopplerTools(&reason))
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(install.dir.isValid());
    }

    // Reads the language file afresh on each call but shares the fixture's installation and
    // printer. Print jobs therefore add up over several calls in one test, and a second sheet for
    // the same examinee replaces the first.
    SheetOutcome produce(const ResultSheetData& data = sampleSheetData(),
                         const QString& lang = QStringLiteral("kz"))
    {
        const LanguageFile file(install.langIni());
        return produceResultSheet(data, install.programFolder(), install.outputDir(), lang, file, printer);
    }

    // GoogleTest builds a new fixture for each test, so templates, sheets and print jobs do not
    // carry over from one test to the next.
    ScratchInstall install;
    FakePrinter printer;
};

// Checks that every text element of the layout stands at its place in the PDF, within 1 mm: the
// first line at the top of its box, every line aligned as the element says.
void expectLayoutInPdf(const ReportLayout& layout, const ReportVariables& vars, const QString& pdfPath)
{
    // Reading the words once is enough, as they serve all the elements. The fatal checks in this
    // helper leave only the helper, not the test that called it.
    const std::vector<PdfWord> words = pdfWords(pdfPath);
    ASSERT_FALSE(words.empty()) << "no text in " << pdfPath.toStdString();
    for (const ReportElement& e : layout.elements) {
        // An element may also be something other than text; those have no words to look for and
        // are passed over.
        const auto* t = std::get_if<ReportText>(&e);
        if (!t)
            continue;
        // Fields are expanded before the split, so a line break that comes from a value also
        // starts a new expected line.
        const QStringList expected = vars.expand(t->content).split(QLatin1Char('\n'));
        // Starts again for each element, far above the page, so that the first line accepts a
        // match at any height.
        double previousY = -1e9;
        for (int i = 0; i < expected.size(); ++i) {
            // Runs of blanks are collapsed because the PDF is searched word by word. A line that
            // ends up empty, such as the blank percentage of a subject without questions, has
            // nothing to find and leaves the previous height unchanged.
            const QString want = expected[i].simplified();
            if (want.isEmpty())
                continue;
            SCOPED_TRACE(want.toStdString());
            // The reference point depends on the alignment: left edge plus gap, right edge minus
            // gap, or the middle. For a box at x 3 with width 190, a centred line is expected
            // around 98, whatever its own length.
            const double wantX = t->align == TextAlign::Left    ? t->x + kGapX
                                 : t->align == TextAlign::Right ? t->x + t->width - kGapX
                                                                : t->x + t->width / 2;
            // Measures the found phrase at the same point as the expected position: its left end,
            // right end or middle.
            const auto xOf = [t](const PdfPhrase& p) {
                return t->align == TextAlign::Left    ? p.xMin
                       : t->align == TextAlign::Right ? p.xMax
                                                      : (p.xMin + p.xMax) / 2;
            };
            const auto distance = [&](const PdfPhrase& p) {
                return std::hypot(xOf(p) - wantX, p.yMin - t->y);
            };
            // The same words can stand in several places, as a verdict shared by several subjects
            // does. The candidate nearest to the box's corner is taken, provided it starts lower
            // than the line before it, so two equal lines of one element cannot both match the
            // same phrase.
            std::optional<PdfPhrase> best;
            for (const PdfPhrase& p : findPhrases(words, want)) {
                if (p.yMin > previousY && (!best || distance(p) < distance(*best)))
                    best = p;
            }
            ASSERT_TRUE(best.has_value()) << "text not found in the PDF";
            EXPECT_NEAR(xOf(*best), wantX, 1.0);
            // Only the first line has a fixed height. Later ones depend on the line spacing, so
            // for them it is enough to end no more than 1 mm below the box.
            if (i == 0)
                EXPECT_NEAR(best->yMin, t->y + kGapY, 1.0);
            else
                EXPECT_LE(best->yMax, t->y + t->height + 1.0);
            previousY = best->yMin;
        }
    }
}

// Page 1 of a PDF as pdftoppm draws it: grey, 100 dots per inch.
QImage pageImage(const QString& pdfPath)
{
    // The counter gives each picture its own file name beside the PDF, so a later page does not
    // overwrite an earlier one.
    static int made = 0;
    const QString root = QFileInfo(pdfPath).absolutePath() + QStringLiteral("/page-%1").arg(++made);
    runTool("pdftoppm", {"-r", "100", "-gray", "-png", "-singlefile", "-f", "1", "-l", "1", pdfPath, root});
    // With -singlefile the tool adds just ".png" to the root, without a page number. The
    // conversion guarantees one byte per pixel, which the scan for dark spots relies on. If no
    // picture was written, the result is a null image.
    return QImage(root + ".png").convertToFormat(QImage::Format_Grayscale8);
}

// The darkest grey (0 black, 255 white) inside a box given in millimetres of the printable area.
int darkestIn(const QImage& page, double x1, double y1, double x2, double y2)
{
    // Adds the 10 mm margin and converts at 100 dots per inch, the resolution the page was drawn
    // at. For example, 156 mm becomes 166 * 100 / 25.4, rounded to pixel 654.
    const auto px = [](double mm) { return int(std::lround((mm + 10) * 100 / 25.4)); };
    // Starting from white means that a box lying beyond the page's right or bottom edge reads as
    // empty.
    int darkest = 255;
    for (int y = px(y1); y <= px(y2) && y < page.height(); ++y)
        for (int x = px(x1); x <= px(x2) && x < page.width(); ++x)
            darkest = std::min(darkest, int(page.constScanLine(y)[x]));
    return darkest;
}

} // namespace

TEST_F(ResultSheet, WithoutTemplateTheBuiltInLayoutStandsInThePdfWithEveryTextAtItsPlace)
{
    const SheetOutcome out = produce();
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(out.pdfWritten);
    EXPECT_EQ(out.pdfPath,
              install.outputDir() + "result/" + examineeFileName("ӘБІЛҚАЙЫРОВ", "ҮМІТ", "ҒАЛЫМҰЛЫ", ".pdf"));
    expectLayoutInPdf(ReportLayout::builtIn(), ReportVariables(sampleSheetData()), out.pdfPath);

    // No field is left unreplaced and the Kazakh letters survive.
    const QString all = pdfText(pdfWords(out.pdfPath));
    // An opening bracket in the text would mean that a field name reached the page; the sample
    // data contains none of its own.
    EXPECT_FALSE(all.contains(QLatin1Char('['))) << all.toStdString();
    for (const char* s : {"ӘБІЛҚАЙЫРОВ ҮМІТ ҒАЛЫМҰЛЫ", "Тестілеу нәтижесі", "Өту пайызы", "66.6666666666667"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(s))) << s;
}

TEST_F(ResultSheet, AnInterruptedTestHasItsLineUnderTheOverallVerdictBesideASignatureLine)
{
    ResultSheetData data = sampleSheetData();
    data.interruptions = QStringLiteral("Емтихан үзілді: 10:15:20 – 10:30:00, емтихан жалғастырылды. "
                                        "Жетекшінің қолы:");
    const SheetOutcome out = produce(data);
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('\n').toStdString();
    expectLayoutInPdf(ReportLayout::builtIn(), ReportVariables(data), out.pdfPath);
    const std::vector<PdfWord> words = pdfWords(out.pdfPath);
    const std::vector<PdfPhrase> line = findPhrases(words, "Емтихан үзілді:");
    const std::vector<PdfPhrase> verdict = findPhrases(words, "Тестілеуге жауапты адамның қолы:");
    // Exactly one match each, so the comparison below cannot pick up another occurrence of the
    // words.
    ASSERT_EQ(line.size(), 1u);
    ASSERT_EQ(verdict.size(), 1u);
    EXPECT_LT(line[0].yMax, verdict[0].yMin); // above the signatures, clear of them

    // Without interruptions the sheet is the drawing it always was: no line, nothing else moved.
    const SheetOutcome plain = produce();
    // The interrupted sheet's words were read before this second run replaced the file. The blank
    // in front of the sentence is removed with it, otherwise two blanks would remain where it
    // stood.
    EXPECT_EQ(pdfText(pdfWords(plain.pdfPath)), pdfText(words).remove(" " + data.interruptions));
}

TEST_F(ResultSheet, PdfEmbedsItsFontsIsTitledByItsNameAndIsPrintedTwice)
{
    // Calls the producer directly because the fixture's helper passes no progress callback. The
    // reported percentages are collected in the order they arrive.
    std::vector<int> steps;
    const LanguageFile file(install.langIni());
    const SheetOutcome out =
        produceResultSheet(sampleSheetData(), install.programFolder(), install.outputDir(), "kz", file,
                           printer, [&steps](int p) { steps.push_back(p); });
    ASSERT_TRUE(out.pdfWritten);
    EXPECT_TRUE(out.printed);
    const std::vector<PdfFont> fonts = pdfFonts(out.pdfPath);
    ASSERT_FALSE(fonts.empty());
    for (const PdfFont& f : fonts)
        EXPECT_TRUE(f.embedded) << f.name.toStdString();
    const QString name = QFileInfo(out.pdfPath).fileName();
    EXPECT_EQ(pdfInfo(out.pdfPath, "Title"), name);
    EXPECT_EQ(pdfInfo(out.pdfPath, "Pages"), "1");
    EXPECT_EQ(pdfInfo(out.pdfPath, "Encrypted"), "no");
    EXPECT_EQ(pdfInfo(out.pdfPath, "Creator"), "KEVO " KEVO_VERSION); // the program's version
    EXPECT_TRUE(pdfInfo(out.pdfPath, "Page size").contains("(A4)"));
    // The emblem, as JPEG.
    const QStringList images = QString::fromUtf8(runTool("pdfimages", {"-list", out.pdfPath})).split('\n');
    // The tool's list opens with two heading rows, so the first picture is at index 2 and at least
    // three rows are needed before it is read.
    ASSERT_GE(images.size(), 3);
    EXPECT_TRUE(images[2].contains(QRegularExpression(" 553 +537 +rgb .* jpeg "))) << images[2].toStdString();

    // Two copies are one job with a copy count, not two jobs. The printer recorded the bytes it
    // was given, and they have to equal the file that stays in the result folder.
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].path, out.pdfPath);
    EXPECT_EQ(printer.jobs[0].copies, 2);
    EXPECT_EQ(printer.jobs[0].title, name);
    QFile pdf(out.pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(printer.jobs[0].bytes, pdf.readAll());

    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), 100);
    // Progress may repeat a value but must not go backwards.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

TEST_F(ResultSheet, TemplateBesideTheProgramDecidesThePlaces)
{
    QFile installed(KEVO_SOURCE_DIR "/data/lang/kz_report.kvr");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    QByteArray moved = installed.readAll();
    const QByteArray title = "text 3 4 190 11 \"Arial\" 18 bold center wrap";
    // A replacement that finds nothing changes nothing without any sign, so the title's line is
    // checked for first. The only change is its vertical position, from 4 to 60.
    ASSERT_TRUE(moved.contains(title));
    moved.replace(title, "text 3 60 190 11 \"Arial\" 18 bold center wrap");
    install.writeTemplate("kz", moved);

    const SheetOutcome out = produce();
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('\n').toStdString();
    const std::vector<PdfPhrase> found =
        findPhrases(pdfWords(out.pdfPath), QStringLiteral("Тестілеу нәтижесі"));
    ASSERT_EQ(found.size(), 1u);
    // The title's top is expected at 60 plus the gap, about 60.26 mm. The built-in place near the
    // top of the page would be far outside the tolerance.
    EXPECT_NEAR(found[0].yMin, 60 + kGapY, 1.0);
}

TEST_F(ResultSheet, RussianTemplateFitsItsPlaces)
{
    QFile installed(KEVO_SOURCE_DIR "/data/lang/ru_report.kvr");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    install.writeTemplate("ru", installed.readAll());
    ResultSheetData data = sampleSheetData();
    // Captions belong to the data and not to the template, so the Russian sheet needs its own.
    // Their lengths also matter, since each has to stand in its box.
    data.captions = {"Конституция Республики Казахстан",
                     "Закон \"О правоохранительной службе\"",
                     "Закон об ОВД",
                     "Закон о коррупции",
                     "Кодекс чести",
                     "Тест на логическое мышление"};
    const SheetOutcome out = produce(data, "ru");
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('\n').toStdString();
    // The expected places come from the same copy of the template that the sheet was made from, so
    // a changed template needs no change here.
    const TemplateOutcome ru = ReportTemplate::load(install.programFolder() + "lang/ru_report.kvr");
    expectLayoutInPdf(ru.layout, ReportVariables(data), out.pdfPath);
}

// The templates installed with the program put an interrupted test's line under the overall
// verdict, with the supervisor's signature line beside it; on an uninterrupted test's sheet they
// draw exactly what they drew before they had those two elements.
TEST_F(ResultSheet, InstalledTemplatesPrintTheInterruptionAndLeaveAnUninterruptedSheetAsItWas)
{
    struct Case
    {
        const char* lang;
        const char* interruptions;
        const char* head; // its first words
        const char* tail; // its last words
    };
    // The Russian one is long enough to take three lines.
    const Case cases[] = {
        {"kz", "Емтихан үзілді: 10:15:20 – 10:30:00, емтихан жалғастырылды. Жетекшінің қолы:", "Емтихан үзілді:",
         "Жетекшінің қолы:"},
        {"ru",
         "Экзамен прерывался: 15.03.2026 23:50:00 – 16.03.2026 00:10:00, экзамен завершён как есть "
         "(пароль руководителя не задан, решение подтверждено). Подпись руководителя:",
         "Экзамен прерывался:", "руководителя:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const QString lang = QString::fromLatin1(c.lang);
        QFile installed(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/%1_report.kvr").arg(lang));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
        const QByteArray shipped = installed.readAll();
        // Makes sure the installed template has the interruption's text element; without it, both
        // variants would be alike and the comparison would prove nothing.
        ASSERT_TRUE(shipped.contains("| [interruptions]\n"));
        // The same template without the interruption's elements: the sheet as it was.
        QByteArray before;
        // Each line that mentions the field is dropped, whatever it draws. The others are copied
        // in order with their line ends put back.
        for (const QByteArray& line : shipped.split('\n'))
            if (!line.contains("[interruptions]"))
                before += line + '\n';

        install.writeTemplate(lang, before);
        const SheetOutcome old = produce(sampleSheetData(), lang);
        ASSERT_TRUE(old.pdfWritten);
        // Picture and text are taken now because the next sheet goes to the same path.
        const QImage oldPage = pageImage(old.pdfPath);
        const QString oldText = pdfText(pdfWords(old.pdfPath));

        install.writeTemplate(lang, shipped);
        const SheetOutcome plain = produce(sampleSheetData(), lang);
        EXPECT_TRUE(plain.messages.isEmpty()) << plain.messages.join('\n').toStdString();
        const QImage plainPage = pageImage(plain.pdfPath);
        // Two null images compare as equal, so a failed drawing has to be ruled out before the
        // pages are compared.
        ASSERT_FALSE(plainPage.isNull()) << "pdftoppm drew nothing";
        // A comparison of pixels also catches a moved rule or a changed picture, which the text
        // comparison would miss.
        EXPECT_TRUE(plainPage == oldPage) << "an uninterrupted sheet changed";
        EXPECT_EQ(pdfText(pdfWords(plain.pdfPath)), oldText);

        ResultSheetData data = sampleSheetData();
        data.interruptions = QString::fromUtf8(c.interruptions);
        const SheetOutcome interrupted = produce(data, lang);
        EXPECT_TRUE(interrupted.messages.isEmpty()) << interrupted.messages.join('\n').toStdString();
        // Under the overall verdict, in its box, clear of the signatures below.
        const std::vector<PdfWord> words = pdfWords(interrupted.pdfPath);
        // The sentence has to be found unbroken in the extracted text, even where it wraps over
        // several lines on the page.
        EXPECT_TRUE(pdfText(words).contains(data.interruptions));
        const std::vector<PdfPhrase> head = findPhrases(words, QString::fromUtf8(c.head));
        const std::vector<PdfPhrase> tail = findPhrases(words, QString::fromUtf8(c.tail));
        ASSERT_EQ(head.size(), 1u);
        ASSERT_EQ(tail.size(), 1u);
        // The first words fix where the box begins, at about 2.53 mm across and 186.26 mm down.
        // The last words show that the wrapped text ends above the row at 214.
        EXPECT_NEAR(head[0].xMin, 2 + kGapX, 1.0);
        EXPECT_NEAR(head[0].yMin, 186 + kGapY, 1.0);
        EXPECT_LT(tail[0].yMax, 214); // the signature captions' row
        // The signature line beside it, on that sheet only; the rest of the sheet as before.
        const QImage interruptedPage = pageImage(interrupted.pdfPath);
        // The strip is 30 mm wide and 2 mm high, where the signature line is drawn. With 128 as
        // the middle grey, the interrupted page must have something dark there and the plain page
        // must not.
        EXPECT_LT(darkestIn(interruptedPage, 156, 196, 186, 198), 128);
        EXPECT_GT(darkestIn(plainPage, 156, 196, 186, 198), 128);
        EXPECT_EQ(pdfText(pdfWords(interrupted.pdfPath)).remove(" " + data.interruptions), oldText);
    }
}

TEST_F(ResultSheet, BrokenTemplateGivesTheBuiltInLayoutAndAMessage)
{
    // The message has to name the third line, "text 1 2 3", which stops after three numbers; the
    // comment at the top counts as the first line. The title in the second line is not used
    // either, as the whole built-in layout takes over.
    install.writeTemplate("kz",
                          "# my sheet\ntext 3 4 190 11 Arial 18 bold centre wrap | Title\ntext 1 2 3\n");
    const SheetOutcome out = produce();
    ASSERT_EQ(out.messages.size(), 1);
    // In the test's language, Kazakh here.
    EXPECT_TRUE(
        out.messages[0].startsWith("Есеп үлгісі " + install.programFolder() + "lang/kz_report.kvr, 3-жол: "))
        << out.messages[0].toStdString();
    EXPECT_TRUE(out.pdfWritten);
    EXPECT_TRUE(out.printed);
    expectLayoutInPdf(ReportLayout::builtIn(), ReportVariables(sampleSheetData()), out.pdfPath);
}

TEST_F(ResultSheet, RefusedPrintIsReportedAndThePdfStays)
{
    // The fake printer turns the job down with this text, which has to reach the caller unchanged
    // as the only message. The PDF does not depend on the printer's answer.
    printer.accept = false;
    printer.refusal = "Нет принтера по умолчанию: лист результата не напечатан";
    const SheetOutcome out = produce();
    EXPECT_TRUE(out.pdfWritten);
    EXPECT_TRUE(QFileInfo(out.pdfPath).size() > 0);
    EXPECT_FALSE(out.printed);
    EXPECT_EQ(out.messages, QStringList{printer.refusal});
}

TEST_F(ResultSheet, EarlierSheetIsReplacedWholeOrKeptWhenTheNewOneCannotBeWritten)
{
    const QString resultDir = install.outputDir() + "result/";
    // The first sheet has not been made yet, so the result folder is created here to hold the
    // earlier file.
    QDir().mkpath(resultDir);
    const QString path = resultDir + examineeFileName("ӘБІЛҚАЙЫРОВ", "ҮМІТ", "ҒАЛЫМҰЛЫ", ".pdf");
    ScratchInstall::writeFile(path, "old sheet");

    // Replaced without a prompt.
    SheetOutcome out = produce();
    ASSERT_TRUE(out.pdfWritten);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
    // The same object opens the path again later, and a file that is still open cannot be opened a
    // second time.
    f.close();

    // A result folder that cannot be written: the earlier file stays, the sheet is still printed.
    ScratchInstall::writeFile(path, "old sheet");
    // A temporary folder is normally closed to other users. Read and search rights are opened up
    // so that an ordinary user can reach the result folder and fail there, not further up the
    // path.
    QFile::setPermissions(install.dir.path(), QFile::permissions(install.dir.path()) | QFile::ReadOther |
                                                  QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(resultDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const bool root = geteuid() == 0;
    // The super-user writes anywhere: the sheet is made as an ordinary user then.
    if (root && seteuid(65534) != 0)
        GTEST_SKIP() << "cannot act as user nobody to make the result folder unwritable";
    out = produce();
    if (root) {
        // The identity comes back before the permissions are restored, since the other user does
        // not own the folder. Both steps precede the checks below: a fatal one would otherwise
        // leave later tests running as that user, and the scratch folder hard to remove.
        ASSERT_EQ(seteuid(0), 0);
    }
    QFile::setPermissions(resultDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_FALSE(out.pdfWritten);
    ASSERT_EQ(out.messages.size(), 1);
    // What kept it out, in the language file's words, then the system's.
    EXPECT_TRUE(out.messages[0].startsWith(
        "Не удалось записать файл результата " + path +
        ": нет прав доступа — дайте учётной записи рабочего места права на эту папку или файл ("))
        << out.messages[0].toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old sheet");
    // Hidden entries are counted too, because temporary files often have names that begin with a
    // dot.
    EXPECT_EQ(QDir(resultDir).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left";

    EXPECT_TRUE(out.printed);
    // The first job belongs to the sheet that was written. The second is printed from a copy
    // elsewhere that is gone afterwards, so its content is checked through the recorded bytes. Its
    // title is still the sheet's own name.
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_NE(printer.jobs[1].path, path);
    EXPECT_TRUE(printer.jobs[1].bytes.startsWith("%PDF-"));
    EXPECT_FALSE(QFile::exists(printer.jobs[1].path)) << "the temporary copy for printing was left";
    EXPECT_EQ(printer.jobs[1].title, QFileInfo(path).fileName());
}

// A printer that takes drawn pages (as the Windows one does): the pages go into a PDF of its own.
class PageDrawingPrinter : public Printer
{
public:
    explicit PageDrawingPrinter(QString path) : m_path(std::move(path)) {}
    // Fails the test if it is called: a printer that says it draws pages must not be given the
    // file.
    PrintOutcome printPdf(const QString&, int, const QString&) override
    {
        ADD_FAILURE() << "the PDF file was handed over instead of drawn pages";
        return {};
    }
    bool drawsPages() const override { return true; }
    PrintOutcome printPages(const std::function<bool(QPagedPaintDevice&, int)>& paint, int copies,
                            const QString&) override
    {
        copiesAsked = copies;
        // The writer exists only during this call, so the printed file is finished by the time the
        // test reads it. The paint callback puts the copies on the device itself, and its result
        // becomes the answer to the job.
        QPdfWriter pages(m_path);
        PrintOutcome out;
        out.accepted = paint(pages, copies);
        return out;
    }
    int copiesAsked = 0;

private:
    QString m_path;
};

TEST_F(ResultSheet, APrinterThatDrawsPagesGetsTheSameDrawingAsThePdf)
{
    const QString printed = install.dir.filePath("printed.pdf");
    PageDrawingPrinter pages(printed);
    const LanguageFile file(install.langIni());
    const SheetOutcome out = produceResultSheet(sampleSheetData(), install.programFolder(),
                                                install.outputDir(), "kz", file, pages);
    EXPECT_TRUE(out.printed);
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('\n').toStdString();
    EXPECT_EQ(pages.copiesAsked, 2);
    ASSERT_TRUE(out.pdfWritten);
    const QString sheetText = pdfText(pdfWords(out.pdfPath));
    EXPECT_FALSE(sheetText.isEmpty());
    EXPECT_EQ(pdfText(pdfWords(printed)), sheetText);
    // Both copies are pages of the one job, the second the same sheet as the first.
    EXPECT_EQ(pdfInfo(printed, "Pages"), "2");
    // Equal first and last page numbers pick out one page, and "-" sends the text to standard
    // output. Page 2 is checked for content first, since two empty pages would also be equal.
    const auto pageText = [&printed](const char* page) {
        return runTool("pdftotext", {"-layout", "-f", page, "-l", page, printed, "-"});
    };
    EXPECT_FALSE(pageText("2").trimmed().isEmpty());
    EXPECT_EQ(pageText("2"), pageText("1"));
}
