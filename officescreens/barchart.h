#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace kevo {

// A small bar chart painted with QPainter: the chosen answers of a question, the scores of a
// subject by tens of percent. Each bar has its label under it and its figure above it; a marked
// bar (the key) is drawn dark, the others light.
class BarChart : public QWidget
{
    Q_OBJECT

public:
    struct Bar
    {
        QString label;
        double value = 0; // the bars are drawn against the largest value (or against maximum)
        QString figure;   // the text above the bar
        bool marked = false;
        bool operator==(const Bar&) const = default;
    };

    explicit BarChart(QWidget* parent = nullptr);

    // The bars, drawn against maximum (when 0: against the largest of them).
    void setBars(const QList<Bar>& bars, double maximum = 0);
    const QList<Bar>& bars() const { return m_bars; }
    // The words shown when there are no bars.
    void setEmptyText(const QString& text);

    QSize sizeHint() const override { return {320, 160}; }
    QSize minimumSizeHint() const override { return {160, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Bar> m_bars;
    double m_maximum = 0;
    QString m_empty;
};

} // namespace kevo
