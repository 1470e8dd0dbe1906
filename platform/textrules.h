#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

namespace kevo {

// Locale-aware upper-casing (Cyrillic and Kazakh letters included).
QString localeUpper(const QString& text);

// The system locale's long time (without time zone) and short date.
QString longTimeText(const QTime& time);
QString shortDateText(const QDate& date);

// One part of a file name built from a typed name, made safe: characters Windows or Linux refuse
// in a name (<>:"/\|?* and control characters), leading and trailing dots and blanks, reserved
// device names (CON, NUL, COM1 ...) and overlong parts (cut on a character boundary) are dealt
// with; letters of every alphabet stay. The sheet, the protocol and the repeat check all use it.
QString safeNamePart(const QString& part);

// SURNAME_NAME_PATRONYMIC + extension (".PDF" or ".TXT"): the three parts made safe, joined by
// "_", and upper-cased by localeUpper. extension is appended as given, then upper-cased.
QString examineeFileName(const QString& serName, const QString& name, const QString& lastName,
                         const QString& extension);

} // namespace kevo
