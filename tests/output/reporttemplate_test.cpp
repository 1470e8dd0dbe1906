/*
 * Checks how report templates become layouts: the installed Kazakh and Russian files, text parsed
 * from memory, and files that cannot be loaded. ReportLayout::builtIn() is the yardstick
 * throughout, both as the layout the installed files must match and as the fallback. The tests
 * separate two kinds of trouble: a line that cannot be understood discards the whole template,
 * while an element with unusable measurements is dropped or trimmed alone. Either way a message
 * names the place; only a missing file passes silently.
 */
#include "output/reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// For "kz" this gives data/lang/kz_report.kvr under the source directory.
QString installedTemplate(const char* lang)
{
    return QStringLiteral(KEVO_SOURCE_DIR "/data/lang/%1_report.kvr").arg(QLatin1String(lang));
}

// Place and font of an element, without its text and its wrapping.
ReportElement placeOf(ReportElement e)
{
    // e is a copy, so the layout being compared is not changed. Text elements get the same content
    // and wrapping on both sides, which leaves only the other properties to differ; pictures and
    // lines pass through whole.
    if (auto* t = std::get_if<ReportText>(&e)) {
        t->content.clear();
        t->wordWrap = true;
    }
    return e;
}

} // namespace

TEST(ReportTemplate, KazakhTemplateFileIsTheBuiltInLayout)
{
    const TemplateOutcome kz = ReportTemplate::load(installedTemplate("kz"));
    EXPECT_TRUE(kz.fromTemplate);
    EXPECT_TRUE(kz.messages.isEmpty()) << kz.messages.join('\n').toStdString();
    const ReportLayout builtIn = ReportLayout::builtIn();
    // An ASSERT, because the loop indexes both lists with the same i.
    ASSERT_EQ(kz.layout.elements.size(), builtIn.elements.size());
    // Elements are compared one at a time so that a failure names the index.
    for (size_t i = 0; i < builtIn.elements.size(); ++i)
        EXPECT_TRUE(kz.layout.elements[i] == builtIn.elements[i]) << "element " << i;
}

TEST(ReportTemplate, RussianTemplateHasTheSamePlacesWithRussianCaptions)
{
    const TemplateOutcome ru = ReportTemplate::load(installedTemplate("ru"));
    EXPECT_TRUE(ru.fromTemplate);
    EXPECT_TRUE(ru.messages.isEmpty()) << ru.messages.join('\n').toStdString();
    const ReportLayout builtIn = ReportLayout::builtIn();
    ASSERT_EQ(ru.layout.elements.size(), builtIn.elements.size());
    QStringList captions;
    for (size_t i = 0; i < builtIn.elements.size(); ++i) {
        // Also fails when the two elements are of different kinds, so the order of kinds has to
        // match as well.
        EXPECT_TRUE(placeOf(ru.layout.elements[i]) == placeOf(builtIn.elements[i])) << "element " << i;
        if (const auto* t = std::get_if<ReportText>(&ru.layout.elements[i])) {
            const auto& kzText = std::get<ReportText>(builtIn.elements[i]).content;
            // Fields stay, captions are translated.
            if (kzText.startsWith(QLatin1Char('[')))
                EXPECT_EQ(t->content, kzText);
            else
                captions << t->content;
        }
    }
    EXPECT_EQ(captions,
              QStringList({"Результат тестирования", "Ф.И.О.:", "Должность:", "Звание:", "Наименование теста",
                           "Количество\nвопросов\nв тесте", "Количество\nправильных\nответов",
                           "Процент\nпрохождения", "Результат", "Подпись ответственного за тестирование:",
                           "Подпись тестируемого:", "Дата тестирования:"}));
}

// Sends a layout through format and parse and expects it back equal, so the two must change
// together.
TEST(ReportTemplate, FormatIsReadBackExactlyWithEscapesAndQuotes)
{
    ReportLayout l = ReportLayout::builtIn();
    ReportText t;
    // These fractions are exact in binary, so the layouts can be compared with == and no
    // tolerance.
    t.x = 1.25;
    t.y = -3.5;
    t.width = 50;
    t.height = 7.75;
    // The space means that the name has to be quoted in the file, as does the one in the picture's
    // path below.
    t.family = QStringLiteral("DejaVu Sans");
    t.sizePt = 9.5;
    t.italic = true;
    t.align = TextAlign::Right;
    t.wordWrap = false;
    // Holds what the format could confuse: a backslash followed by n, which must not turn into a
    // line break, a real line break, and the bar that also separates a text from its properties.
    t.content = QStringLiteral("a\\nb | c\nd \\/ [FIO]");
    l.elements.push_back(t);
    l.elements.push_back(ReportPicture{5, 6, 7, 8, QStringLiteral("img/my logo.jpg")});
    l.elements.push_back(ReportLine{1, 2, 3, 4, 0.5, QStringLiteral("[FIO]")});
    const TemplateOutcome back =
        ReportTemplate::parse(ReportTemplate::format(l).toUtf8(), QStringLiteral("x.kvr"));
    EXPECT_TRUE(back.messages.isEmpty()) << back.messages.join('\n').toStdString();
    EXPECT_TRUE(back.layout == l);
}

