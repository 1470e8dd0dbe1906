// The sample installation laid beside the built program: its banks make a test in both
// languages, and its language file holds every key in both sections.

#include "toolrunner.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace kevo::test;

namespace {

TEST(SampleInstallation, BanksOfBothLanguagesMakeATestWithRoomToSpare)
{
    for (const char* code : {"kz", "ru"}) {
        const QString folder = QStringLiteral(KEVO_BIN_DIR "/subdivision/") + QLatin1String(code);
        const ToolRun run = runTool({QStringLiteral("check"), folder});
        EXPECT_EQ(run.code, 0) << run.out.toStdString();
        EXPECT_FALSE(run.outText().contains(QLatin1String("warning"))) << run.out.toStdString();

        // Half as many different questions again as a test draws, in every bank.
        static const QRegularExpression summary(
            QStringLiteral("(\\w+)\\.tst: \\d+ blocks, (\\d+) different questions, quota (\\d+)"));
        int banks = 0;
        for (auto m = summary.globalMatch(run.outText()); m.hasNext();) {
            const auto match = m.next();
            ++banks;
            EXPECT_GE(match.captured(2).toInt() * 2, match.captured(3).toInt() * 3)
                << code << '/' << match.captured(1).toStdString();
        }
        EXPECT_EQ(banks, 6) << code;
    }
}

// Sections of a UTF-8 INI text: section name (lower case) -> key names (lower case); lines
// beginning with ";" are comments.
QHash<QString, QSet<QString>> iniKeys(const QString& text)
{
    QHash<QString, QSet<QString>> sections;
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).toLower();
            sections[section];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            sections[section].insert(line.left(eq).trimmed().toLower());
    }
    return sections;
}

TEST(SampleInstallation, LanguageFileHoldsEveryKeyInBothLanguages)
{
    const QByteArray bytes = readBytes(QStringLiteral(KEVO_BIN_DIR "/lang/lang.ini"));
    ASSERT_FALSE(bytes.isEmpty());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    ASSERT_FALSE(utf8.hasError());

    const QStringList keys = {
        // registration screen
        "frmSecond", "frmSecondlblZvanie", "frmSecondlblDolzhnost", "frmSecondlblSerName", "frmSecondlblName",
        "frmSecondlblLastName", "frmSecondbtnClose", "frmSecondbtnStart", "frmSecondlblFirst",
        "frmSecondlblStates",
        // test screen
        "frmTest", "frmTestgrpQuestion", "frmTestgrpRb", "frmTestgrpKolvoQuestion",
        "frmTestlblNumberQuestion", "frmTestgrpTime", "frmTestlblTime", "frmTestbtnPrev", "frmTestBitBtn1",
        "frmTestgrpInfo", "frmTestlblSerName", "frmTestlblName", "frmTestlblLastName", "frmTestlblZvanie",
        "frmTestlblDolzhnost", "frmTestbtnNext",
        // results screen
        "frmLast", "frmLastbtnClose",
        // fixed keys
        "str[konst]", "str[pravoohr]", "str[ovd]", "str[korrup]", "str[kodeks]", "str[logic]", "yes", "no",
        "testendtitle", "fiveminutes", "testend", "appelanswer", "appelbal"};

    const auto sections = iniKeys(text);
    for (const char* code : {"kz", "ru"}) {
        ASSERT_TRUE(sections.contains(QLatin1String(code))) << code;
        const QSet<QString>& present = sections[QLatin1String(code)];
        for (const QString& key : keys)
            EXPECT_TRUE(present.contains(key.toLower())) << code << ": " << key.toStdString();
    }
    // The output folder is left at its default: the "dir" section is only shown, commented out.
    EXPECT_FALSE(sections.contains(QStringLiteral("dir")));
    EXPECT_TRUE(text.contains(QLatin1String(";[dir]")));
}

} // namespace
