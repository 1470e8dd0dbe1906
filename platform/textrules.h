#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

namespace kevo {

// Locale-aware upper-casing (Cyrillic and Kazakh letters included).
QString localeUpper(const QString& text);

// The locale of time and date texts: the system's; where the system locale names no country (the
// C/POSIX locale), the test language's: kk_KZ for "kz", ru_RU for "ru" (the system's for any other).
QLocale timeAndDateLocale(const QString& language, const QLocale& system = QLocale::system());

// The long time (without time zone) and the short date of timeAndDateLocale(language).
QString longTimeText(const QTime& time, const QString& language = QString());
QString shortDateText(const QDate& date, const QString& language = QString());

// One part of a file name built from a typed name, made safe: characters Windows or Linux refuse
// in a name (<>:"/\|?* and control characters), leading and trailing dots and blanks, reserved
// device names (CON, NUL, COM1 ...) and overlong parts are dealt with; letters of every alphabet
// stay. A part over 80 bytes is cut on a character boundary and ends in "~" and 8 hexadecimal
// digits of the whole part's hash, so long names that agree as far as the cut stay apart. The
// sheet, the protocol and the repeat check all use it.
QString safeNamePart(const QString& part);

// SURNAME_NAME_PATRONYMIC + extension (".PDF" or ".TXT"): the three parts made safe, joined by
// "_", and upper-cased by localeUpper. extension is appended as given, then upper-cased.
QString examineeFileName(const QString& serName, const QString& name, const QString& lastName,
                         const QString& extension);

// The same three parts made safe and upper-cased, joined by "_", none cut to a file name's length:
// two names that differ anywhere give two texts. Equal to examineeFileName without an extension
// while no part is longer than a file name's part may be.
QString examineeFullName(const QString& serName, const QString& name, const QString& lastName);

} // namespace kevo
