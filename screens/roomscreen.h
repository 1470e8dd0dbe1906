#pragma once

#include "core/clock.h"
#include "sitting/roomview.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QTableWidget;
class QTimer;

namespace kevo {

// The room at the supervisor's desk (kevo --room): one line per sitting of today, read-only,
// refreshed every two seconds and at once when the register tells of a change. The silent come
// first. Texts in the language of a section (kz, ru) of the language file.
class RoomScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int refreshMilliseconds = 2000;

    // The room's lines at a moment; nothing when the register does not answer (problem says why).
    using Fetch = std::function<std::optional<QList<RoomLine>>(const QDateTime& now, QString& problem)>;

    RoomScreen(RoomTexts texts, Fetch fetch, const Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // Reads the room again and shows it; a register that does not answer leaves the last table
    // and says so above it.
    void refresh();
    // The register told of a change: the room is read again shortly (many changes, one reading).
    void changedElsewhere();

    QTableWidget* tblRoom = nullptr;
    QLabel* lblStatus = nullptr;

private:
    RoomTexts m_texts;
    Fetch m_fetch;
    const Clock* m_clock;
    QTimer* m_timer = nullptr;
    QTimer* m_soon = nullptr;
    QDateTime m_shownAt; // when the table shown was read
};

// kevo --room [--lang kz|ru]: the room window over the installation's register, until it is closed.
int runRoomWindow(int argc, char** argv);

} // namespace kevo
