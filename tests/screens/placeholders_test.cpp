// Typed entries that hold placeholders ("%1", "%2", "%3") are values: every place that shows the
// examinee's names and position shows them exactly as typed, and none takes another value's place.

#include "screensfixture.h"
#include "support/pdftools.h"

#include "platform/codepage.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>

using namespace kevo;
using namespace kevo::testing;

using TypedPlaceholders = ScreensTest;

TEST_F(TypedPlaceholders, ShowAsTypedOnTheScreensTheSheetAndTheProtocol)
{
    QString missing;
    if (!havePopplerTools(&missing))
        GTEST_SKIP() << missing.toStdString();

    // Each field holds placeholders of its own, in another order than the others, so that a value
    // taking another's place or a placeholder filled in shows.
    const QString surname = QStringLiteral("ИВАНОВ%2%1");
    const QString name = QStringLiteral("%1ИВАН");
    const QString patronymic = QStringLiteral("%3 %1");
    const QString position = QStringLiteral("%2 %1 %3");

    makeRegistration();
    fillIn(surname, name, patronymic, 3, position);
    pressStart();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);

    struct Place
    {
        const char* label;
        QString text;
    };
    const Place places[] = {
        {"lblSerName", surname}, {"lblName", name}, {"lblLastName", patronymic}, {"lblDolzhnost", position}};
    for (const Place& place : places)
        EXPECT_EQ(child<QLabel>(test, place.label)->text(), place.text) << "test screen " << place.label;

    answerAll([](const QString&, int question) { return question % 2 == 0; });
    ResultsScreen* results = resultsScreen();
    ASSERT_NE(results, nullptr);
    for (const Place& place : places)
        EXPECT_EQ(child<QLabel>(results, place.label)->text(), place.text)
            << "results screen " << place.label;
    for (const ShownBox& box : m_boxes.shown)
        ADD_FAILURE() << "a box was shown: " << box.text.toStdString();

    // The sheet as a PDF reader shows it: each value once, as typed.
    const QString sheet = pdfText(pdfWords(results->sheetPath()));
    for (const Place& place : places)
        EXPECT_EQ(sheet.count(place.text), 1) << place.label << " on the sheet: " << sheet.toStdString();

    // The protocol's name line, and the sheet's file name made of the same entries.
    QFile protocol(results->protocolPath());
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    const QStringList lines =
        fromAnsi(protocol.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/\\") + surname + QLatin1Char(' ') + name + QLatin1Char(' ') +
                               patronymic))
        << lines.mid(0, 8).join('\n').toStdString();
}
