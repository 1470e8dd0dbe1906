/*
 * Checks the table of the six test subjects, how a subject is recognised from the tag in a bank
 * line, how the examinee's entries are trimmed, and how the exam record is sized and searched. The
 * tests are independent of each other and need no bank files or fakes. The table matters beyond
 * the first test: its counts add up to the record's total of 70, and ovd, its third row, is entry
 * 2 of the right-answer counts.
 */
#include "core/category.h"
#include "core/examinee.h"
#include "core/examrecord.h"

#include <QJsonArray>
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
        {"pravoohr", 20, "Закон \"О правоохранительной службе\"", "Правоохранка",
         "Закон о правоохранительной службе", true},
        {"ovd", 10, "Закон об ОВД", "ОВД", "Закон об ОВД", true},
        {"korrup", 10, "Закон о коррупции", "lblKorrup", "Закон о коррупции", true},
        {"kodeks", 10, "Кодекс чести", "lblKodeks", "Кодекс чести", true},
        {"logic", 10, "Тест на логическое мышление", "lblLogic", "Тест на логическое мышление", false},
    };
    // A fatal check, because the loop indexes both lists by the same i and a shorter table would
    // be read past its end.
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
        // Compares addresses: the lookup must return the table's own entry, not an equal copy.
        EXPECT_EQ(categoryByKey(c.key), &c);
    }
}

TEST(SubjectTable, TagLineCategoryFollowsTheTagOrder)
{
    EXPECT_EQ(categoryOfLine(u"xx [konst] yy")->key, "konst");
    // korrup is tried before ovd, so a line holding both is korrup.
    EXPECT_EQ(categoryOfLine(u"[ovd][korrup]")->key, "korrup");
    // kodeks wins although [logic] stands first in the line, so the order of trying decides, not
    // the position.
    EXPECT_EQ(categoryOfLine(u"[logic][kodeks]")->key, "kodeks");
    EXPECT_EQ(categoryOfLine(u"[KONST]"), nullptr); // case-sensitive
    EXPECT_EQ(categoryOfLine(u""), nullptr);
}

TEST(Examinee, TrimsControlCharactersAndBlanksButNotTheRank)
{
    const Examinee e = Examinee::fromEntries(u"\t  ИВАНОВ \x01", u"ӘЛИ", u" \u00a0ПЕТРОВИЧ ",
                                             u"\r\nИНСПЕКТОР\n", QStringLiteral(" МАЙОР "), 11);
    EXPECT_EQ(e.surname, "ИВАНОВ");
    EXPECT_EQ(e.name, "ӘЛИ");
    EXPECT_EQ(e.patronymic, QStringLiteral("\u00a0ПЕТРОВИЧ")); // U+00A0 is above 32: kept
    EXPECT_EQ(e.rankText, " МАЙОР ");
    EXPECT_EQ(e.rankIndex, 11);
    EXPECT_EQ(e.position, "ИНСПЕКТОР");
    EXPECT_EQ(trimControl(u"   "), "");
}

TEST(ExamRecord, StorageIsSizedFromTheSubjectCounts)
{
    ExamRecord r;
    for (const Category& c : categories())
        r.questionCount(c.id) = c.count;
    // 10 + 20 + 10 + 10 + 10 + 10. allocate() takes its sizes from these counts, so they are set
    // first.
    EXPECT_EQ(r.questionTotal(), 70);
    r.allocate();
    EXPECT_EQ(r.questions.size(), 70);
    EXPECT_EQ(r.answers.size(), 70);
    r.rightCount(CategoryId::ovd) = 3;
    EXPECT_EQ(r.rightCounts[2], 3);
}

TEST(ExamRecord, NextOpenQuestionIsCyclicWithTheCurrentOneLast)
{
    const QVector<bool> answered{true, false, true, false};
    // From 1 the search passes answered 2 and stops at 3; from 3 it wraps to 0, which is answered,
    // and stops at 1.
    EXPECT_EQ(nextOpenQuestion(answered, 1), 3);
    EXPECT_EQ(nextOpenQuestion(answered, 3), 1);
    EXPECT_EQ(nextOpenQuestion({true, true, false}, 2), 2); // only the current one is open
    EXPECT_EQ(nextOpenQuestion({true, true}, 0), 0);        // none open
}
