// One whole examinee through the real registration, test and results screens, with every text the
// examinee and the supervisor get checked against values this test works out for itself: the banks
// are decoded here, the right answers found by their "+" markers, the counts, percentages and
// verdicts computed from the pass mark of the rank. The program's own grading is never consulted.
//
// The examinee answers some questions right and some wrong, postpones some and answers them when
// they come round again, and leaves one open until the clock runs out.

#include "screensfixture.h"

#include "support/pdftools.h"

#include "platform/codepage.h"
#include "questionpanel/choicebutton.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

using namespace kevo;
using namespace kevo::testing;

namespace {

// ---------------------------------------------------------------------------------------------
// The test's own knowledge of the system: subjects, layout, texts.

struct Subject
{
    QString key;
    int count;       // questions in the test
    QString summary; // the protocol's fixed title
    bool graded;
};

const std::vector<Subject>& subjects()
{
    static const std::vector<Subject> list = {
        {"konst", 10, "Конституция Республики Казахстан", true},
        {"pravoohr", 20, "Закон о правоохранительной службе", true},
        {"ovd", 10, "Закон об ОВД", true},
        {"korrup", 10, "Закон о коррупции", true},
        {"kodeks", 10, "Кодекс чести", true},
        {"logic", 10, "Тест на логическое мышление", false},
    };
    return list;
}

// The subject of question index i (0-based) of a composed test.
int subjectOfIndex(int i)
{
    int from = 0;
    for (int s = 0; s < int(subjects().size()); ++s) {
        from += subjects()[s].count;
        if (i < from)
            return s;
    }
    return -1;
}

// What the examinee does with each question, in the order of the composed test:
// R right, W wrong, r / w postponed once (after a click on a choice) and answered right / wrong
// when it comes round again, U postponed every time and left open until the time is up.
const QString kPlan = QStringLiteral("RrRWRRwRRW"           // konst: 7 right
                                     "RRWRRrRWRRWRRwRWRRWW" // pravoohr: 13 right
                                     "RRURRRRWrR"           // ovd: 8 right, one open
                                     "WRRwRRWRRW"           // korrup: 6 right
                                     "RRRrRRRRWR"           // kodeks: 9 right
                                     "WRWWrWWRWw");         // logic: 3 right
// The right answers per subject the plan gives; checked against the plan and against the markers.
const int kRightPerSubject[] = {7, 13, 8, 6, 9, 3};

struct Language
{
    QString code;
    QString section; // the language file's text for this language
    QMap<QString, QString> texts;
    int rank;
    QString rankText;
    QStringList typed;    // surname, name, patronymic, position as typed
    QStringList capitals; // the same as the screens show them
    QString fileStem;
    QString title;      // the sheet's title in this language's template
    QLocale timeLocale; // the test language's locale, for a system locale without a country
};

// The subject's full name: the language file's text, or the built-in name when the key is missing.
QString fullName(const Language& lang, int s)
{
    static const QString defaults[] = {"Конституция",  "Закон \"О правоохранительной службе\"",
                                       "Закон об ОВД", "Закон о коррупции",
                                       "Кодекс чести", "Тест на логическое мышление"};
    return lang.texts.value("str[" + subjects()[s].key + "]", defaults[s]);
}

// The results screen's caption of a subject: the language file's text or the label's design text.
QString resultsCaption(const Language& lang, int s)
{
    static const QString design[] = {"Конституция", "Правоохранка", "ОВД",
                                     "lblKorrup",   "lblKodeks",    "lblLogic"};
    return lang.texts.value("str[" + subjects()[s].key + "]", design[s]);
}

QString text(const Language& lang, const QString& key, const QString& defaultText)
{
    return lang.texts.value(key, defaultText);
}

Language kazakh()
{
    Language l;
    l.code = "kz";
    l.texts = {{"frmSecondlblFirst", "ҚР ІІМ Нелдор ПД"},
               {"frmSecondlblStates", "Нелдор облысы, Әулие-Ата ауданы"},
               {"str[konst]", "ҚР Конституциясы"},
               {"str[pravoohr]", "Құқық қорғау қызметі туралы заң"},
               {"str[ovd]", "ІІО туралы заң"},
               {"str[korrup]", "Сыбайлас жемқорлыққа қарсы іс-қимыл"},
               {"str[kodeks]", "Ар-намыс кодексі"},
               {"str[logic]", "Логикалық ойлау"},
               {"yes", "өтті"},
               {"no", "өтпеді"},
               {"testendtitle", "Назар аударыңыз"},
               {"fiveminutes", "5 минут қалды!!!"},
               {"testend", "Уақыт бітті"},
               {"appelanswer", "Тестіленуші жауап берді: "},
               {"appelbal", "Жауап үшін балл: "},
               {"frmLastbtnClose", "Шығу"}};
    l.rank = 4; // the five lowest ranks: 50 %
    l.rankText = "СТАРШИНА";
    l.typed = {"  әбілқайыров ", "үміт", "ғалымұлы", " аға инспектор "};
    l.capitals = {"ӘБІЛҚАЙЫРОВ", "ҮМІТ", "ҒАЛЫМҰЛЫ", "АҒА ИНСПЕКТОР"};
    l.fileStem = "ӘБІЛҚАЙЫРОВ_ҮМІТ_ҒАЛЫМҰЛЫ";
    l.title = "Тестілеу нәтижесі";
    l.timeLocale = QLocale(QLocale::Kazakh, QLocale::Kazakhstan);
    return l;
}

Language russian()
{
    Language l;
    l.code = "ru";
    // No "str[korrup]" and no "appelbal": the built-in texts stand in for them.
    l.texts = {{"frmSecondlblFirst", "МВД РК, ДП Нелдорской области"},
               {"frmSecondlblStates", "Нелдорская область"},
               {"str[konst]", "Конституция РК"},
               {"str[pravoohr]", "Правоохранительная служба"},
               {"str[ovd]", "Закон об органах внутренних дел"},
               {"str[kodeks]", "Кодекс этики"},
               {"str[logic]", "Логика"},
               {"yes", "сдан"},
               {"no", "не сдан"},
               {"testendtitle", "Внимание!"},
               {"fiveminutes", "Осталось пять минут"},
               {"testend", "Время вышло"},
               {"appelanswer", "Ответ тестируемого: "},
               {"frmLastbtnClose", "Выйти"}};
    l.rank = 5; // from ПРАПОРЩИК up: 70 %
    l.rankText = "ПРАПОРЩИК";
    l.typed = {"петров", "  пётр", "петрович ", "участковый инспектор"};
    l.capitals = {"ПЕТРОВ", "ПЁТР", "ПЕТРОВИЧ", "УЧАСТКОВЫЙ ИНСПЕКТОР"};
    l.fileStem = "ПЕТРОВ_ПЁТР_ПЕТРОВИЧ";
    l.title = "Результат тестирования";
    l.timeLocale = QLocale(QLocale::Russian, QLocale::Russia);
    return l;
}

// The language file's section of one language (values that end in a blank are quoted).
QString sectionText(const Language& lang)
{
    QString out = "[" + lang.code + "]\n";
    for (auto it = lang.texts.cbegin(); it != lang.texts.cend(); ++it) {
        const QString& v = it.value();
        out += it.key() + "=" + (v.endsWith(' ') ? "\"" + v + "\"" : v) + "\n";
    }
    return out;
}

// The locale of the time and date texts: the system's, unless it names no country (C, POSIX);
// then the test language's.
QLocale timeAndDateLocale(const Language& lang)
{
    const QLocale system = QLocale::system();
    return system.territory() == QLocale::AnyTerritory ? lang.timeLocale : system;
}

// The long time texts of every second from `from` to `to`, as the locale writes them without a
// time zone.
std::set<QString> timeTextsBetween(const QLocale& locale, QTime from, QTime to)
{
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    const QString format =
        locale.timeFormat(QLocale::LongFormat).replace(zone, QStringLiteral(" ")).trimmed();
    std::set<QString> texts;
    for (QTime t = QTime(from.hour(), from.minute(), from.second()); t <= to && t.isValid();
         t = t.addSecs(1)) {
        texts.insert(locale.toString(t, format));
        if (t == QTime(23, 59, 59))
            break;
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------
// Banks: written here, decoded here.

struct Block
{
    QStringList lines; // tag line, question, answers with markers (the terminator not included)
    QString question() const { return lines.value(1); }
    QStringList answers() const { return lines.mid(2); }
};

// Bank text of one subject: a loose line before the first block, blank lines between blocks, tag
// lines with more text after the tag, terminators with more text after "\/", 2 to 5 answers with
// the "+" in changing places, and in logic one question with two right answers.
QString bankSource(const Language& lang, int s)
{
    const Subject& subject = subjects()[s];
    const bool kz = lang.code == "kz";
    static const QString letters = QStringLiteral("АӘБВГ");
    QStringList lines;
    lines << (kz ? "Сұрақтар банкі: " : "Банк вопросов: ") + subject.key;
    for (int k = 1; k <= subject.count; ++k) {
        lines << (k % 3 == 0 ? QString("[%1]").arg(subject.key)
                             : QString("[%1] %2-%3").arg(subject.key, kz ? "бөлім" : "раздел").arg(k));
        lines << (kz ? QString("%1 пәні бойынша %2-сұрақ: қай жауап дұрыс?").arg(subject.key).arg(k)
                     : QString("Вопрос %2 по предмету %1: какой ответ верен?").arg(subject.key).arg(k));
        const int answers = 2 + (k * 7 + s) % 4;
        const int right = (k * 3 + s) % answers;
        for (int a = 0; a < answers; ++a) {
            const bool plus = a == right || (subject.key == "logic" && k == 4 && a == answers - 1);
            lines << QString(plus ? "+" : "-") +
                         (kz ? QString("%1 нұсқасы, %2-сұраққа").arg(letters[a]).arg(k)
                             : QString("Вариант %1 к вопросу %2").arg(letters[a]).arg(k));
        }
        lines << (k % 4 == 0 ? QStringLiteral("\\/ end") : QStringLiteral("\\/")) << QString();
    }
    return lines.join("\r\n") + "\r\n";
}

// Decodes a bank file: groups of six characters, the middle four a UTF-16 code unit in hex.
QStringList decodeBankFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString stream;
    for (const QString& line : QString::fromLatin1(file.readAll()).split(QRegularExpression("\r\n|\r|\n")))
        stream += line + "\r\n";
    if (stream.endsWith("\r\n\r\n"))
        stream.chop(2); // a final line break of the file adds no line
    QString decoded;
    for (qsizetype g = 0; g + 6 <= stream.size(); g += 6) {
        bool ok = false;
        const ushort unit = stream.mid(g + 1, 4).toUShort(&ok, 16);
        if (!ok || unit == 0)
            break;
        decoded += QChar(unit);
    }
    QStringList lines = decoded.split(QRegularExpression("\r\n|\r|\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The blocks of decoded bank lines, by question text.
std::map<QString, Block> blocksOf(const QStringList& lines, const QString& key)
{
    std::map<QString, Block> blocks;
    const QString tag = "[" + key + "]";
    for (qsizetype g = 0; g < lines.size(); ++g) {
        if (!lines[g].contains(tag))
            continue;
        Block b;
        for (qsizetype i = g; i < lines.size() && !lines[i].startsWith("\\/"); ++i)
            b.lines << lines[i];
        blocks[b.question()] = b;
    }
    return blocks;
}

// ---------------------------------------------------------------------------------------------

// A field of the sheet's layout: its box (millimetres, printable area) and the text it must show.
struct SheetField
{
    QString what;
    double x, y, width;
    bool centred;
    QString text;
};

constexpr double kGapX = 2 * 25.4 / 96;
constexpr double kGapY = 1 * 25.4 / 96;

class GoldenCycle : public ScreensTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!havePopplerTools(&reason))
            GTEST_SKIP() << reason.toStdString();
        // The protocol in UTF-8, whatever the locale of the test run says.
        setAnsiCodePageOverride(QStringLiteral("UTF-8"));
    }
    void TearDown() override { setAnsiCodePageOverride(QString()); }

    void makeSeededRegistration()
    {
        ScreenEnvironment env = environment();
        env.makeRandom = [] { return std::make_unique<SeededRandom>(); };
        m_program = std::make_unique<Program>(env);
        m_program->start();
    }

    void installTemplates()
    {
        for (const char* name : {"kz_report.kvr", "ru_report.kvr"}) {
            const QString to = m_install.path(QStringLiteral("lang/") + QLatin1String(name));
            QFile::remove(to);
            ASSERT_TRUE(QFile::copy(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/") + QLatin1String(name), to));
        }
    }

    void writeBanks(const Language& lang)
    {
        for (int s = 0; s < int(subjects().size()); ++s) {
            QDir().mkpath(m_install.path("subdivision/" + lang.code));
            QFile file(m_install.path(QString("subdivision/%1/%2.tst").arg(lang.code, subjects()[s].key)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(encodeBank(bankSource(lang, s)));
        }
    }

    std::vector<std::map<QString, Block>> readBanks(const Language& lang)
    {
        std::vector<std::map<QString, Block>> banks;
        for (const Subject& subject : subjects()) {
            banks.push_back(blocksOf(
                decodeBankFile(m_install.path(QString("subdivision/%1/%2.tst").arg(lang.code, subject.key))),
                subject.key));
            EXPECT_EQ(int(banks.back().size()), subject.count) << subject.key.toStdString();
        }
        return banks;
    }

    // The shown choice whose caption is text.
    QAbstractButton* shownChoice(TestScreen* test, const QString& text)
    {
        QAbstractButton* found = nullptr;
        for (int c = 1; c <= 6; ++c) {
            auto* rb = child<QAbstractButton>(test, QStringLiteral("Rb%1").arg(c).toLatin1().constData());
            if (rb->isVisibleTo(test) && rb->text() == text)
                found = rb;
        }
        return found;
    }

    QStringList shownChoices(TestScreen* test)
    {
        QStringList texts;
        for (int c = 1; c <= 6; ++c) {
            auto* rb = child<QAbstractButton>(test, QStringLiteral("Rb%1").arg(c).toLatin1().constData());
            if (rb->isVisibleTo(test))
                texts << rb->text();
        }
        return texts;
    }

    void checkSheet(const QString& pdfPath, const std::vector<SheetField>& fields)
    {
        const std::vector<PdfWord> words = pdfWords(pdfPath);
        ASSERT_FALSE(words.empty()) << "no text in " << pdfPath.toStdString();
        for (const SheetField& f : fields) {
            SCOPED_TRACE((f.what + ": " + f.text).toStdString());
            // The words on the field's first line inside its box, left to right, are its text.
            std::vector<PdfWord> cell;
            for (const PdfWord& w : words) {
                if (std::abs(w.yMin - (f.y + kGapY)) <= 1.0 && w.xMin >= f.x - 1 &&
                    w.xMax <= f.x + f.width + 1)
                    cell.push_back(w);
            }
            std::sort(cell.begin(), cell.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
            QStringList texts;
            for (const PdfWord& w : cell)
                texts << w.text;
            EXPECT_EQ(texts.join(' '), f.text) << "the whole sheet: " << pdfText(words).toStdString();
            if (cell.empty())
                continue;
            if (f.centred)
                EXPECT_NEAR((cell.front().xMin + cell.back().xMax) / 2, f.x + f.width / 2, 1.0);
            else
                EXPECT_NEAR(cell.front().xMin, f.x + kGapX, 1.0);
        }
        EXPECT_FALSE(pdfText(words).contains('['))
            << "a field left unfilled: " << pdfText(words).toStdString();
    }
};

} // namespace

TEST_P(GoldenCycle, WholeExamineeGivesTheWorkedOutScreenSheetAndProtocol)
{
    const Language lang = QLatin1String(GetParam()) == QLatin1String("kz") ? kazakh() : russian();
    ASSERT_EQ(kPlan.size(), 70);

    m_install.writeLanguageFile(sectionText(kazakh()) + sectionText(russian()));
    installTemplates();
    writeBanks(lang);
    const std::vector<std::map<QString, Block>> banks = readBanks(lang);

    // Registration.
    makeSeededRegistration();
    if (lang.code == "ru")
        QTest::mouseClick(child<QRadioButton>(&registration(), "ru"), Qt::LeftButton);
    fillIn(lang.typed[0], lang.typed[1], lang.typed[2], lang.rank, lang.typed[3]);
    const QTime beforeStart = QTime::currentTime();
    const QDate firstDate = QDate::currentDate();
    pressStart();
    const QTime afterStart = QTime::currentTime();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(child<QLabel>(test, "lblSerName")->text(), lang.capitals[0]);
    EXPECT_EQ(child<QLabel>(test, "lblZvanie")->text(), lang.rankText);

    // The test: each question is looked up in the decoded banks; the choice is made by marker.
    std::vector<Block> drawn(70);
    std::vector<QString> chosen(70);
    std::vector<int> score(70, 0);
    std::vector<int> visits(70, 0);
    std::set<int> open;
    for (int i = 0; i < 70; ++i)
        open.insert(i);
    std::set<QString> seen;
    int current = 0;
    QString answersCaption;
    auto* next = child<QPushButton>(test, "btnNext");
    auto* prev = child<QPushButton>(test, "btnPrev");
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(::testing::Message() << "question index " << current);
        ASSERT_EQ(child<QLabel>(test, "lblNumberQuestion")->text(), QString::number(current + 1));
        ASSERT_EQ(child<QProgressBar>(test, "ProgBar")->value(), 70 - int(open.size()));
        const int s = subjectOfIndex(current);
        const QString question = child<QPlainTextEdit>(test, "mem_vopros")->toPlainText();
        const auto found = banks[s].find(question);
        ASSERT_NE(found, banks[s].end())
            << "not a question of " << subjects()[s].key.toStdString() << ": " << question.toStdString();
        const Block& block = found->second;
        if (visits[current] == 0) {
            ASSERT_TRUE(seen.insert(question).second) << "drawn twice: " << question.toStdString();
            drawn[current] = block;
        }
        // The subject's name; without its key the caption stays as the question before left it.
        if (lang.texts.contains("str[" + subjects()[s].key + "]"))
            answersCaption = fullName(lang, s);
        EXPECT_EQ(child<QGroupBox>(test, "grpRb")->title(), answersCaption);
        QStringList answerTexts;
        for (const QString& a : block.answers())
            answerTexts << a.mid(1);
        EXPECT_EQ(shownChoices(test), answerTexts);
        EXPECT_FALSE(next->isEnabled());

        const QChar action = kPlan[current];
        const auto advance = [&] {
            auto after = open.upper_bound(current);
            current = after != open.end() ? *after : *open.begin();
        };
        if (action == 'U' || ((action == 'r' || action == 'w') && visits[current] == 0)) {
            if (open.size() == 1) {
                EXPECT_FALSE(prev->isEnabled()) << "the last open question cannot be postponed";
                break;
            }
            if (action != 'U') // a choice made and then postponed records nothing
                QTest::mouseClick(shownChoice(test, answerTexts.first()), Qt::LeftButton);
            ++visits[current];
            QTest::mouseClick(prev, Qt::LeftButton);
            advance();
            continue;
        }
        // Right: the last answer line marked "+"; wrong: the last one marked otherwise.
        const bool wantRight = action == 'R' || action == 'r';
        QString line;
        for (const QString& a : block.answers()) {
            if ((a.startsWith('+')) == wantRight)
                line = a;
        }
        ASSERT_FALSE(line.isEmpty());
        QAbstractButton* choice = shownChoice(test, line.mid(1));
        ASSERT_NE(choice, nullptr) << line.toStdString();
        QTest::mouseClick(choice, Qt::LeftButton);
        ASSERT_TRUE(next->isEnabled());
        chosen[current] = line.mid(1);
        score[current] = line.startsWith('+') ? 1 : 0;
        ++visits[current];
        open.erase(current);
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_TRUE(!open.empty()) << "the plan leaves one question for the clock";
        advance();
    }
    ASSERT_EQ(open.size(), 1u);
    const int leftOpen = *open.begin();
    EXPECT_EQ(kPlan[leftOpen], 'U');
    EXPECT_EQ(resultsScreen(), nullptr);

    // The clock runs out: one tick a call, from 1:10:0 down to 0:0:0.
    m_boxes.shown.clear();
    const QTime beforeEnd = QTime::currentTime();
    int ticks = 0;
    while (resultsScreen() == nullptr && ticks < 4300) {
        test->tick();
        ++ticks;
    }
    const QTime afterEnd = QTime::currentTime();
    const QDate lastDate = QDate::currentDate();
    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr) << "the time ran out and no results screen came";
    EXPECT_LE(ticks, 4200);
    EXPECT_EQ(child<QLabel>(test, "lblTime")->text(), "0:0:0") << "the test ended before its time was up";
    EXPECT_TRUE(last->isVisible());
    EXPECT_FALSE(test->isVisible());
    QStringList boxTexts;
    for (const ShownBox& box : m_boxes.shown)
        boxTexts << box.text;
    ASSERT_EQ(m_boxes.shown.size(), 2) << boxTexts.join(" | ").toStdString();
    EXPECT_EQ(m_boxes.shown[0].caption, text(lang, "testendtitle", ""));
    EXPECT_EQ(m_boxes.shown[0].text, text(lang, "fiveminutes", ""));
    EXPECT_EQ(m_boxes.shown[1].caption, text(lang, "testendtitle", ""));
    EXPECT_EQ(m_boxes.shown[1].text, text(lang, "testend", ""));

    // The worked-out results: counts by the markers of the chosen lines, marks by the rank.
    const int mark = lang.rank <= 4 ? 50 : 70;
    std::vector<int> right(subjects().size(), 0);
    for (int i = 0; i < 70; ++i)
        right[subjectOfIndex(i)] += score[i];
    std::vector<QString> verdict(subjects().size());
    bool allPassed = true;
    for (size_t s = 0; s < subjects().size(); ++s) {
        EXPECT_EQ(right[s], kRightPerSubject[s]) << subjects()[s].key.toStdString();
        const bool passed = right[s] * 100 >= mark * subjects()[s].count;
        if (subjects()[s].graded) {
            verdict[s] = passed ? text(lang, "yes", "пройден") : text(lang, "no", "не пройден");
            allPassed = allPassed && passed;
        }
    }
    EXPECT_EQ(allPassed, lang.code == "kz") << "the two runs are meant to show both overall verdicts";
    const QString overall = allPassed ? text(lang, "yes", "пройден") : text(lang, "no", "не пройден");

    // Results screen.
    EXPECT_EQ(child<QLabel>(last, "lblFirst")->text(), text(lang, "frmSecondlblFirst", ""));
    EXPECT_EQ(child<QLabel>(last, "lblStates")->text(), text(lang, "frmSecondlblStates", ""));
    EXPECT_EQ(child<QLabel>(last, "lblSerName")->text(), lang.capitals[0]);
    EXPECT_EQ(child<QLabel>(last, "lblName")->text(), lang.capitals[1]);
    EXPECT_EQ(child<QLabel>(last, "lblLastName")->text(), lang.capitals[2]);
    EXPECT_EQ(child<QLabel>(last, "lblDolzhnost")->text(), lang.capitals[3]);
    EXPECT_EQ(child<QLabel>(last, "lblZvanie")->text(), lang.rankText);
    EXPECT_EQ(child<QPushButton>(last, "btnClose")->text(), text(lang, "frmLastbtnClose", "Выход"));
    const char* captionLabels[] = {"lblKonst", "lblPravoohr", "lblOvd", "lblKorrup", "lblKodeks", "lblLogic"};
    const char* verdictLabels[] = {"lblResultKonst", "lblResultPravoohr", "lblResultOvd", "lblResultKorrup",
                                   "lblResultKodeks"};
    for (size_t s = 0; s < subjects().size(); ++s) {
        SCOPED_TRACE(subjects()[s].key.toStdString());
        EXPECT_EQ(child<QLabel>(last, captionLabels[s])->text(), resultsCaption(lang, int(s)));
        if (subjects()[s].graded) {
            EXPECT_EQ(child<QLabel>(last, verdictLabels[s])->text(), verdict[s]);
        }
    }

    // The date of the sheet and the protocol (the locale's short form, its year in four digits:
    // a result sheet is a legal document), and the times of the protocol.
    const QLocale locale = timeAndDateLocale(lang);
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    dateFormat.replace(QRegularExpression("(?<!y)yy(?!y)"), "yyyy");
    const std::set<QString> dates = {locale.toString(firstDate, dateFormat),
                                     locale.toString(lastDate, dateFormat)};

    // Result sheet: every field of the layout at its place.
    const QString fio = lang.capitals[0] + " " + lang.capitals[1] + " " + lang.capitals[2];
    const QString sheetPath = m_install.outputDir() + "result/" + lang.fileStem + ".PDF";
    EXPECT_EQ(last->sheetPath(), sheetPath);
    ASSERT_TRUE(QFileInfo(sheetPath).isFile());
    QString sheetDate = *dates.begin();
    if (dates.size() > 1 && pdfText(pdfWords(sheetPath)).contains(*dates.rbegin()))
        sheetDate = *dates.rbegin(); // the test ran over midnight
    std::vector<SheetField> fields = {
        {"title", 3, 4, 190, true, lang.title},
        {"first", 2, 20, 187, false, text(lang, "frmSecondlblFirst", "")},
        {"states", 2, 30, 187, false, text(lang, "frmSecondlblStates", "")},
        {"FIO", 46, 50, 143, false, fio},
        {"dolzhnost", 46, 70, 143, false, lang.capitals[3]},
        {"zvanie", 46, 84, 156, false, lang.rankText},
        {"yesno", 160, 177, 28, true, overall},
        {"DATE", 164, 242, 28, false, sheetDate},
    };
    for (size_t s = 0; s < subjects().size(); ++s) {
        const Subject& subject = subjects()[s];
        const double y = 115 + 8 * double(s);
        ASSERT_EQ(right[s] * 100 % subject.count, 0);
        fields.push_back({subject.key, 2, y, 87, false, resultsCaption(lang, int(s))});
        fields.push_back({"vpr_" + subject.key, 90, y, 22, true, QString::number(subject.count)});
        fields.push_back({"result_" + subject.key, 114, y, 22, true, QString::number(right[s])});
        fields.push_back(
            {"proc_" + subject.key, 139, y, 21, true, QString::number(right[s] * 100 / subject.count)});
        // Logic has no verdict: its cell stays empty.
        fields.push_back({"yesno_" + subject.key, 163, y, 25, true, subject.graded ? verdict[s] : QString()});
    }
    checkSheet(sheetPath, fields);
    ASSERT_EQ(m_jobs->size(), 1);
    EXPECT_EQ((*m_jobs)[0].path, sheetPath);
    EXPECT_EQ((*m_jobs)[0].copies, 2);

    // Appeal protocol, byte for byte.
    const QString protocolPath = m_install.outputDir() + "appel/" + lang.fileStem + ".TXT";
    EXPECT_EQ(last->protocolPath(), protocolPath);
    QFile protocol(protocolPath);
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    const QByteArray bytes = protocol.readAll();
    const QList<QByteArray> written = bytes.split('\n');
    ASSERT_GT(written.size(), 4);
    const QString timebegin = QString::fromUtf8(written[1]).chopped(1);
    const QString timeend = QString::fromUtf8(written[2]).chopped(1);
    const QString date = QString::fromUtf8(written[3]).chopped(1);
    EXPECT_EQ(timeTextsBetween(locale, beforeStart, afterStart).count(timebegin), 1u)
        << "begin " << timebegin.toStdString() << " is no time of the composition in "
        << locale.name().toStdString();
    EXPECT_EQ(timeTextsBetween(locale, beforeEnd, afterEnd).count(timeend), 1u)
        << "end " << timeend.toStdString() << " is no time of the last tick in "
        << locale.name().toStdString();
    EXPECT_EQ(dates.count(date), 1u) << date.toStdString();

    QStringList lines;
    lines << "/\\" + fio << timebegin << timeend << date << " ";
    for (int i = 0; i < 70; ++i) {
        const int s = subjectOfIndex(i);
        lines << fullName(lang, s) << drawn[i].lines.mid(1);
        lines << " " << text(lang, "appelanswer", "Тестируемый ответил: ") + chosen[i]
              << text(lang, "appelbal", "Балл за ответ: ") + QString::number(score[i]) << QString(55, '-')
              << " ";
    }
    for (size_t s = 0; s < subjects().size(); ++s) {
        lines << QString("По предмету \"%1\" экзаменуемый ответил на %2 вопрос(а) из %3")
                     .arg(subjects()[s].summary)
                     .arg(right[s])
                     .arg(subjects()[s].count)
              << " ";
    }
    lines << QString(71, '=') << " "
          << "\\/";
    const QByteArray expected = (lines.join("\r\n") + "\r\n").toUtf8();
    EXPECT_EQ(chosen[leftOpen], QString());
    if (bytes != expected) {
        const QStringList got = QString::fromUtf8(bytes).split("\r\n");
        for (qsizetype i = 0; i < std::max(got.size(), lines.size()); ++i) {
            if (got.value(i) != lines.value(i)) {
                ADD_FAILURE() << "protocol line " << i + 1 << ": \"" << got.value(i).toStdString()
                              << "\", expected \"" << lines.value(i).toStdString() << "\"";
                break;
            }
        }
        ADD_FAILURE() << "the protocol differs from the worked-out one";
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, GoldenCycle, ::testing::Values("kz", "ru"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
