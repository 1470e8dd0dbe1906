/*
 * Supplies the real clock as one stateless object, built on first use and shared by the callers of
 * system().
 */
#include "core/clock.h"

namespace kevo {

namespace {

class SystemClock : public Clock
{
public:
    QTime timeOfDay() const override { return QTime::currentTime(); }
    QDate today() const override { return QDate::currentDate(); }
    // One read, so date and time cannot fall on different sides of midnight, as the base class's
    // two reads could.
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

} // namespace kevo
