#pragma once

#include "questionpanel/screenstyle.h"

#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace kevo {

// The controls the screens make again and again, named by their object name (the language file's
// key). Labels show their text as it stands: a typed name or a text from a file is never taken
// for markup.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text);
// A frame without caption around a few controls.
QFrame* makeFrame(QWidget* parent, const char* name, QRect place);
// A button with a drawn picture; Enter on the focused button presses it.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, Glyph glyph);

} // namespace kevo
