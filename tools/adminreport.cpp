#include "tools/adminreport.h"

#include "core/category.h"
#include "core/verdicts.h"

#include <QLocale>
#include <QMap>

namespace kevo {

SummaryFigures SummaryFigures::of(const QList<SittingRow>& rows)
{
    SummaryFigures f;
    for (const Category& c : categories()) {
        if (c.graded)
            f.subjects.append({c.summaryTitle, 0, 0});
    }
    QMap<int, Bar> ranks;
    for (const SittingRow& row : rows) {
        if (row.state != SittingRow::State::Finished)
            continue;
        ++f.sittings;
        if (!row.passed) {
            ++f.withoutVerdict;
            continue;
        }
        ++(*row.passed ? f.passed : f.failed);
        int graded = 0;
        for (size_t i = 0; i < categories().size(); ++i) {
            if (!categories()[i].graded)
                continue;
            Bar& bar = f.subjects[graded++];
            if (row.questions[i] <= 0)
                continue;
            ++bar.total;
            if (row.percent[i] >= passMark(row.examinee.rankIndex))
                ++bar.passed;
        }
        Bar& rank = ranks[row.examinee.rankIndex];
        if (rank.label.isEmpty())
            rank.label = row.examinee.rankText.isEmpty() ? QStringLiteral("—") : row.examinee.rankText;
        ++rank.total;
        if (*row.passed)
            ++rank.passed;
    }
    f.rankGroups = ranks.values();
    return f;
}

namespace {

constexpr double kPxPerMm = 96.0 / 25.4;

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

// A chart of bars: label on the left, the bar drawn as a thick line, the rate and counts after it.
double chart(ReportLayout& layout, double y, const QString& title, const QList<SummaryFigures::Bar>& bars,
             double barHeight)
{
    constexpr double labelWidth = 72, barX = 74, barLength = 80;
    layout.elements.push_back(text(0, y, 190, 7, 12, title, true));
    y += 8;
    // Axis: 0 %, 50 %, 100 % marks.
    for (int p : {0, 50, 100}) {
        const double x = barX + barLength * p / 100.0;
        layout.elements.push_back(ReportLine{x, y, x, y + bars.size() * (barHeight + 1.5), 0.5, {}});
        layout.elements.push_back(text(x - 8, y + bars.size() * (barHeight + 1.5), 16, 4, 7,
                                       QString::number(p) + QStringLiteral(" %"), false, TextAlign::Centre));
    }
    for (const SummaryFigures::Bar& bar : bars) {
        const double rate = bar.total > 0 ? double(bar.passed) / bar.total : 0;
        layout.elements.push_back(text(0, y, labelWidth, barHeight, 8, bar.label, false, TextAlign::Right));
        if (rate > 0) {
            const double mid = y + barHeight / 2;
            layout.elements.push_back(
                ReportLine{barX, mid, barX + barLength * rate, mid, (barHeight - 0.5) * kPxPerMm, {}});
        }
        const QString figures = bar.total > 0
                                    ? QStringLiteral("%1 % (%2 из %3)")
                                          .arg(QLocale(QLocale::Russian).toString(rate * 100, 'f', 1),
                                               QString::number(bar.passed), QString::number(bar.total))
                                    : QStringLiteral("нет сдач");
        layout.elements.push_back(
            text(barX + barLength + 2, y, 190 - barX - barLength - 2, barHeight, 8, figures));
        y += barHeight + 1.5;
    }
    return y + 8;
}

} // namespace

ReportLayout summaryLayout(const SummaryFigures& f, const QDate& from, const QDate& to)
{
    ReportLayout layout;
    layout.elements.push_back(
        text(0, 0, 190, 9, 16, QStringLiteral("Сводка результатов тестирования"), true, TextAlign::Centre));
    layout.elements.push_back(
        text(0, 10, 190, 6, 11,
             QStringLiteral("за период с %1 по %2")
                 .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy"))),
             false, TextAlign::Centre));
    layout.elements.push_back(ReportLine{0, 18, 190, 18, 1, {}});
    double y = 22;
    const QList<QPair<QString, int>> counts = {
        {QStringLiteral("Сдач тестирования:"), f.sittings},
        {QStringLiteral("Прошли:"), f.passed},
        {QStringLiteral("Не прошли:"), f.failed},
        {QStringLiteral("Без итога (перенесены из протоколов):"), f.withoutVerdict}};
    for (const auto& [label, value] : counts) {
        layout.elements.push_back(text(0, y, 90, 6, 11, label));
        layout.elements.push_back(text(92, y, 30, 6, 11, QString::number(value), true));
        y += 6.5;
    }
    y += 6;
    // Bars shrink when there are many ranks, so the page always holds both charts.
    const int barCount = int(f.subjects.size() + f.rankGroups.size());
    const double room = 277 - y - 2 * 24;
    const double barHeight = std::clamp(room / std::max(barCount, 1) - 1.5, 1.5, 6.0);
    y = chart(layout, y, QStringLiteral("Доля прошедших по предметам"), f.subjects, barHeight);
    chart(layout, y, QStringLiteral("Доля прошедших по званиям"), f.rankGroups, barHeight);
    return layout;
}

} // namespace kevo
