#pragma once

class QWidget;

namespace kevo {

// Makes a control that shows a value (the rank list, a verdict label) speak to assistive
// technology, in-process and through the accessibility bus (AT-SPI): its name is its
// accessibleName where the screen set one (the rank list: its label's text), else what it shows;
// its value and its text (the text interface a screen reader reads) are what it shows now (the
// chosen entry, the verdict word); its buddy label stays its "labelled by".
void exposeAsLabelledValue(QWidget* control);

} // namespace kevo