TEST(ReportTemplate, BrokenTemplateGivesTheBuiltInLayoutAndNamesFileAndLine)
{
    struct Case
    {
        const char* content;
        int line;
        const char* what;   // in the Russian message
        const char* whatKz; // in the Kazakh one
    };
    const Case cases[] = {
        {"# head\n\ncircle 1 2 3 4\n", 3, "неизвестный элемент «circle»", "белгісіз элемент «circle»"},
        {"line 0 0 10 10 1\ntext 1 2 3 4 Arial 10 bold left wrap Title\n", 2, "«|»", "«|» белгісі жоқ"},
        {"text 1 2 3 4 Arial 10 bold left wrap | ok\nline 0 0 ten 10 1\n", 2, "«ten» — не число",
         "«ten» — сан емес"},
        {"line 0 0 10 10 1 2\n", 1, "должно быть 5 полей, а их 6", "өрісі 5 болуы керек, ал 6 бар"},
        {"text 1 2 3 4 Arial 10 heavy left wrap | x\n", 1, "начертание «heavy»", "қаріп түрі «heavy»"},
        {"text 1 2 3 4 Arial 10 bold middle wrap | x\n", 1, "выравнивание «middle»", "туралау «middle»"},
        {"text 1 2 3 4 Arial 10 bold left maybe | x\n", 1, "wrap или nowrap", "wrap немесе nowrap"},
        {"text 1 2 3 4 \"Times New Roman 10 bold left wrap | x\n", 1, "незакрытая кавычка",
         "жабылмаған тырнақша"},
        {"text 1 2 3 4 Arial nan bold left wrap | x\n", 1, "«nan» — не число", "«nan» — сан емес"},
        {"line 0 0 1 1 1\nline 0 0 1 1 1\ntext 1 2 3 4 Arial 10 bold left wrap | \xD2\xE5\xF1\xF2\n", 3,
         "UTF-8", "UTF-8 кодтауында емес"},
        {"picture 1 2 3 4 emblem | x\n", 1, "только у элемента text", "тек text элементінде"},
        {"line 0 0 10 10 1 when [interruptions]\n", 1, "«if [поле]», а не «when [interruptions]»",
         "«when [interruptions]» емес, «if [өріс]»"},
        {"line 0 0 10 10 1 if interruptions\n", 1, "«if [поле]», а не «if interruptions»",
         "«if interruptions» емес, «if [өріс]»"},
        {"line 0 0 10 10 1 if []\n", 1, "«if [поле]»", "«if [өріс]»"},
        {"line 0 0 10 10 1 if [a]b]\n", 1, "«if [поле]»", "«if [өріс]»"},
        {"line 0 0 10 10 1 if [a][b]\n", 1, "«if [поле]»", "«if [өріс]»"},
        {"line 0 0 10 10 1 if\n", 1, "должно быть 5 полей, а их 6", "өрісі 5 болуы керек, ал 6 бар"},
    };
    // A folder name holding placeholders stays as it is: the line number takes no place in it.
    const QString file = QStringLiteral("/inst/%1 %2/lang/kz_report.kvr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        for (const bool kazakh : {false, true}) {
            const TemplateOutcome out = ReportTemplate::parse(
                QByteArray(c.content), file, kazakh ? QStringLiteral("kz") : QStringLiteral("ru"));
            EXPECT_FALSE(out.fromTemplate);
            EXPECT_TRUE(out.layout == ReportLayout::builtIn());
            ASSERT_EQ(out.messages.size(), 1);
            const QString m = out.messages[0];
            // The number stands before the word in Kazakh and after it in Russian: "3-жол: "
            // against "строка 3: ".
            const QString head = kazakh
                                     ? "Есеп үлгісі " + file + ", " + QString::number(c.line) + "-жол: "
                                     : "Шаблон отчёта " + file + ", строка " + QString::number(c.line) + ": ";
            EXPECT_TRUE(m.startsWith(head)) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(kazakh ? c.whatKz : c.what))) << m.toStdString();
            EXPECT_TRUE(m.endsWith(kazakh ? QStringLiteral("Парақ кірістірілген макет бойынша жасалды.")
                                          : QStringLiteral("Лист сделан по встроенному макету.")))
                << m.toStdString();
        }
    }
}

