#pragma once

#include "register/itemanalysis.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kevo {

class TextSource;

// Reads the register's item statistics in a thread of its own and hands them over when they are
// there: the window never waits for the register, however slow or absent it is.
class ItemStatisticsReader : public QObject
{
    Q_OBJECT
public:
    // Reads the sums; on failure sets problem (in the office's words) and gives nothing. Runs in the
    // reader's thread.
    using Source = std::function<std::optional<QList<ItemSums>>(QString* problem)>;

    explicit ItemStatisticsReader(QObject* parent = nullptr);
    ~ItemStatisticsReader() override;

    // Starts a reading; a reading still under way is left to finish unheard.
    void start(Source source);

    // The register the installation names (its site file and language file, the output folder),
    // with its problems worded in the office's language.
    static Source installationRegister(const QString& programFolder, const QString& language);

signals:
    // Every question's figures by its identity, analysed.
    void arrived(const QHash<QString, QList<ItemAnalysis>>& items);
    void failed(const QString& problem);

private:
    class Relay;
    std::shared_ptr<Relay> m_relay;
};

} // namespace kevo
