#pragma once

#include <QString>

namespace kevo {

// Modal message boxes with one OK button. The call returns when the person has pressed OK;
// the real box keeps the event loop (and so the exam clock) running while it is open, and a fake
// in tests may deliver ticks from inside the call for the same reason.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // An information box: caption and text, OK only.
    virtual void information(const QString& caption, const QString& text) = 0;
    // The standard report of a failed step (error icon, program caption).
    virtual void error(const QString& text) = 0;
};

} // namespace kevo
