#pragma once

#include <QFont>
#include <QIcon>
#include <QSize>

namespace kevo {

// Times New Roman where installed, else its metric twin Liberation Serif (every Kazakh and
// Russian letter shown). Sizes are set by the caller.
QFont serifFont();
// Arial where installed, else Liberation Sans.
QFont sansFont();

// serifFont() at a character height in pixels.
QFont serifPixelFont(int pixelSize, bool bold);

// The small pictures beside the captions of the screens' buttons.
enum class Glyph { Start, Close, Answer, Postpone };
QIcon glyphIcon(Glyph glyph);
// Their size (29 x 24).
QSize glyphSize();

} // namespace kevo
