/*
 * Puts together one report from three queries of the register and delivers it from a detached
 * thread. StatisticsReader passes the query and language to its Source, and a shared Relay carries
 * the report or the problem back to the reader's thread. Restarting or destroying the reader cuts
 * the old relay off, so only the latest reading is heard.
 */
#include "office/statisticsreader.h"

#include "localisation/sitefile.h"
#include "output/outputdir.h"
#include "platform/installlayout.h"
#include "register/sittingregister.h"

#include <QMetaObject>
#include <thread>

namespace kevo {

int StatisticsReport::sittings() const
{
    // The largest count is taken, not the sum, since one sitting can count towards several
    // subjects: 40, 38 and 40 give 40. Without subjects the result is 0.
    int most = 0;
    for (const SubjectReliability& s : subjects)
        most = std::max(most, s.sittings);
    return most;
}

std::optional<StatisticsReport> readStatisticsReport(SittingRegister& reg, const ItemQuery& query)
{
    // If one of the three queries fails the whole report is dropped, so a caller never gets items
    // without their reliability or dates.
    const std::optional<QList<ItemSums>> sums = reg.itemSums(query);
    if (!sums)
        return std::nullopt;
    const std::optional<QList<SubjectReliability>> subjects = reg.subjectReliability(query);
    if (!subjects)
        return std::nullopt;
    const std::optional<std::pair<QDateTime, QDateTime>> span = reg.itemSittingSpan(query);
    if (!span)
        return std::nullopt;
    StatisticsReport report;
    const ItemThresholds limits;
    for (const ItemSums& s : *sums)
        report.items << analyseItem(s, limits);
    report.subjects = *subjects;
    report.first = span->first;
    report.last = span->second;
    return report;
}

// Lives in the reader's thread; the reading thread posts to it. It outlives the reader while a
// reading is under way (the thread holds it) and is deleted in its own thread.
class StatisticsReader::Relay : public QObject
{
public:
    StatisticsReader* reader = nullptr; // null once the reader is gone or has started anew
};

StatisticsReader::StatisticsReader(QObject* parent) : QObject(parent) {}

StatisticsReader::~StatisticsReader()
{
    if (m_relay)
        m_relay->reader = nullptr;
}

void StatisticsReader::start(const Source& source, const ItemQuery& query, const QString& language)
{
    if (m_relay)
        m_relay->reader = nullptr;
    m_relay = std::shared_ptr<Relay>(new Relay, [](Relay* relay) { relay->deleteLater(); });
    m_relay->reader = this;
    // Stays true across a restart: the reading cut off above returns before it reaches the line
    // that clears the flag.
    m_reading = true;
    std::thread([relay = m_relay, source, query, language]() mutable {
        QString problem;
        std::optional<StatisticsReport> report = source(query, language, &problem);
        // Read out before the lambda takes relay over; inside the call the order of the two would
        // not be certain.
        Relay* target = relay.get();
        QMetaObject::invokeMethod(
            target,
            [relay = std::move(relay), report = std::move(report), problem] {
                StatisticsReader* reader = relay->reader;
                if (!reader)
                    return;
                // Cleared before the signal, so that a slot which starts the next reading at once
                // does not have its flag overwritten afterwards.
                reader->m_reading = false;
                if (report)
                    emit reader->arrived(*report);
                else
                    emit reader->failed(problem);
            },
            Qt::QueuedConnection);
    }).detach();
}

StatisticsReader::Source StatisticsReader::installationRegister(const QString& programFolder)
{
    return [programFolder](const ItemQuery& query, const QString& language,
                           QString* problem) -> std::optional<StatisticsReport> {
        // Settings and register are opened inside the callable and so in the reading thread; only
        // the folder's path is carried over from the caller.
        const SiteSettings settings(languageFilePath(programFolder), siteFilePath(programFolder));
        std::unique_ptr<SittingRegister> reg = SittingRegister::open(settings, OutputDir(settings));
        std::optional<StatisticsReport> report;
        // An unavailable register is not queried; the report stays empty and the register's own
        // problem supplies the words, as it does after a failed query.
        if (reg->isAvailable())
            report = readStatisticsReport(*reg, query);
        if (!report)
            *problem = reg->problem().problemText(settings, language);
        return report;
    };
}

} // namespace kevo
