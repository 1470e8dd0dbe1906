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
// others are "answer", "postpone", "time", "resume" and "end"; see journalformat.cpp. Each line
// ends with "sum", the check of its own bytes, so that a reader can tell a record the disk kept
// only in part from a whole one.

inline constexpr char fileSuffix[] = ".journal";

QByteArray lineHash(QByteArrayView line); // hex SHA-256

// The line of a record (compact JSON, without its line end) with its check appended as the last
// key: ,"sum":"<the first 16 hex digits of the SHA-256 of the line as it reads without it>".
QByteArray sealedLine(QByteArrayView json);
enum class Seal {
    None,   // no check: a journal of an earlier version, or a line that lost its end
    Whole,  // the check matches the line
    Broken, // the line is not what its check was made of
};
Seal sealOf(QByteArrayView line);
// Bytes no record holds: control characters (the writer escapes them in strings; a zeroed
// sector reads as NULs) or text that is not UTF-8.
bool hasImpossibleBytes(QByteArrayView line);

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
