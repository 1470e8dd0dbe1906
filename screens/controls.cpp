/*
 * Each builder makes a child of the given parent, which then owns and deletes it; signals, and the
 * geometry of labels and buttons, are left to the caller.
 */
#include "screens/controls.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kevo {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QFrame* makeFrame(QWidget* parent, const char* name, QRect place)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(place);
    return frame;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, Glyph glyph)
{
    auto* button = new QPushButton(glyphIcon(glyph), text, parent);
    button->setObjectName(QLatin1String(name));
    button->setIconSize(glyphSize());
    // Outside a dialog a push button has this off, and Enter would then do nothing on it.
    button->setAutoDefault(true);
    return button;
}

} // namespace kevo