TEST(ReportTemplate, TemplateWithoutElementsOrWithTooManyGivesTheBuiltInLayout)
{
    // Comments and blank lines are valid but add no element, so this file has no errors and is
    // still refused.
    const TemplateOutcome empty = ReportTemplate::parse("# only a comment\n\n", QStringLiteral("e.kvr"));
    EXPECT_TRUE(empty.layout == ReportLayout::builtIn());
    ASSERT_EQ(empty.messages.size(), 1);
    EXPECT_TRUE(empty.messages[0].contains(QStringLiteral("e.kvr не содержит ни одного элемента")));

    QByteArray many;
    // The <= makes one line more than kMaxElements. Each line is one element, so the message has
    // to name line kMaxElements + 1, the first beyond the limit.
    for (int i = 0; i <= ReportTemplate::kMaxElements; ++i)
        many += "line 0 0 1 1 1\n";
    const TemplateOutcome tooMany = ReportTemplate::parse(many, QStringLiteral("m.kvr"));
    EXPECT_TRUE(tooMany.layout == ReportLayout::builtIn());
    ASSERT_EQ(tooMany.messages.size(), 1);
    EXPECT_TRUE(
        tooMany.messages[0].contains(QStringLiteral("строка %1").arg(ReportTemplate::kMaxElements + 1)));
}

TEST(ReportTemplate, ElementsOffThePaperAreLeftOutAndAbsurdSizesBroughtIntoRange)
{
    const QByteArray content = "text 10 10 50 5 Arial 10 bold left wrap | kept\n"        // 1
                               "text 5000 10 50 5 Arial 10 bold left wrap | gone\n"      // 2
                               "text 10 10 0 5 Arial 10 bold left wrap | no width\n"     // 3
                               "text 150 -50 1e300 100 Arial 1e9 bold left wrap | cut\n" // 4
                               "line -900 -900 -800 -800 3\n"                            // 5
                               "line -50 5 5000 5 1e9\n"                                 // 6
                               "picture 0 0 -5 5 emblem\n";                              // 7
    const TemplateOutcome out = ReportTemplate::parse(content, QStringLiteral("t.kvr"));
    // Dropped and trimmed elements do not make the template fail, unlike a line that cannot be
    // parsed.
    EXPECT_TRUE(out.fromTemplate);
    ASSERT_EQ(out.layout.elements.size(), 3u);
    const auto& cut = std::get<ReportText>(out.layout.elements[1]);
    EXPECT_EQ(cut.x, 150);
    EXPECT_EQ(cut.y, -50);
    EXPECT_EQ(cut.width, 450); // up to 600 mm
    EXPECT_EQ(cut.height, 100);
    EXPECT_EQ(cut.sizePt, 200);
    const auto& line = std::get<ReportLine>(out.layout.elements[2]);
    EXPECT_EQ(line.x1, -50);
    EXPECT_EQ(line.x2, 600);
    EXPECT_EQ(line.widthPx, 100);
    const QString all = out.messages.join(QLatin1Char('\n'));
    for (int n : {2, 3, 4, 5, 6, 7})
        EXPECT_TRUE(all.contains(QStringLiteral("t.kvr, строка %1:").arg(n))) << n << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("строка 1:")));
}

TEST(ReportTemplate, LoadGivesTheBuiltInLayoutSilentlyOnlyForAMissingFile)
{
    QTemporaryDir dir;
    // Having no template is a normal state, so there is nothing to report.
    const TemplateOutcome missing = ReportTemplate::load(dir.filePath("kz_report.kvr"));
    EXPECT_FALSE(missing.fromTemplate);
    EXPECT_TRUE(missing.messages.isEmpty());
    EXPECT_TRUE(missing.layout == ReportLayout::builtIn());

    // A folder by that name exists but cannot be read as a template, so it does not count as
    // missing and its path must appear in the message.
    QDir(dir.path()).mkdir("folder_report.kvr");
    const TemplateOutcome folder = ReportTemplate::load(dir.filePath("folder_report.kvr"));
    EXPECT_TRUE(folder.layout == ReportLayout::builtIn());
    ASSERT_EQ(folder.messages.size(), 1);
    EXPECT_TRUE(folder.messages[0].contains(dir.filePath("folder_report.kvr")))
        << folder.messages[0].toStdString();

    QFile big(dir.filePath("big_report.kvr"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    big.write(QByteArray(ReportTemplate::kMaxFileBytes + 1, '#'));
    // Closing writes out the buffered bytes, so load sees the full size.
    big.close();
    const TemplateOutcome tooBig = ReportTemplate::load(big.fileName());
    EXPECT_TRUE(tooBig.layout == ReportLayout::builtIn());
    ASSERT_EQ(tooBig.messages.size(), 1);
    EXPECT_TRUE(tooBig.messages[0].contains(big.fileName()));
}
