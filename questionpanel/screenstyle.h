#pragma once

#include <QFont>
#include <QIcon>
#include <QSize>

class QGroupBox;
class QWidget;

namespace kevo {

// Times New Roman where installed, else its metric twin Liberation Serif (every Kazakh and
// Russian letter shown). Sizes are set by the caller.
QFont serifFont();
// Arial where installed, else Liberation Sans.
QFont sansFont();

// serifFont() at a character height in pixels.
QFont serifPixelFont(int pixelSize, bool bold);

// A titled group of the test screen (the question, the answers, the examinee, the number, the
// time): its object name (a language-file key) and its bold 16-pixel serif title.
QGroupBox* makeScreenGroup(QWidget* parent, const char* name, const QString& title);

// The small pictures beside the captions of the screens' buttons.
enum class Glyph { Start, Close, Answer, Postpone };
QIcon glyphIcon(Glyph glyph);
// Their size (29 x 24).
QSize glyphSize();

} // namespace kevo
