#pragma once

#include "core/clock.h"
#include "sitting/roomview.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kevo {

// The room at the supervisor's desk (kevo --room): one line per sitting of today, refreshed every
// two seconds and at once when the register tells of a change. The silent come first. The one
// change it offers is kevo-admin release's: the name held by a chosen line whose workstation has
// been silent longer than the test can last is freed, with the supervisor's password (or a
// confirmation when none is set) and a reason. Texts in the language of a section (kz, ru) of the
// language file.
class RoomScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int refreshMilliseconds = 2000;

    // The room's lines at a moment; nothing when the register does not answer (problem says why).
    using Fetch = std::function<std::optional<QList<RoomLine>>(const QDateTime& now, QString& problem)>;

    // Frees a held name (RoomRegister::release within the register link's bound); nothing when
    // the register does not answer in time (problem says where).
    using Release = std::function<std::optional<RoomRegister::ReleaseOutcome>(
        const QString& sittingKey, const QString& reason, const QString& consent, const QDateTime& now,
        QString& problem)>;

    RoomScreen(RoomTexts texts, Fetch fetch, const Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // Shows the release button under the table: names are freed through release, with the consent
    // of the supervisor of the installation whose language file is languageFilePath (the
    // password's texts from its section, kz or ru). Without it the window only shows.
    void offerRelease(Release release, const QString& languageFilePath, const QString& section);

    // Reads the room again and shows it; a register that does not answer leaves the last table
    // and says so above it.
    void refresh();
    // The register told of a change: the room is read again shortly (many changes, one reading).
    void changedElsewhere();

    QTableWidget* tblRoom = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnRelease = nullptr;
    QLabel* lblRelease = nullptr;        // why the chosen line's name cannot be released
    QLabel* lblReleaseOutcome = nullptr; // what the last release did

private:
    struct Consent
    {
        QString reason;
        QString consent; // as the register records it: "password" or "confirmed-no-password"
    };
    const RoomLine* chosenLine() const;
    void updateRelease();
    void releaseChosen();
    // The release dialog for a line: the reason and the supervisor's consent; nothing when cancelled.
    std::optional<Consent> askRelease(const RoomLine& line);

    RoomTexts m_texts;
    Fetch m_fetch;
    const Clock* m_clock;
    QTimer* m_timer = nullptr;
    QTimer* m_soon = nullptr;
    QDateTime m_shownAt;     // when the table shown was read
    QList<RoomLine> m_lines; // the lines shown, in the table's order
    Release m_release;
    QString m_languagePath, m_section;
};

// kevo --room [--lang kz|ru]: the room window over the installation's register, until it is closed.
int runRoomWindow(int argc, char** argv);

} // namespace kevo
