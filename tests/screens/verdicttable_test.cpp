// The verdicts as the results screen shows them and the overall verdict as the sheet prints it,
// for a table of whole tests: pass marks of both rank groups at their boundaries, one graded
// subject failed at a time, and logic, which never changes the overall verdict.

#include "screensfixture.h"

#include "support/pdftools.h"

#include "screens/resultsscreen.h"
#include "screens/registrationscreen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>

using namespace kevo;
using namespace kevo::testing;

namespace {

using VerdictTable = ScreensTest;

// The words the sheet prints in the overall verdict's box (160, 177; 28 x 5 mm).
QString overallOnSheet(const QString& pdfPath)
{
    QStringList texts;
    for (const PdfWord& w : pdfWords(pdfPath)) {
        if (w.xMin > 159 && w.xMax < 189 && w.yMin > 176 && w.yMax < 183)
            texts << w.text;
    }
    return texts.join(QLatin1Char(' '));
}

} // namespace

TEST_F(VerdictTable, EachSubjectByTheMarkOfTheRankAndLogicNeverCounts)
{
    QString reason;
    if (!havePopplerTools(&reason))
        GTEST_SKIP() << reason.toStdString();

    struct Row
    {
        const char* what;
        int rank;
        int right[6]; // konst, pravoohr, ovd, korrup, kodeks, logic
        bool passed[5];
        bool overall;
    };
    const Row rows[] = {
        {"five subjects at exactly 70 %, logic failed", 5, {7, 14, 7, 7, 7, 0}, {1, 1, 1, 1, 1}, true},
        {"five subjects at exactly 50 %, logic failed", 4, {5, 10, 5, 5, 5, 2}, {1, 1, 1, 1, 1}, true},
        {"konst below 70 %, logic full", 5, {6, 14, 7, 7, 7, 10}, {0, 1, 1, 1, 1}, false},
        {"pravoohr below 50 %", 0, {10, 9, 10, 10, 10, 10}, {1, 0, 1, 1, 1}, false},
        {"ovd below 70 %", 9, {10, 20, 6, 10, 10, 10}, {1, 1, 0, 1, 1}, false},
        {"korrup below 50 %", 4, {10, 20, 10, 4, 10, 10}, {1, 1, 1, 0, 1}, false},
        {"kodeks below 70 % at the highest rank", 14, {10, 20, 10, 10, 6, 10}, {1, 1, 1, 1, 0}, false},
    };
    const char* keys[] = {"konst", "pravoohr", "ovd", "korrup", "kodeks", "logic"};
    const char* verdictLabels[] = {"lblResultKonst", "lblResultPravoohr", "lblResultOvd", "lblResultKorrup",
                                   "lblResultKodeks"};

    makeRegistration();
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Another name for every examinee: a name with a sheet is refused.
        fillIn("сидоров", QStringLiteral("сидор%1").arg(QChar(u'а' + number++)), "сидорович", row.rank,
               "инспектор");
        pressStart();
        std::map<QString, int> given;
        std::map<QString, int> quota;
        for (int s = 0; s < 6; ++s)
            quota[keys[s]] = row.right[s];
        answerAll([&](const QString& key, int) { return given[key]++ < quota[key]; });

        ResultsScreen* last = resultsScreen();
        ASSERT_NE(last, nullptr);
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(child<QLabel>(last, verdictLabels[s])->text(), row.passed[s] ? "өтті" : "өтпеді")
                << keys[s];
        EXPECT_EQ(last->passed(), row.overall);
        EXPECT_EQ(overallOnSheet(last->sheetPath()), row.overall ? "өтті" : "өтпеді");
        EXPECT_TRUE(m_boxes.shown.isEmpty());
        QTest::mouseClick(child<QPushButton>(last, "btnClose"), Qt::LeftButton);
        flushReleases();
    }
}
