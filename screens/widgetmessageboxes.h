#pragma once

#include "core/messageboxes.h"

namespace kevo {

// The real message boxes: application-modal QMessageBox windows with one OK button, over the
// active window. Each call returns when OK is pressed; the event loop, and with it the exam
// clock, keeps running while a box is open.
class WidgetMessageBoxes : public MessageBoxes
{
public:
    void information(const QString& caption, const QString& text) override;
    // Captioned "KEVO", with the error icon.
    void error(const QString& text) override;
};

} // namespace kevo
