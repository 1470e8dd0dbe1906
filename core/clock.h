#pragma once

#include <QDate>
#include <QTime>

namespace kevo {

// Where the time of day and today's date come from: the system, or a fixed moment in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime timeOfDay() const = 0;
    virtual QDate today() const = 0;

    // The system's local time and date.
    static const Clock& system();
};

} // namespace kevo
