#pragma once

#include "core/textsource.h"

#include <QString>

class QFileDevice;

namespace kevo {

// The common causes of a failed file operation, in the words the supervisor is told them.
enum class SystemErrorKind { NoPermission, DiskFull, NotFound, ReadOnly, Other };

// The cause of a C library error number.
SystemErrorKind systemErrorKind(int errnoValue);
// The cause whose system text (the C library's, or Qt's own wording of it) stands in a technical
// text such as a QFile's errorString() or "create /srv/kevo/journal/x.jsonl: Permission denied";
// Other when none does.
SystemErrorKind systemErrorKind(const QString& technical);
// A device that failed: Qt reports a write to a full disk as ResourceError, whatever its text.
SystemErrorKind systemErrorKind(const QFileDevice& device);

// The language file's key for a cause ("sysErrorNoPermission", "sysErrorDiskFull",
// "sysErrorNotFound", "sysErrorReadOnly", "sysErrorOther").
QString systemErrorKey(SystemErrorKind kind);

// The language file's words for the cause in the given language (section "kz" or "ru"), else the
// built-in Russian ones, followed by the technical text in brackets:
// "диск заполнен — освободите место на диске (No space left on device)". texts may be null (the
// built-in words then); an empty technical text gives an empty text.
QString systemErrorText(const TextSource* texts, const QString& language, const QString& technical);
QString systemErrorText(const TextSource* texts, const QString& language, const QFileDevice& device);

} // namespace kevo
