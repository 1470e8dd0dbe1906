/*
 * Checks the conversion between Unicode text and the 8-bit code page in use, and how that code
 * page is chosen. The choice is global to the process: it comes from an override or, when that is
 * empty, from the locale. Each test therefore puts it back, through a scoped object or the locale
 * helper.
 */
#include "platform/codepage.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>

using namespace kevo;

namespace {

// Sets a code page for one test and goes back to the locale's afterwards.
struct CodePageOverride
{
    explicit CodePageOverride(const QString& name) { setAnsiCodePageOverride(name); }
    ~CodePageOverride() { setAnsiCodePageOverride(QString()); }
};

// Runs the locale's determination under LC_ALL=name, then restores the environment.
QString codePageUnderLocale(const char* name)
{
    // An unset variable and an empty one both read as empty, so a separate flag records which it
    // was.
    const QByteArray saved = qgetenv("LC_ALL");
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", name);
    // Cleared once LC_ALL is in place, so that the name comes from this locale, and again after
    // the variable is restored.
    setAnsiCodePageOverride(QString());
    const QString result = ansiCodePageName();
    if (had)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
    setAnsiCodePageOverride(QString());
    return result;
}

bool localeInstalled(const char* name)
{
    // Asks for the character type category alone and does not change the process's own locale. A
    // null result means the system lacks that locale.
    locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc)
        return false;
    freelocale(loc);
    return true;
}

} // namespace

TEST(CodePage, EightBitSetKeepsItsLettersAndWritesQuestionMarksForTheRest)
{
    CodePageOverride cp(QStringLiteral("CP1251"));
    EXPECT_EQ(ansiCodePageName(), "CP1251");

    // Ә is not in CP1251 and becomes one "?". The emoji takes two UTF-16 units but also gives a
    // single "?". The way back cannot recover either.
    const QString text = QStringLiteral("Привет, Әлем! Ёж ") + QString::fromUtf16(u"\U0001F600");
    const QByteArray bytes = toAnsi(text);
    EXPECT_EQ(bytes, QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, ?\xEB\xE5\xEC! \xA8\xE6 ?"));
    EXPECT_EQ(fromAnsi(bytes), QStringLiteral("Привет, ?лем! Ёж ?"));
}

TEST(CodePage, OtherEightBitSetsAreUsedAsNamed)
{
    CodePageOverride cp(QStringLiteral("KOI8-R"));
    // In CP1251 the same two letters would be DF and FF, so these bytes show that the named set is
    // used.
    EXPECT_EQ(toAnsi(u"Яя"), QByteArray("\xF1\xD1"));
    EXPECT_EQ(fromAnsi("\xF1\xD1"), QStringLiteral("Яя"));
}

TEST(CodePage, AnythingButAnEightBitSetMeansUtf8)
{
    const QString kazakh = QStringLiteral("Әә Ққ Ғғ Іі Өө");
    // Covers multi-byte sets, 7-bit ASCII under two names and an unknown name.
    for (const char* name : {"UTF-8", "US-ASCII", "ANSI_X3.4-1968", "UTF-16", "no-such-charset"}) {
        SCOPED_TRACE(name);
        CodePageOverride cp(QString::fromLatin1(name));
        EXPECT_EQ(ansiCodePageName(), "UTF-8");
        EXPECT_EQ(toAnsi(kazakh), kazakh.toUtf8());
        EXPECT_EQ(fromAnsi(kazakh.toUtf8()), kazakh);
    }
}

TEST(CodePage, FollowsTheLocalesCharacterSet)
{
    // The plain C locale's ASCII would turn every Cyrillic letter into "?": UTF-8 instead.
    EXPECT_EQ(codePageUnderLocale("C"), "UTF-8");
    EXPECT_EQ(codePageUnderLocale("POSIX"), "UTF-8");
    if (localeInstalled("C.UTF-8")) {
        EXPECT_EQ(codePageUnderLocale("C.UTF-8"), "UTF-8");
    }
    // The checks above have already run and still count; the skip drops only the last one.
    if (!localeInstalled("ru_RU.CP1251"))
        GTEST_SKIP() << "locale ru_RU.CP1251 not installed (localedef -i ru_RU -f CP1251 ru_RU.CP1251)";
    EXPECT_EQ(codePageUnderLocale("ru_RU.CP1251"), "CP1251");
}
