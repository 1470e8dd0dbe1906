#include "platform/textrules.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

using namespace kevo;

TEST(SafeNamePart, KeepsLettersAndRemovesWhatCouldChangeThePath)
{
    const QString smile = QString::fromUtf16(u"\U0001F600");
    struct Case
    {
        const char* name;
        QString part;
        QString safe;
    };
    const Case cases[] = {
        {"Russian", "Иванов", "Иванов"},
        {"Kazakh", "Әбілқасымұлы", "Әбілқасымұлы"},
        {"Greek, Arabic, CJK, emoji", "Αθηνά محمد 王小明 " + smile, "Αθηνά محمد 王小明 " + smile},
        {"path separators", "../..\\x/y", "xy"},
        {"characters Windows refuses", "a<b>c:d\"e|f?g*h", "abcdefgh"},
        {"dots only", "..", ""},
        {"leading and trailing dots and blanks", " .. Name .  ", "Name"},
        {"blanks only", "   \t ", ""},
        {"empty", "", ""},
        {"control characters", QString("a\tb") + QChar(1) + "c" + QChar(0x7F) + "d" + QChar(0x85), "abcd"},
        {"direction marks and overrides",
         QString(QChar(0x202E)) + "gpj" + QChar(0x200F) + "." + QChar(0x2066) + "exe", "gpj.exe"},
        {"half a surrogate pair", QString("ab") + QChar(0xD800) + "c", "abc"},
        {"device name", "CON", "CON_"},
        {"device name in lower case", "nul", "nul_"},
        {"numbered device", "COM1", "COM1_"},
        {"device name with extension", "lpt9.txt", "lpt9_.txt"},
        {"device name with blanks before the extension", "aux .txt", "aux_ .txt"},
        {"longer words are no device names", "CONSOLE", "CONSOLE"},
        {"COM0 is no device name", "COM0", "COM0"},
        {"an emoji that fits", QString(76, 'a') + smile, QString(76, 'a') + smile},
        {"80 bytes are kept whole", QString(40, QChar(0x0416)), QString(40, QChar(0x0416))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString safe = safeNamePart(c.part);
        EXPECT_EQ(safe, c.safe);
        EXPECT_LE(safe.toUtf8().size(), 80);
    }
}

// A part longer than a file name's part may be is cut on a character boundary and ends in a tag
// of the whole part, so two long names that agree as far as the cut are two files.
TEST(SafeNamePart, ALongPartIsCutAndTaggedByTheWholePart)
{
    const QString smile = QString::fromUtf16(u"\U0001F600");
    struct Case
    {
        const char* name;
        QString part;
        QString kept; // what stands before the tag
    };
    const Case cases[] = {
        {"300 Cyrillic letters", QString(300, QChar(0x0416)), QString(35, QChar(0x0416))},
        {"a two-byte letter that would pass the cut", QString(70, 'a') + "Ж" + "bbbbbbbbbbbb", QString(70, 'a')},
        {"an emoji is not split", QString(69, 'a') + smile + QString(20, 'b'), QString(69, 'a')},
        {"blanks left at the cut are trimmed", "abc" + QString(100, ' ') + "x", "abc"},
    };
    static const QRegularExpression tag(QStringLiteral("~[0-9A-F]{8}$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString safe = safeNamePart(c.part);
        EXPECT_LE(safe.toUtf8().size(), 80);
        ASSERT_TRUE(tag.match(safe).hasMatch()) << safe.toStdString();
        EXPECT_EQ(safe.chopped(9), c.kept);
    }

    const QString longSurname = QString(60, QChar(0x0416));
    const QString one = examineeFileName(longSurname + "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".pdf");
    const QString other = examineeFileName(longSurname + "ИВАНОВА", "ИВАН", "ИВАНОВИЧ", ".pdf");
    EXPECT_NE(one, other);
    // The repeat check compares names in capitals: the same name typed in small letters is the same file.
    EXPECT_EQ(examineeFileName(longSurname.toLower() + "иванов", "иван", "иванович", ".pdf"), one);
    EXPECT_LE(one.toUtf8().size(), 255);
}

TEST(SafeNamePart, ExamineeFileNameJoinsSafePartsInCapitals)
{
    // The extension is capitalised along with the names. In the next example "../x" becomes "X",
    // the empty part leaves two underscores side by side, and "con" brings its own underscore as a
    // device name.
    EXPECT_EQ(examineeFileName("иванов", "Әлия", "сергеевна", ".pdf"), "ИВАНОВ_ӘЛИЯ_СЕРГЕЕВНА.PDF");
    // An empty part still gives one name, the same each time: the repeat check finds the sheet.
    EXPECT_EQ(examineeFileName("../x", "", "con", ".txt"), "X__CON_.TXT");
}

TEST(TextRules, UpperCaseAndTimeTextsFollowTheSystemLocale)
{
    EXPECT_EQ(localeUpper("әқғүұөһі ёжик abc"), "ӘҚҒҮҰӨҺІ ЁЖИК ABC");

    const QString time = longTimeText(QTime(13, 5, 9));
    // Minutes and seconds are checked but not the hour, which is 13 or 1 depending on the locale's
    // clock.
    EXPECT_TRUE(time.contains("05")) << time.toStdString();
    EXPECT_TRUE(time.contains("09")) << time.toStdString();
    // Dropping a time zone from the end of a format could leave a blank behind.
    EXPECT_EQ(time, time.trimmed());
    // No time zone: nothing but digits, separators and a day-period word.
    EXPECT_FALSE(time.contains(QRegularExpression("UTC|GMT|[+-]\\d\\d:?\\d\\d"))) << time.toStdString();

    // The order of the parts and a leading zero vary by locale, so only the day's digit and the
    // year's last two are looked for.
    const QString date = shortDateText(QDate(2024, 3, 7));
    EXPECT_TRUE(date.contains("7")) << date.toStdString();
    EXPECT_TRUE(date.contains("24")) << date.toStdString();
}

TEST(TextRules, TimeAndDateFollowTheTestLanguageWhereTheSystemLocaleNamesNoCountry)
{
    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct
    {
        QLocale system;
        const char* language;
        QLocale expected;
    } cases[] = {
        {c, "ru", QLocale(QLocale::Russian, QLocale::Russia)},
        {c, "kz", QLocale(QLocale::Kazakh, QLocale::Kazakhstan)},
        {c, "", c},
        {german, "ru", german},
        {german, "kz", german},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.system.name().toStdString() + " " + k.language);
        EXPECT_EQ(timeAndDateLocale(QString::fromLatin1(k.language), k.system), k.expected);
    }
    // Confirms Qt's own Russian form, on which the expected text further down depends.
    EXPECT_EQ(QLocale(QLocale::Russian, QLocale::Russia).toString(QDate(2026, 12, 16), QLocale::ShortFormat),
              "16.12.2026");
    // Under the plain C locale the program's own texts take the test language's form.
    if (QLocale::system().territory() == QLocale::AnyTerritory) {
        EXPECT_EQ(shortDateText(QDate(2026, 12, 16), "ru"), "16.12.2026");
        EXPECT_FALSE(shortDateText(QDate(2026, 12, 16), "kz").contains("Dec"));
    }
}

TEST(TextRules, TheShortDateAlwaysHasTheYearInFourDigits)
{
    // Qt's Kazakh short form is "dd.MM.yy": a result sheet is a legal document, so the year is whole.
    for (const char* language : {"kz", "ru", ""}) {
        // The empty language stands for the system locale alone, which has to give a full year as
        // well.
        const QString date = shortDateText(QDate(2026, 12, 16), QString::fromLatin1(language));
        EXPECT_TRUE(date.contains("2026")) << language << ": " << date.toStdString();
        EXPECT_TRUE(date.contains("16")) << language << ": " << date.toStdString();
    }
}
