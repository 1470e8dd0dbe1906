/*
 * Runs a Source in a detached thread, analyses the sums it gives and returns the outcome to the
 * reader's thread as a signal. The two sides share only a Relay, whose pointer to the reader is
 * cleared when the reader is destroyed or started again, so an outdated result finds nobody to go
 * to.
 */
#include "office/itemstatisticsreader.h"

#include "localisation/sitefile.h"
#include "output/outputdir.h"
#include "platform/installlayout.h"
#include "register/sittingregister.h"

#include <QMetaObject>
#include <thread>

namespace kevo {

// Lives in the reader's thread; the reading thread posts to it. It outlives the reader while a
// reading is under way (the thread holds it) and is deleted in its own thread.
class ItemStatisticsReader::Relay : public QObject
{
public:
    ItemStatisticsReader* reader = nullptr; // null once the reader is gone or has started anew
};

ItemStatisticsReader::ItemStatisticsReader(QObject* parent) : QObject(parent) {}

ItemStatisticsReader::~ItemStatisticsReader()
{
    if (m_relay)
        m_relay->reader = nullptr;
}

void ItemStatisticsReader::start(Source source)
{
    if (m_relay)
        m_relay->reader = nullptr;
    // The last reference may be dropped in the reading thread, where a QObject of another thread
    // must not be deleted directly; deleteLater leaves that to the relay's own event loop.
    m_relay = std::shared_ptr<Relay>(new Relay, [](Relay* relay) { relay->deleteLater(); });
    m_relay->reader = this;
    std::thread([relay = m_relay, source = std::move(source)]() mutable {
        QString problem;
        const std::optional<QList<ItemSums>> sums = source(&problem);
        QHash<QString, QList<ItemAnalysis>> items;
        if (sums) {
            const ItemThresholds limits;
            for (const ItemSums& s : *sums)
                items[s.questionId] << analyseItem(s, limits);
        }
        // Taken before the call, because the arguments may be evaluated in any order and relay
        // could already have been moved into the lambda.
        Relay* target = relay.get();
        QMetaObject::invokeMethod(
            target,
            [relay = std::move(relay), items = std::move(items), problem, ok = sums.has_value()] {
                // This runs in the relay's thread. With start and the destructor called in that
                // same thread, the reader cannot vanish between this test and the signal.
                if (!relay->reader)
                    return;
                if (ok)
                    emit relay->reader->arrived(items);
                else
                    emit relay->reader->failed(problem);
            },
            Qt::QueuedConnection);
    }).detach();
}

ItemStatisticsReader::Source ItemStatisticsReader::installationRegister(const QString& programFolder,
                                                                        const QString& language)
{
    return [programFolder, language](QString* problem) -> std::optional<QList<ItemSums>> {
        const SiteSettings settings(languageFilePath(programFolder), siteFilePath(programFolder));
        std::unique_ptr<SittingRegister> reg = SittingRegister::open(settings, OutputDir(settings));
        std::optional<QList<ItemSums>> sums = reg->itemSums();
        if (!sums)
            *problem = reg->problem().message(settings, language);
        return sums;
    };
}

} // namespace kevo
