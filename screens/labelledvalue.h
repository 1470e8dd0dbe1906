#pragma once

class QWidget;

namespace kevo {

// Makes a control that shows a value (the rank list, a verdict label) speak to assistive
// technology as its label and its value: the accessible name is the label's text (the control's
// accessibleName, kept by the screen), the accessible value is what the control shows now (the
// chosen entry, the verdict word).
void exposeAsLabelledValue(QWidget* control);

} // namespace kevo
