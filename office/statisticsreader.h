#pragma once

#include "register/itemanalysis.h"
#include "register/itemstatistics.h"
#include "register/scorereliability.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kevo {

class SittingRegister;

// What the office's item statistics page shows of one reading of the register: every question's
// figures (judged by the office's decisions in force), each subject's reliability and the spread
// of its scores, and the sittings the figures rest on.
struct StatisticsReport
{
    QList<ItemAnalysis> items;
    QList<SubjectReliability> subjects; // in test order
    QDateTime first, last;              // the first and last start of the sittings with answers
    int sittings() const;               // the most sittings any subject's figures rest on
};

// The report of a register for a query (its period); nothing when the register cannot answer.
std::optional<StatisticsReport> readStatisticsReport(SittingRegister& reg, const ItemQuery& query);

// Reads the report in a thread of its own and hands it over when it is there: the window never
// waits for the register, however slow or absent it is. A reading started anew leaves the one
// under way to finish unheard.
class StatisticsReader : public QObject
{
    Q_OBJECT
public:
    // Reads the report; on failure sets problem (in the office's words, of language "kz" or "ru")
    // and gives nothing. Runs in the reader's thread.
    using Source = std::function<std::optional<StatisticsReport>(const ItemQuery& query,
                                                                 const QString& language, QString* problem)>;

    explicit StatisticsReader(QObject* parent = nullptr);
    ~StatisticsReader() override;

    void start(const Source& source, const ItemQuery& query, const QString& language);
    bool reading() const { return m_reading; }

    // The register the installation names (its site file and language file, the output folder),
    // read on a connection of its own.
    static Source installationRegister(const QString& programFolder);

signals:
    void arrived(const kevo::StatisticsReport& report);
    void failed(const QString& problem);

private:
    class Relay;
    std::shared_ptr<Relay> m_relay;
    bool m_reading = false;
};

} // namespace kevo
