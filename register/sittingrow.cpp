/*
 * Provides the register's two derived texts for a sitting, the examinee's key and a file's digest;
 * neither function keeps any state.
 */
#include "register/sittingrow.h"

#include "platform/textrules.h"

#include <QCryptographicHash>
#include <QFile>

namespace kevo {

QString sittingKey(const Examinee& examinee)
{
    return sittingKey(examinee.surname, examinee.name, examinee.patronymic);
}

QString sittingKey(const QString& surname, const QString& name, const QString& patronymic)
{
    return examineeFullName(surname, name, patronymic);
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Streams the file from the device, so a read error part-way also ends in an empty result.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace kevo
