#pragma once

#include "register/sittingrow.h"

#include <QList>
#include <QString>

namespace kevo {

// Rows waiting for the register: one JSON file per sitting, named after its sitting id, in a
// folder of their own (OutputDir + "register-queue"). A file is written whole and put on the disk
// before save() returns; it is removed only once its row is in the register, so a row is sent at
// least once, and the register's upsert by sitting id makes sending it again harmless.
class RegisterQueue
{
public:
    explicit RegisterQueue(QString folder);

    const QString& folder() const { return m_folder; }

    // Writes the row (replacing an earlier file of the same sitting). False with errorText set
    // when the file cannot be written or its folder not put on the disk.
    bool save(const SittingRow& row);
    // The waiting rows, oldest file first. Files that cannot be read are left where they are and
    // named in unreadable().
    QList<SittingRow> rows();
    void remove(const SittingRow& row);
    int count() const;

    const QString& errorText() const { return m_error; }
    const QStringList& unreadable() const { return m_unreadable; }

private:
    QString pathOf(const QString& sittingId) const;

    QString m_folder;
    QString m_error;
    QStringList m_unreadable;
};

// The row as JSON and back; fromJson gives nothing for a text that is not such a row.
QByteArray sittingRowToJson(const SittingRow& row);
std::optional<SittingRow> sittingRowFromJson(const QByteArray& json);

} // namespace kevo
