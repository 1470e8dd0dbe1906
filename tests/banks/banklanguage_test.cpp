// The language of a bank as its letters tell it: the sample banks of each folder, a Russian
// question naming Kazakh people and places, and banks too short or too Latin to tell.
#include "banks/banklanguage.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Joins the lines of the *.txt files lying directly in one language's folder of the source tree. A
// file that does not open is skipped without a failure and a missing folder gives an empty list,
// so the only sign of absent samples is the language the test then gets for the lines left.
QStringList sampleLines(const QString& language)
{
    QStringList lines;
    const QDir folder(QStringLiteral(KEVO_SOURCE_DIR "/data/banks/") + language);
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")})) {
        QFile f(folder.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    }
    return lines;
}

// Gives a single question the bulk of a bank. Repeating a line leaves its share of Kazakh-only
// letters as it was and raises only the amount of text.
QStringList repeated(const QString& line, int times)
{
    QStringList lines;
    for (int i = 0; i < times; ++i)
        lines << line;
    return lines;
}

} // namespace

TEST(BankLanguage, TellsKazakhFromRussianByTheShareOfKazakhOnlyLetters)
{
    // The city row has one Kazakh-only letter per copy, the Ө of Өскемен, so 20 in 20 copies:
    // finding some is not enough for Kazakh. The last row is repeated 100 times to show that
    // length alone does not settle a language.
    const struct
    {
        const char* name;
        QStringList lines;
        BankLanguage language;
    } cases[] = {
        {"Kazakh samples", sampleLines(QStringLiteral("kz")), BankLanguage::Kazakh},
        {"Russian samples", sampleLines(QStringLiteral("ru")), BankLanguage::Russian},
        {"Russian naming a Kazakh city",
         repeated(QStringLiteral("Какой орган утверждает генеральный план города Өскемен и в какие сроки он "
                                 "должен быть согласован с местными исполнительными органами области?"),
                  20),
         BankLanguage::Russian},
        {"Kazakh with Russian terms",
         repeated(QStringLiteral("Қазақстан Республикасының Конституциясы қашан қабылданды? (Конституция "
                                 "Республики Казахстан)"),
                  20),
         BankLanguage::Kazakh},
        {"too few letters", {QStringLiteral("Қай жыл? 1995"), QStringLiteral("+1995"), QStringLiteral("-1993")},
         BankLanguage::Unknown},
        {"figures and Latin", repeated(QStringLiteral("2 + 2 = ? A) 4 B) 5 C) IV"), 100), BankLanguage::Unknown},
    };
    for (const auto& c : cases) {
        const BankLetters letters = countBankLetters(c.lines);
        // Both counts go into the message, so a failing row shows the share behind the answer.
        EXPECT_EQ(bankLanguage(letters), c.language)
            << c.name << ": " << letters.kazakhOnly << " of " << letters.cyrillic;
    }
}
