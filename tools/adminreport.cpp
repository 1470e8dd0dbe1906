/*
 * Turns a list of test sittings into summary figures and lays those figures out as a one-page
 * report. SummaryFigures::of does all the counting, and summaryLayout only reads its result, so
 * the counting rules live in one place and the page geometry in the other. The layout is a flat
 * list of texts and lines at absolute positions, built top to bottom by moving a running y. Two
 * bar charts share the space left between the counts and a signature block fixed near the foot of
 * the page.
 */
#include "tools/adminreport.h"

#include "core/category.h"
#include "core/verdicts.h"

#include <QLocale>
#include <QMap>

namespace kevo {

// Makes one pass over the rows. Unfinished sittings are only counted as running. Finished ones
// feed the logic figures, then the verdict counts, and only those with a verdict reach the subject
// and rank bars. So passed + failed + withoutVerdict equals sittings, and the rank totals add up
// to passed + failed.
SummaryFigures SummaryFigures::of(const QList<SittingRow>& rows)
{
    SummaryFigures f;
    // One bar for each graded category, made even when there are no rows, so a subject nobody took
    // still appears. The order here is relied on below, where bars are found by position.
    for (const Category& c : categories()) {
        if (c.graded)
            f.subjects.append({c.key, c.summaryTitle, 0, 0});
    }
    // The same index addresses questions and percent here and in the loop over categories(), so
    // the enum values must match the positions in categories().
    const size_t logic = size_t(CategoryId::logic);
    double logicSum = 0;
    QMap<int, Bar> ranks;
    for (const SittingRow& row : rows) {
        if (row.state != SittingRow::State::Finished) {
            ++f.running;
            continue;
        }
        ++f.sittings;
        // Stands before the verdict check, so finished sittings without a verdict still count
        // towards logic. A sitting with no logic questions is left out instead of pulling the mean
        // down as 0 %.
        if (row.questions[logic] > 0) {
            const double p = row.percent[logic];
            // The first value seeds both ends, otherwise the lowest would start from a default
            // instead of a real result. For 60, 40 and 80 the range becomes 40 to 80 and the mean
            // 180 / 3 = 60. The count must rise only after both comparisons.
            f.logic.lowestPercent = f.logic.sittings == 0 ? p : std::min(f.logic.lowestPercent, p);
            f.logic.highestPercent = f.logic.sittings == 0 ? p : std::max(f.logic.highestPercent, p);
            logicSum += p;
            ++f.logic.sittings;
        }
        // Tests whether a verdict exists, not what it is; the value itself is read through
        // *row.passed.
        if (!row.passed) {
            ++f.withoutVerdict;
            continue;
        }
        ++(*row.passed ? f.passed : f.failed);
        int graded = 0;
        for (size_t i = 0; i < categories().size(); ++i) {
            if (!categories()[i].graded)
                continue;
            // The counter must advance for each graded category, even one this sitting had no
            // questions in. Moving it below the next check would shift later subjects onto the
            // wrong bars.
            Bar& bar = f.subjects[graded++];
            if (row.questions[i] <= 0)
                continue;
            ++bar.total;
            // The mark depends on the examinee's rank, and reaching it exactly is a pass. This is
            // judged per subject, so a sitting that failed overall can still add passes here.
            if (row.percent[i] >= passMark(row.examinee.rankIndex))
                ++bar.passed;
        }
        Bar& rank = ranks[row.examinee.rankIndex];
        // The first row of a rank names its bar, and later rows with the same index don't change
        // it. The dash keeps a rank without text from having a blank label.
        if (rank.label.isEmpty())
            rank.label = row.examinee.rankText.isEmpty() ? QStringLiteral("—") : row.examinee.rankText;
        ++rank.total;
        if (*row.passed)
            ++rank.passed;
    }
    if (f.logic.sittings > 0)
        f.logic.meanPercent = logicSum / f.logic.sittings;
    // QMap keeps its keys sorted, so the groups come out by ascending rank index, whatever the
    // order of the rows.
    f.rankGroups = ranks.values();
    return f;
}

QString summaryTitle(const AdminTexts& texts)
{
    return texts.text("adminReportTitle", QStringLiteral("Сводка результатов тестирования"));
}

namespace {

// Builds one text element with the settings common to the whole page. Wrapping is off because the
// callers advance y by fixed steps and leave no room for a second line.
ReportText text(double x, double y, double w, double h, double size, const QString& content,
                bool bold = false, TextAlign align = TextAlign::Left)
{
    ReportText t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.family = QStringLiteral("Arial");
    t.sizePt = size;
    t.bold = bold;
    t.align = align;
    t.wordWrap = false;
    t.content = content;
    return t;
}

// Takes a percentage from 0 to 100, not a fraction, and rounds it to one decimal with the
// language's own separator: 66.67 gives "66,7 %" in Russian.
QString percentText(const AdminTexts& texts, double percent)
{
    const QLocale locale(texts.language() == QLatin1String("kz") ? QLocale::Kazakh : QLocale::Russian);
    return locale.toString(percent, 'f', 1) + QStringLiteral(" %");
}

// A chart of bars: label on the left, each bar an outline as long as its rate, the rate and counts
// after it. The 0, 50 and 100 % lines are drawn last, over the bars, the 50 % line thicker: it
// shows through every bar that reaches it.
double chart(ReportLayout& layout, double y, const QString& title, const QList<SummaryFigures::Bar>& bars,
             double barHeight, const AdminTexts& texts)
{
    constexpr double labelWidth = 72, barX = summaryBarX, barLength = summaryBarLength, gap = 1.5;
    layout.elements.push_back(text(0, y, 190, 7, 12, title, true));
    y += 8;
    const double top = y;
    for (const SummaryFigures::Bar& bar : bars) {
        const double rate = bar.total > 0 ? double(bar.passed) / bar.total : 0;
        layout.elements.push_back(text(0, y, labelWidth, barHeight, 8, bar.label, false, TextAlign::Right));
        // Three edges are enough, since the 0 % line closes the left side. At a rate of zero they
        // would collapse onto that line, so none are drawn.
        if (rate > 0) {
            const double right = barX + barLength * rate, bottom = y + barHeight;
            for (const ReportLine& edge :
                 {ReportLine{barX, y, right, y, 1, {}}, ReportLine{barX, bottom, right, bottom, 1, {}},
                  ReportLine{right, y, right, bottom, 1, {}}})
                layout.elements.push_back(edge);
        }
        // Tells a bar with no sittings from one where nobody passed, as both have no outline. With
        // 2 of 3 passed it reads "66,7 % (2 из 3)". Passing all arguments in one arg call fills
        // the markers in a single pass, so inserted text is not searched for markers.
        const QString figures = bar.total > 0
                                    ? texts.text("adminReportRate", QStringLiteral("%1 (%2 из %3)"))
                                          .arg(percentText(texts, rate * 100), QString::number(bar.passed),
                                               QString::number(bar.total))
                                    : texts.text("adminReportNoSittings", QStringLiteral("нет сдач"));
        layout.elements.push_back(
            text(barX + barLength + 2, y, 190 - barX - barLength - 2, barHeight, 8, figures));
        y += barHeight + gap;
    }
    for (int p : {0, 50, 100}) {
        const double x = barX + barLength * p / 100.0;
        // By now y is below the last bar, so the lines span all the bars and the scale labels sit
        // right under them.
        layout.elements.push_back(ReportLine{x, top - 1, x, y, p == 50 ? 2.0 : 0.5, {}});
        layout.elements.push_back(
            text(x - 8, y, 16, 4, 7, QString::number(p) + QStringLiteral(" %"), p == 50, TextAlign::Centre));
    }
    return y + 9;
}

} // namespace

ReportLayout summaryLayout(const SummaryFigures& f, const QDate& from, const QDate& to,
                           const AdminTexts& texts)
{
    ReportLayout layout;
    double y = 0;
    if (!texts.unit().isEmpty()) {
        layout.elements.push_back(text(0, y, 190, 7, 12, texts.unit(), true, TextAlign::Centre));
        y += 8;
    }
    layout.elements.push_back(text(0, y, 190, 9, 16, summaryTitle(texts), true, TextAlign::Centre));
    y += 10;
    layout.elements.push_back(
        text(0, y, 190, 6, 11,
             texts.text("adminReportPeriod", QStringLiteral("за период с %1 по %2"))
                 .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy"))),
             false, TextAlign::Centre));
    y += 8;
    layout.elements.push_back(ReportLine{0, y, 190, y, 1, {}});
    y += 4;
    const QList<QPair<QString, int>> counts = {
        {texts.text("adminReportSittings", QStringLiteral("Сдач тестирования:")), f.sittings},
        {texts.text("adminReportPassed", QStringLiteral("Прошли:")), f.passed},
        {texts.text("adminReportFailed", QStringLiteral("Не прошли:")), f.failed},
        {texts.text("adminReportWithoutVerdict", QStringLiteral("Без итога (перенесены из протоколов):")),
         f.withoutVerdict},
        {texts.text("adminReportRunning", QStringLiteral("Не завершены (идут или прерваны):")), f.running}};
    for (const auto& [label, value] : counts) {
        layout.elements.push_back(text(0, y, 110, 6, 11, label));
        layout.elements.push_back(text(112, y, 30, 6, 11, QString::number(value), true));
        y += 6.5;
    }
    // The logic test has no verdict: its figures, said to be without one.
    const QString logicName = texts.text("str[logic]", category(CategoryId::logic).summaryTitle);
    const QString logicLine =
        f.logic.sittings > 0
            ? texts
                  .text("adminReportLogic",
                        QStringLiteral("%1 (без итога): сдач %2, средний результат %3, от %4 до %5"))
                  .arg(logicName, QString::number(f.logic.sittings), percentText(texts, f.logic.meanPercent),
                       percentText(texts, f.logic.lowestPercent), percentText(texts, f.logic.highestPercent))
            : texts.text("adminReportLogicNone", QStringLiteral("%1 (без итога): нет сдач")).arg(logicName);
    layout.elements.push_back(text(0, y + 1, 190, 6, 10, logicLine));
    y += 12;

    // A copy, because the figures are const and only the labels change. Each label is looked up by
    // the subject's key, with the existing one handed over as the default. Rank labels are used as
    // they came from the rows.
    QList<SummaryFigures::Bar> subjects = f.subjects;
    for (SummaryFigures::Bar& bar : subjects)
        bar.label = texts.text(("str[" + bar.key + "]").toUtf8().constData(), bar.label);
    // The bars take the page down to the signature, however many ranks there are.
    constexpr double signatureTop = 250;
    const int barCount = int(subjects.size() + f.rankGroups.size());
    // Space for bars alone: 8 is kept clear above the signature and 21 set aside for each chart's
    // title and scale.
    const double room = signatureTop - 8 - y - 2 * 21;
    // Both charts share one bar height. With a unit line y is 74.5 here, so room is 125.5: 10 bars
    // would get 11.05 and are capped at 9, while 20 bars get 125.5 / 20 - 1.5 = 4.775. The 1.5
    // taken off is the gap chart adds after each bar, so the two must agree. The max avoids
    // dividing by zero when there are no bars.
    const double barHeight = std::clamp(room / std::max(barCount, 1) - 1.5, 1.5, 9.0);
    y = chart(layout, y, texts.text("adminReportBySubject", QStringLiteral("Доля прошедших по предметам")),
              subjects, barHeight, texts);
    // The returned y is not needed, as everything below is placed from signatureTop.
    chart(layout, y, texts.text("adminReportByRank", QStringLiteral("Доля прошедших по званиям")),
          f.rankGroups, barHeight, texts);

    // The head of the testing room signs the summary.
    layout.elements.push_back(text(0, signatureTop, 70, 6, 11,
                                   texts.text("adminReportSignature", QStringLiteral("Руководитель:"))));
    layout.elements.push_back(ReportLine{72, signatureTop + 6, 130, signatureTop + 6, 0.7, {}});
    layout.elements.push_back(ReportLine{136, signatureTop + 6, 190, signatureTop + 6, 0.7, {}});
    layout.elements.push_back(text(72, signatureTop + 7, 58, 4, 7,
                                   texts.text("adminReportSignatureHint", QStringLiteral("(подпись)")), false,
                                   TextAlign::Centre));
    layout.elements.push_back(text(136, signatureTop + 7, 54, 4, 7,
                                   texts.text("adminReportNameHint", QStringLiteral("(фамилия, инициалы)")),
                                   false, TextAlign::Centre));
    layout.elements.push_back(
        text(0, signatureTop + 14, 70, 6, 11, texts.text("adminReportDate", QStringLiteral("Дата:"))));
    layout.elements.push_back(ReportLine{72, signatureTop + 20, 110, signatureTop + 20, 0.7, {}});
    return layout;
}

} // namespace kevo
