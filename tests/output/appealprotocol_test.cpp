/*
 * Checks the lines protocolLines builds from an exam record and a text source, and the file
 * writeAppealProtocol makes of them in the "appel" folder below the output folder. Most tests
 * share one small record and one small set of texts, so the stored fixtures and the line indexes
 * depend on both: a change to either moves them. Tests that compare bytes first set a code page
 * override, which outlasts the test and is reset by the fixture class. The last test covers
 * interruptions, both as closing lines of the protocol and as the one line of the result sheet.
 */
#include "outputfakes.h"

#include "core/failure.h"
#include "localisation/languagefile.h"
#include "output/appealprotocol.h"
#include "output/interruptions.h"
#include "platform/codepage.h"
#include "platform/textrules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Lines fill the slots from 0 in the order given; slots after the last line stay as a new
// QuestionBlock has them.
QuestionBlock block(std::initializer_list<const char*> lines)
{
    QuestionBlock b;
    int slot = 0;
    for (const char* l : lines)
        b[slot++] = QString::fromUtf8(l);
    return b;
}

// A short Kazakh test: two konst questions, one pravoohr left unanswered, one ovd whose question
// names two tags, one logic whose block has no terminator; korrup and kodeks have none.
ExamRecord shortTest()
{
    ExamRecord s;
    s.language = QStringLiteral("kz");
    // The counts are set before allocate() and add up to 2 + 1 + 1 + 1 = 5, matching the blocks 0
    // to 4 and the five answers filled in after it.
    s.questionCount(CategoryId::konst) = 2;
    s.questionCount(CategoryId::pravoohr) = 1;
    s.questionCount(CategoryId::ovd) = 1;
    s.questionCount(CategoryId::logic) = 1;
    // Set by hand to agree with the answers below: one '+' in konst and one in ovd.
    s.rightCount(CategoryId::konst) = 1;
    s.rightCount(CategoryId::ovd) = 1;
    s.examinee = Examinee::fromEntries(u"ӘБІЛҚАЙЫРОВ", u"ҮМІТ", u"ҒАЛЫМҰЛЫ", u"ИНСПЕКТОР", "МАЙОР", 11);
    s.date = QDate(2026, 3, 7);
    s.startTime = QStringLiteral("10:00:00");
    s.allocate();
    s.questions[0] = block({"[konst] 1", "Қазақстанның астанасы?", "+Астана", "-Алматы", "\\/"});
    s.questions[1] = block({"[konst]", "Сұрақ, жауабында тег бар", "-Жауап [ovd] ішінде", "+Дұрыс", "\\/"});
    s.questions[2] = block({"[pravoohr]", "Сұрақ?", "+Иә", "-Жоқ", "-Білмеймін", "\\/"});
    s.questions[3] = block({"[ovd]", "Line with [korrup] and [ovd]", "+Иә", "\\/"});
    s.questions[4] = block({"[logic]", "Логикалық сұрақ", "+1", "-2", "-3", "-4", "-5", "-6"});
    // One entry for each block, in the same order. The number is the place of the chosen answer
    // counted from 1, and the sign is the one before that answer in the block: 2 in the logic
    // question is "-2". The empty entry is the question left unanswered.
    s.answers = {{true, 1, "Астана", QLatin1Char('+')},
                 {true, 1, "Жауап [ovd] ішінде", QLatin1Char('-')},
                 {},
                 {true, 1, "Иә", QLatin1Char('+')},
                 {true, 2, "2", QLatin1Char('-')}};
    return s;
}

// The language file of the test: konst and ovd named, pravoohr empty, logic and the score prefix
// missing.
MapTextSource shortTestTexts()
{
    MapTextSource t;
    t.values.insert("kz/str[konst]", "Қазақстан Республикасының Конституциясы");
    t.values.insert("kz/str[pravoohr]", "");
    t.values.insert("kz/str[ovd]", "ІІО туралы заң");
    t.values.insert("kz/appelanswer", "Тестіленуші жауабы: ");
    // A decoy: the kz score prefix is missing, and this text in a protocol would show that the
    // lookup had strayed into the other language.
    t.values.insert("ru/appelbal", "not this section: ");
    return t;
}

// A fixture that cannot be read gives a telling text instead of nothing, so it cannot match a
// protocol that is empty or was never written.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(KEVO_TEST_DATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing fixture");
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AppealProtocol : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so one test's code page does not reach the next.
    void TearDown() override { setAnsiCodePageOverride(QString()); }

    QStringList lines() const { return protocolLines(shortTest(), shortTestTexts()); }

    QTemporaryDir dir;
    // The "exam" folder is not made here, so writeAppealProtocol has to create it together with
    // "appel". The closing slash is needed because paths are joined by plain concatenation.
    QString outputDir() const { return dir.path() + "/exam/"; }
};

} // namespace

