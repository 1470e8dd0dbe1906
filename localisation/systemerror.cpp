/*
 * Finds the cause of a failed file operation and words it for the supervisor. A cause comes from
 * an errno value, from the wording of an error text or from a file device, and each of these
 * searches ends in the same kCauses table, with Other when nothing fits. wordsOf pairs the cause
 * with a language file key and a built-in phrase, and wordsText joins the chosen phrase to the
 * technical text. No state is kept between calls.
 */
#include "localisation/systemerror.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

namespace kevo {

namespace {

// The error numbers of each cause; the first of each names it.
struct Cause
{
    int number;
    SystemErrorKind kind;
};

// The text search returns the first row whose wording it finds, so the order of rows decides when
// a text holds two of them. EDQUOT is guarded because not every platform defines it.
const Cause kCauses[] = {
    {EACCES, SystemErrorKind::NoPermission}, {EPERM, SystemErrorKind::NoPermission},
    {ENOSPC, SystemErrorKind::DiskFull},
#ifdef EDQUOT
    {EDQUOT, SystemErrorKind::DiskFull},
#endif
    {ENOENT, SystemErrorKind::NotFound},     {ENOTDIR, SystemErrorKind::NotFound},
    {EROFS, SystemErrorKind::ReadOnly},
};

struct Words
{
    // ASCII, since it is read as Latin-1; builtIn holds Cyrillic and is decoded as UTF-8.
    const char* key;
    const char* builtIn;
};

Words wordsOf(SystemErrorKind kind)
{
    switch (kind) {
    case SystemErrorKind::NoPermission:
        return {"sysErrorNoPermission",
                "нет прав доступа — дайте учётной записи рабочего места права на эту папку или файл"};
    case SystemErrorKind::DiskFull:
        return {"sysErrorDiskFull", "диск заполнен — освободите место на диске"};
    case SystemErrorKind::NotFound:
        return {"sysErrorNotFound", "папка или файл не найдены — проверьте путь"};
    case SystemErrorKind::ReadOnly:
        return {"sysErrorReadOnly", "диск только для чтения — укажите папку на диске, доступном для записи"};
    case SystemErrorKind::Other:
        break;
    }
    // Other leaves the switch by its break and ends here, as would a value that has no case.
    return {"sysErrorOther", "ошибка системы"};
}

QString wordsText(const TextSource* texts, const QString& language, SystemErrorKind kind,
                  const QString& technical)
{
    if (technical.isEmpty())
        return {};
    const Words words = wordsOf(kind);
    const QString builtIn = QString::fromUtf8(words.builtIn);
    const QString said = texts ? texts->ReadString(language, QLatin1String(words.key), builtIn) : builtIn;
    // An entry that is present but empty would leave the brackets standing alone, so the built-in
    // words take its place.
    return (said.isEmpty() ? builtIn : said) + QStringLiteral(" (") + technical + QLatin1Char(')');
}

} // namespace

SystemErrorKind systemErrorKind(int errnoValue)
{
    for (const Cause& cause : kCauses)
        if (cause.number == errnoValue)
            return cause.kind;
    return SystemErrorKind::Other;
}

SystemErrorKind systemErrorKind(const QString& technical)
{
    for (const Cause& cause : kCauses) {
        // Both wordings are tried because Qt may phrase or translate an error differently from the
        // C library. Empty ones are skipped: contains() finds an empty string in any text, so the
        // first row would match everything. With English system messages, "create x: Permission
        // denied" meets the EACCES row and gives NoPermission.
        const QString qtWords = qt_error_string(cause.number);
        const QString libraryWords = QString::fromLocal8Bit(std::strerror(cause.number));
        if ((!qtWords.isEmpty() && technical.contains(qtWords, Qt::CaseInsensitive)) ||
            (!libraryWords.isEmpty() && technical.contains(libraryWords, Qt::CaseInsensitive)))
            return cause.kind;
    }
    return SystemErrorKind::Other;
}

SystemErrorKind systemErrorKind(const QFileDevice& device)
{
    // The text goes first because it can name a precise cause; the device's error code is
    // consulted just when the text gives Other.
    const SystemErrorKind kind = systemErrorKind(device.errorString());
    // Qt reports a write to a full disk as ResourceError (and so too many open files).
    if (kind == SystemErrorKind::Other && device.error() == QFileDevice::ResourceError &&
        !device.errorString().contains(qt_error_string(EMFILE)))
        return SystemErrorKind::DiskFull;
    return kind;
}

QString systemErrorKey(SystemErrorKind kind)
{
    return QString::fromLatin1(wordsOf(kind).key);
}

QString systemErrorText(const TextSource* texts, const QString& language, const QString& technical)
{
    return wordsText(texts, language, systemErrorKind(technical), technical);
}

QString systemErrorText(const TextSource* texts, const QString& language, const QFileDevice& device)
{
    return wordsText(texts, language, systemErrorKind(device), device.errorString());
}

} // namespace kevo
