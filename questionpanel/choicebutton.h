#pragma once

#include <QRadioButton>

class QTextLayout;

namespace kevo {

// An answer choice: a radio button whose caption wraps onto as many lines as its width needs
// (at word boundaries, inside an overlong word when it must), so no part of an answer is ever cut
// off. It asks its layout for the height its width needs (heightForWidth) and is at least
// minimumRowHeight() high. The whole button area takes clicks; a double click is reported too.
class ChoiceButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget* parent = nullptr);

    void setMinimumRowHeight(int height);
    int minimumRowHeight() const { return m_minimumRowHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSize indicatorSize() const;
    int textLeft() const;
    // Lays the caption out for a text column of the given width; returns its height.
    int layoutCaption(QTextLayout& layout, int textWidth) const;

    int m_minimumRowHeight = 0;
};

} // namespace kevo