TEST_F(AppealProtocol, FileMatchesTheFixtureByteForByteInEachCodePage)
{
    const struct
    {
        const char* codePage;
        const char* fixture;
    } cases[] = {{"UTF-8", "protocol_utf8.txt"}, {"windows-1251", "protocol_cp1251.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        setAnsiCodePageOverride(QString::fromLatin1(c.codePage));
        // Both passes write to the same path, so the second also replaces the file of the first.
        const QString path = writeAppealProtocol(lines(), outputDir(), shortTest().examinee);
        EXPECT_EQ(path,
                  QDir::toNativeSeparators(outputDir() + "appel/" +
                                           examineeFileName("ӘБІЛҚАЙЫРОВ", "ҮМІТ", "ҒАЛЫМҰЛЫ", ".txt")));
        const QByteArray written = readAll(path);
        // The fixture's date line holds 07.03.2026; the file holds the date in the form of the day.
        QByteArray expected = fixture(c.fixture);
        // The line ends on both sides tie the replacement to a whole line. toAnsi uses the
        // override set above, so the date gets the same encoding as the written file.
        expected.replace("\r\n07.03.2026\r\n",
                         "\r\n" + toAnsi(shortDateText(QDate(2026, 3, 7), "kz")) + "\r\n");
        EXPECT_EQ(written, expected);
        // Shown line by line when they differ.
        if (written != expected) {
            const QList<QByteArray> a = written.split('\n'), b = expected.split('\n');
            // Compares the lines both have and stops at the first difference. If one is just
            // longer, the EXPECT above is what reports it.
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                ASSERT_EQ(a[i], b[i]) << "line " << i + 1;
        }
    }
}

TEST_F(AppealProtocol, EmptyValuesAreEmptyLinesOnlyTheSeparatorsHoldOneBlank)
{
    const QStringList l = lines();
    EXPECT_EQ(l[2], "");  // timeend never set
    EXPECT_EQ(l[23], ""); // str[pravoohr] present and empty: the tag line of question 3
    EXPECT_EQ(l.last(), "\\/");

    setAnsiCodePageOverride("UTF-8");
    // Each string becomes one line ended by CR LF, so splitting at LF keeps the indexes of the
    // list and leaves a CR at the end of each line.
    const QList<QByteArray> written =
        readAll(writeAppealProtocol(l, outputDir(), shortTest().examinee)).split('\n');
    EXPECT_EQ(written[2], "\r");
    EXPECT_EQ(written[23], "\r");
    EXPECT_EQ(written[4], " \r"); // the blank after the header
}

TEST_F(AppealProtocol, ShortStateArraysGiveEmptyGroupsNotACrash)
{
    ExamRecord s;
    s.language = "ru";
    // allocate() is deliberately not called, so the count promises two questions that the arrays
    // do not hold.
    s.questionCount(CategoryId::kodeks) = 2; // no blocks, answers or scores behind the count
    const QStringList l = protocolLines(s, MapTextSource());
    const QStringList group = {" ", "Тестируемый ответил: ", "Балл за ответ: 0", QString(55, '-'), " "};
    EXPECT_EQ(l.mid(5, 5), group);
    EXPECT_EQ(l.mid(10, 5), group);
    EXPECT_EQ(l[15],
              "По предмету \"Конституция Республики Казахстан\" экзаменуемый ответил на 0 вопрос(а) из 0");
}

TEST_F(AppealProtocol, SecondProtocolOfTheSameNameReplacesTheFirstWhole)
{
    setAnsiCodePageOverride("UTF-8");
    const QString path = writeAppealProtocol(lines(), outputDir(), shortTest().examinee);
    // The second protocol is much shorter, so writing over the first without cutting it would
    // leave its tail behind.
    writeAppealProtocol({"short"}, outputDir(), shortTest().examinee);
    EXPECT_EQ(readAll(path), "short\r\n");
}

TEST_F(AppealProtocol, FailedWriteThrowsAClearMessageAndLeavesNothingBehind)
{
    setAnsiCodePageOverride("UTF-8");
    const QString name = examineeFileName("ӘБІЛҚАЙЫРОВ", "ҮМІТ", "ҒАЛЫМҰЛЫ", ".txt");
    const QString path = outputDir() + "appel/" + name;
    const auto expectFailure = [&]() {
        try {
            writeAppealProtocol(lines(), outputDir(), shortTest().examinee);
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.message().startsWith("Не удалось записать протокол апелляции " + path + ": "))
                << e.message().toStdString();
            // Something must follow the colon: the cause of the failure, not just the path.
            EXPECT_GT(e.message().size(), ("Не удалось записать протокол апелляции " + path + ": ").size());
        }
    };

    // "appel" is a file: the folder cannot be made.
    QDir().mkpath(outputDir());
    QFile blocker(outputDir() + "appel");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    expectFailure();
    EXPECT_EQ(readAll(outputDir() + "appel"), "not a folder");
    // Hidden files are listed too, so a temporary copy with a dot in front of its name would be
    // noticed.
    EXPECT_EQ(QDir(outputDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"appel"});

    // The protocol's own name is taken by a folder: the written copy cannot take its place and
    // is removed again.
    QFile::remove(outputDir() + "appel");
    // The inner folder makes the blocking one non-empty, and finding it afterwards shows that
    // nothing was deleted to make room for the protocol.
    QDir().mkpath(path + "/inside");
    expectFailure();
    EXPECT_TRUE(QDir(path + "/inside").exists());
    EXPECT_TRUE(QDir(outputDir() + "appel").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(AppealProtocol, AnInterruptedTestEndsWithItsInterruptionsInTheTestLanguage)
{
    ExamRecord interrupted = shortTest();
    const QDate day(2026, 3, 7);
    // The two entries differ in each respect that changes the text: the first lies within one day
    // and the exam went on, the second crosses midnight and ended the exam without a password. The
    // closing lines mention consent just for the second.
    interrupted.interruptions = {{QDateTime(day, QTime(10, 15, 20)), QDateTime(day, QTime(10, 30, 5)), true,
                                  SupervisorConsent::Password},
                                 {QDateTime(day, QTime(23, 59, 0)), QDateTime(day.addDays(1), QTime(0, 1, 0)),
                                  false, SupervisorConsent::ConfirmedNoPassword}};
    interrupted.journalBreakLine = 12;
    const auto at = [](const QDate& d, const QTime& t, const QString& lang) {
        return shortDateText(d, lang) + " " + longTimeText(t, lang);
    };
    // The real language file supplies the Kazakh words, while the empty source makes the Russian
    // case fall back on the built-in ones.
    const LanguageFile sample(KEVO_SOURCE_DIR "/data/lang/lang.ini");
    const MapTextSource none;
    const struct
    {
        QString language;
        const TextSource* texts;
        QStringList closing;
    } cases[] = {
        {"ru",
         &none,
         {"Перерыв: с " + at(day, {10, 15, 20}, "ru") + " по " + at(day, {10, 30, 5}, "ru") +
              ", экзамен продолжен",
          "Перерыв: с " + at(day, {23, 59}, "ru") + " по " + at(day.addDays(1), {0, 1}, "ru") +
              ", экзамен завершён как есть (пароль руководителя не задан, решение подтверждено)",
          "Журнал экзамена изменён со строки 12: ответы после неё не учтены"}},
        {"kz",
         &sample,
         {"Үзіліс: " + at(day, {10, 15, 20}, "kz") + " – " + at(day, {10, 30, 5}, "kz") +
              ", емтихан жалғастырылды",
          "Үзіліс: " + at(day, {23, 59}, "kz") + " – " + at(day.addDays(1), {0, 1}, "kz") +
              ", емтихан қалған күйінде аяқталды (жетекшінің құпия сөзі орнатылмаған, шешім расталды)",
          "Емтихан журналы 12-жолдан бастап өзгертілген: одан кейінгі жауаптар есепке алынбады"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        ExamRecord record = interrupted;
        record.language = c.language;
        // The same record without interruptions, and with 0 for an unbroken journal, gives the
        // lines to which the closing ones must be added.
        ExamRecord whole = record;
        whole.interruptions.clear();
        whole.journalBreakLine = 0;
        const QStringList plain = protocolLines(whole, *c.texts);
        EXPECT_EQ(plain.last(), "\\/");
        // The lines of the test stay as they are; the interruptions follow the last of them.
        EXPECT_EQ(protocolLines(record, *c.texts), plain + c.closing);
    }
    // The sheet's line: times only, the date where an interruption spans midnight.
    ExamRecord ru = interrupted;
    ru.language = "ru";
    // Unlike the protocol, the sheet gets everything in one string: the interruptions and the
    // journal note are joined by semicolons and followed by the prompt for the signature.
    EXPECT_EQ(sheetInterruptionText(ru, none),
              "Экзамен прерывался: " + longTimeText({10, 15, 20}, "ru") + " – " +
                  longTimeText({10, 30, 5}, "ru") + ", экзамен продолжен; " + at(day, {23, 59}, "ru") +
                  " – " + at(day.addDays(1), {0, 1}, "ru") +
                  ", экзамен завершён как есть (пароль руководителя не задан, решение подтверждено); журнал "
                  "изменён со строки 12. Подпись руководителя:");
    // No interruptions and no journal break give an empty string, so the signature prompt is left
    // out as well.
    EXPECT_EQ(sheetInterruptionText(shortTest(), none), "");
}
