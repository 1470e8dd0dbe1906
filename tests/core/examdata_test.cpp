#include "core/category.h"
#include "core/examinee.h"
#include "core/examstate.h"

#include <gtest/gtest.h>

using namespace kevo;

TEST(SubjectTable, RowsInTestOrderWithTheirTexts)
{
    struct Row
    {
        const char* key;
        int count;
        const char* fullName;
        const char* caption;
        const char* title;
        bool graded;
    };
    const Row rows[] = {
        {"konst", 10, "Конституция", "Конституция", "Конституция Республики Казахстан", true},
        {"pravoohr", 20, "Закон \"О правоохранительной службе\"", "Правоохранка", "Закон о правоохранительной службе",
         true},
        {"ovd", 10, "Закон об ОВД", "ОВД", "Закон об ОВД", true},
        {"korrup", 10, "Закон о коррупции", "lblKorrup", "Закон о коррупции", true},
        {"kodeks", 10, "Кодекс чести", "lblKodeks", "Кодекс чести", true},
        {"logic", 10, "Тест на логическое мышление", "lblLogic", "Тест на логическое мышление", false},
    };
    ASSERT_EQ(categories().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Category& c = categories()[i];
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(c.key, QString::fromUtf8(rows[i].key));
        EXPECT_EQ(c.tag, "[" + c.key + "]");
        EXPECT_EQ(c.bankFile, c.key + ".tst");
        EXPECT_EQ(c.languageKey(), "str[" + c.key + "]");
        EXPECT_EQ(c.count, rows[i].count);
        EXPECT_EQ(c.fullNameDefault, QString::fromUtf8(rows[i].fullName));
        EXPECT_EQ(c.resultsCaptionDefault, QString::fromUtf8(rows[i].caption));
        EXPECT_EQ(c.summaryTitle, QString::fromUtf8(rows[i].title));
        EXPECT_EQ(c.graded, rows[i].graded);
        EXPECT_EQ(categoryByKey(c.key), &c);
    }
}

TEST(SubjectTable, TagLineCategoryFollowsTheTagOrder)
{
    EXPECT_EQ(categoryOfLine(u"xx [konst] yy")->key, "konst");
    // korrup is tried before ovd, so a line holding both is korrup.
    EXPECT_EQ(categoryOfLine(u"[ovd][korrup]")->key, "korrup");
    EXPECT_EQ(categoryOfLine(u"[logic][kodeks]")->key, "kodeks");
    EXPECT_EQ(categoryOfLine(u"[KONST]"), nullptr); // case-sensitive
    EXPECT_EQ(categoryOfLine(u""), nullptr);
}

TEST(Examinee, TrimsControlCharactersAndBlanksButNotTheRank)
{
    const Examinee e = Examinee::fromEntries(u"\t  ИВАНОВ \x01", u"ӘЛИ", u" \u00a0ПЕТРОВИЧ ", QStringLiteral(" МАЙОР "), 11,
                                             u"\r\nИНСПЕКТОР\n");
    EXPECT_EQ(e.SerName, "ИВАНОВ");
    EXPECT_EQ(e.Name, "ӘЛИ");
    EXPECT_EQ(e.LastName, QStringLiteral("\u00a0ПЕТРОВИЧ")); // U+00A0 is above 32: kept
    EXPECT_EQ(e.Zvanie, " МАЙОР ");
    EXPECT_EQ(e.ZvanieIndex, 11);
    EXPECT_EQ(e.Dolzhnost, "ИНСПЕКТОР");
    EXPECT_EQ(trimControl(u"   "), "");
}

TEST(ExamState, StorageIsSizedFromTheSixCounts)
{
    ExamState s;
    s.konst = 10;
    s.pravoohr = 20;
    s.korrup = s.ovd = s.kodeks = s.logic = 10;
    EXPECT_EQ(s.N(), 70);
    s.allocate();
    EXPECT_EQ(s.otvechenie.size(), 71);
    EXPECT_EQ(s.result.size(), 70);
    EXPECT_EQ(s.Result_block.size(), 70);
    EXPECT_EQ(s.voprosi_block.size(), 70);
    EXPECT_EQ(s.otvechenie[70], 0);
    s.resultOf(CategoryId::ovd) = 3;
    EXPECT_EQ(s.result_ovd, 3);
    EXPECT_EQ(s.countOf(CategoryId::pravoohr), 20);
}
