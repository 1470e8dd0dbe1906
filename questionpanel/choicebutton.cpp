/*
 * A radio button whose caption wraps over several lines, with the indicator beside the first.
 * Measuring and painting both go through layoutCaption with the same text width, the button's
 * width less textLeft and the right padding, so the height given to a layout fits what is drawn. A
 * change to that width in one place must be made in the other.
 */
#include "questionpanel/choicebutton.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

namespace kevo {

namespace {

constexpr int kPadding = 4; // above, below and left of the indicator, right of the text

} // namespace

ChoiceButton::ChoiceButton(QWidget* parent) : QRadioButton(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only of a widget whose policy says so; without this a wrapped
    // caption would be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceButton::setMinimumRowHeight(int height)
{
    m_minimumRowHeight = height;
    // Makes the parent layout ask for the sizes again.
    updateGeometry();
}

QSize ChoiceButton::indicatorSize() const
{
    return {style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this)};
}

int ChoiceButton::textLeft() const
{
    return kPadding + indicatorSize().width() +
           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

// Breaks the caption into lines, stacks them from y = 0 and returns their height rounded up; the
// layout is then ready to draw. The text is used as it stands, so an "&" shows as a plain
// character.
int ChoiceButton::layoutCaption(QTextLayout& layout, int textWidth) const
{
    QTextOption option;
    // A word wider than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // A very narrow button would give a zero or negative width.
    const qreal width = qMax(1, textWidth);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return qCeil(y);
}

// With textLeft at 26, a width of 300 leaves 270 for text. Two lines of 20 then need 40 + 8 = 48,
// and a minimum row height of 60 would raise that to 60.
int ChoiceButton::heightForWidth(int width) const
{
    QTextLayout layout;
    const int textHeight = layoutCaption(layout, width - textLeft() - kPadding);
    const int contentHeight = qMax(textHeight, indicatorSize().height());
    return qMax(m_minimumRowHeight, contentHeight + 2 * kPadding);
}

QSize ChoiceButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A caption wider than 480 pixels is expected to wrap, and the height is worked out for that
    // capped width.
    const int width = textLeft() + qMin(textWidth, 480) + kPadding;
    return {width, heightForWidth(width)};
}

QSize ChoiceButton::minimumSizeHint() const
{
    const int width = textLeft() + fontMetrics().averageCharWidth() * 4 + kPadding;
    // Leaves the wrapped caption out; its height comes from heightForWidth.
    return {width, qMax(m_minimumRowHeight, indicatorSize().height() + 2 * kPadding)};
}

void ChoiceButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QTextLayout layout;
    const int textWidth = width() - textLeft() - kPadding;
    const int textHeight = layoutCaption(layout, textWidth);
    const qreal firstLineHeight = layout.lineCount() > 0 ? layout.lineAt(0).height() : fontMetrics().height();

    // The indicator stands beside the first line of the caption.
    const QSize indicator = indicatorSize();
    QStyleOptionButton indicatorOption = option;
    // Centred on the first line: a line of 20 and an indicator of 16 put its top at 4 + 2 = 6. A
    // taller indicator gives a negative offset and moves up.
    indicatorOption.rect =
        QRect(QPoint(kPadding, kPadding + qRound((firstLineHeight - indicator.height()) / 2)), indicator);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicatorOption);

    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::WindowText));
    layout.draw(&painter, QPointF(textLeft(), kPadding));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame hugs the text, not the whole button, with 2 pixels to spare on each side and 1
        // above and below.
        focus.rect = QRect(textLeft() - 2, kPadding - 1,
                           qMin(textWidth, qCeil(layout.boundingRect().width())) + 4, textHeight + 2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void ChoiceButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press gets its ordinary handling before receivers of the signal run.
    QRadioButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && hitButton(event->position().toPoint()))
        Q_EMIT doubleClicked();
}

bool ChoiceButton::hitButton(const QPoint& pos) const
{
    // The whole rectangle reacts, blank space beside the caption included; the style's own click
    // area does not know this layout.
    return rect().contains(pos);
}

} // namespace kevo
