/*
 * Checks how a result sheet's data becomes text: lookup of one field by name, replacement of
 * bracketed fields inside a string, and the percentage format. Each test alters the shared sample
 * data first and then builds the variables from it. Lookup answers with an optional, so an unknown
 * name stays distinct from a blank value.
 */
#include "sheetfixture.h"

#include "output/reportvariables.h"
#include "platform/textrules.h"

#include <gtest/gtest.h>

using namespace kevo;

TEST(ReportVariables, EveryVariableOfTheSheetMatchedWithoutRegardToCase)
{
    ResultSheetData d = sampleSheetData();
    // The six positions run konst, pravoohr, ovd, korrup, kodeks, logic, in both arrays. The
    // fourth subject has no questions, so its percentage is a single blank. Verdicts are taken as
    // given, not worked out: kodeks scores 10 of 10 yet keeps the sample's negative verdict.
    d.counts = {10, 20, 3, 0, 10, 7};
    d.correct = {7, 14, 2, 0, 10, 1};
    d.interruptions = QStringLiteral("Емтихан үзілді: 10:15:20 – 10:30:00");
    const ReportVariables vars(d);
    const struct
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"first", "ҚАРАҒАНДЫ ОБЛЫСЫНЫҢ ПД"},
        {"STATES", "Нелдорская область"},
        {"FIO", "ӘБІЛҚАЙЫРОВ ҮМІТ ҒАЛЫМҰЛЫ"},
        {"fio", "ӘБІЛҚАЙЫРОВ ҮМІТ ҒАЛЫМҰЛЫ"},
        {"Dolzhnost", "АҒА ИНСПЕКТОР"},
        {"Zvanie", "ПОЛИЦИЯ КАПИТАНЫ"},
        {"konst", "Қазақстан Республикасының Конституциясы"},
        {"LOGIC", "Логикалық ойлау"},
        {"vpr_pravoohr", "20"},
        {"vpr_korrup", "0"},
        {"result_kodeks", "10"},
        {"Result_Logic", "1"},
        {"proc_konst", "70"},
        {"proc_pravoohr", "70"},
        {"proc_ovd", "66.6666666666667"},
        {"proc_korrup", " "},
        {"proc_kodeks", "100"},
        {"proc_logic", "14.2857142857143"},
        {"yesno_konst", "өтті"},
        {"yesno_kodeks", "өтпеді"},
        {"YESNO", "өтпеді"},
        {"Interruptions", "Емтихан үзілді: 10:15:20 – 10:30:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vars.value(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.name;
    // Logic has no verdict; names outside the table, and look-alike letters, match nothing.
    for (const char* name : {"yesno_logic", "date", "", "vpr", "\u212Aonst", "kon st"})
        EXPECT_FALSE(vars.value(QString::fromUtf8(name)).has_value()) << name;
}

TEST(ReportVariables, FieldsAreFilledInOnceAndUnknownOnesStayAsWritten)
{
    ResultSheetData d = sampleSheetData();
    // A surname that itself looks like a field shows whether replaced text is scanned a second
    // time.
    d.examinee.surname = QStringLiteral("[FIO]");
    const ReportVariables vars(d);
    const QString date = shortDateText(QDate(2026, 3, 7));
    const struct
    {
        QString in, out;
    } cases[] = {
        {"Т.А.Ә: [fio]!", "Т.А.Ә: [FIO] ҮМІТ ҒАЛЫМҰЛЫ!"}, // a value is not expanded again
        {"[DATE] / [date]", date + " / " + date},
        {"[nosuch] [vpr_konst]", "[nosuch] 10"},
        {"[[zvanie]] [", "[ПОЛИЦИЯ КАПИТАНЫ] ["},
        {"no fields", "no fields"},
        {"[proc_logic]|", " |"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vars.expand(c.in), c.out) << c.in.toStdString();
}

TEST(ReportVariables, PercentageIsExactUnlessWhole)
{
    // A subject with no questions yields a blank instead of a division by zero. Fractions carry 15
    // significant digits: 2 of 3 gives two digits before the point and thirteen after.
    EXPECT_EQ(ReportVariables::percentText(0, 0), " ");
    EXPECT_EQ(ReportVariables::percentText(10, 7), "70");
    EXPECT_EQ(ReportVariables::percentText(20, 13), "65");
    EXPECT_EQ(ReportVariables::percentText(3, 2), "66.6666666666667");
    EXPECT_EQ(ReportVariables::percentText(3, 1), "33.3333333333333");
    EXPECT_EQ(ReportVariables::percentText(10, 0), "0");
}
