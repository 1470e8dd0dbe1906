#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kevo {

// Where the time of day and today's date come from: the system, or a fixed moment in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime timeOfDay() const = 0;
    virtual QDate today() const = 0;
    // The moment as a local date and time (what journals and the register record).
    virtual QDateTime now() const { return QDateTime(today(), timeOfDay()); }

    // The system's local time and date.
    static const Clock& system();
};

} // namespace kevo
