#pragma once

#include "journal/journalrecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <optional>

namespace kevo::journalformat {

// The journal's file format, shared by the writer and the reader.
//
// A journal is UTF-8 text, one record per line, each line a JSON object ending in "\n". Every
// record carries "seq" (its line number from 0), "prev" (the SHA-256, in lower-case hex, of the
// bytes of the line before it without its "\n"; empty for the first line), "at" (the moment it
// was written, UTC, ISO 8601 with milliseconds) and "type". The first record is "start"; the
// others are "answer", "postpone", "time", "resume" and "end"; see journalformat.cpp.

inline constexpr char fileSuffix[] = ".journal";

QByteArray lineHash(QByteArrayView line); // hex SHA-256

QString timeText(const QDateTime& time);
QDateTime timeFromText(const QString& text);

QString endReasonName(EndReason reason);
std::optional<EndReason> endReasonFromName(const QString& name);
QString consentName(SupervisorConsent consent);
std::optional<SupervisorConsent> consentFromName(const QString& name);

QJsonObject headerObject(const JournalHeader& header);
// Nothing when the object is not a well-formed start record.
std::optional<JournalHeader> headerFromObject(const QJsonObject& object);

} // namespace kevo::journalformat
