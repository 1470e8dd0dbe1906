#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// How the register's tables store times and texts, for every file that reads or writes them.
namespace kevo::stored {

// Times are stored as UTC in ISO 8601 with milliseconds, so text order is time order.
inline QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) : QString();
}

inline QDateTime timeFrom(const QString& text)
{
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Texts are bound as empty, never NULL.
inline QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace kevo::stored
