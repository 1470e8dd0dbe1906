#pragma once

#include <QWidget>

namespace kevo {

// One page of the office's window (the question banks; later the item statistics, the appeals,
// the room, the settings): its title in the page list, and its texts again after the office's
// language changed.
class OfficePage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual QString title() const = 0;
    virtual void retranslate() = 0;
};

} // namespace kevo
