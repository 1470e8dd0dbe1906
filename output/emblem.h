#pragma once

#include <QImage>

namespace kevo {

// The pale emblem behind the result sheet: 553 x 537 pixels, opaque, drawn by the program (a
// pale blue ring and shield with a five-pointed star on white). The same picture every time.
QImage builtInEmblem();

} // namespace kevo
