#include "platform/codepage.h"

#include <QByteArray>
#include <QString>

#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#endif

#include <unicode/ucnv.h>

namespace kevo {

namespace {

// The code page in use: its name and, unless it is UTF-8, an ICU converter for it.
struct CodePage
{
    QString name;               // as determined or as set by the override
    UConverter* conv = nullptr; // null for UTF-8
    bool known = false;         // false until determined, and after the override is set
};

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QString& overrideName()
{
    static QString name;
    return name;
}

void closeConverter(CodePage& cp)
{
    if (cp.conv)
        ucnv_close(cp.conv);
    cp.conv = nullptr;
}

// An ICU converter for an 8-bit character set other than plain ASCII, or null.
UConverter* openEightBit(const QByteArray& name)
{
    if (name.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(name.constData(), &status);
    if (U_FAILURE(status) || !conv)
        return nullptr;
    const char* canonical = ucnv_getName(conv, &status);
    const bool ascii = U_SUCCESS(status) && canonical && qstrcmp(canonical, "US-ASCII") == 0;
    if (ucnv_getMaxCharSize(conv) != 1 || ucnv_getMinCharSize(conv) != 1 || ascii) {
        ucnv_close(conv);
        return nullptr;
    }
    // Characters the code page lacks are written as "?".
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv, "?", 1, &status);
    ucnv_setFallback(conv, false);
    return conv;
}

// The character set the workstation names, before the 8-bit test.
QByteArray systemCharsetName()
{
#ifdef Q_OS_WIN
    return "windows-" + QByteArray::number(GetACP());
#else
    // The locale the environment selects (as setlocale(LC_ALL, "") would), read without
    // changing the process's global locale.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return QByteArray();
    const QByteArray name(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return name;
#endif
}

CodePage& cache()
{
    static CodePage cp;
    return cp;
}

// The code page, determined on first use and again after the override is set. Caller holds lock().
CodePage& current()
{
    CodePage& cp = cache();
    if (cp.known)
        return cp;
    const QString& wanted = overrideName();
    closeConverter(cp);
    const QByteArray candidate = wanted.isEmpty() ? systemCharsetName() : wanted.toLatin1();
    cp.conv = openEightBit(candidate);
    if (cp.conv)
        cp.name = QString::fromLatin1(candidate);
    else
        cp.name = QStringLiteral("UTF-8");
    cp.known = true;
    return cp;
}

} // namespace

QString ansiCodePageName()
{
    std::lock_guard<std::mutex> guard(lock());
    return current().name;
}

QString fromAnsi(QByteArrayView bytes)
{
    std::lock_guard<std::mutex> guard(lock());
    CodePage& cp = current();
    if (!cp.conv)
        return QString::fromUtf8(bytes);
    // One byte is one UTF-16 unit in an 8-bit set.
    QString text(bytes.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(cp.conv);
    UChar* target = reinterpret_cast<UChar*>(text.data());
    const char* source = bytes.data();
    ucnv_toUnicode(cp.conv, &target, target + text.size(), &source, source + bytes.size(), nullptr, true,
                   &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes.data(), bytes.size());
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    return text;
}

QString fromCodePage(const QByteArray& name, QByteArrayView bytes)
{
    UConverter* conv = openEightBit(name);
    if (!conv)
        return {};
    QString text(bytes.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    UChar* target = reinterpret_cast<UChar*>(text.data());
    const char* source = bytes.data();
    ucnv_toUnicode(conv, &target, target + text.size(), &source, source + bytes.size(), nullptr, true,
                   &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return {};
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    return text;
}

QByteArray toAnsi(QStringView text)
{
    std::lock_guard<std::mutex> guard(lock());
    CodePage& cp = current();
    if (!cp.conv)
        return text.toUtf8();
    // One UTF-16 unit gives at most one byte (a surrogate pair gives one "?").
    QByteArray bytes(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cp.conv);
    char* target = bytes.data();
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    ucnv_fromUnicode(cp.conv, &target, target + bytes.size(), &source, source + text.size(), nullptr, true,
                     &status);
    if (U_FAILURE(status))
        return text.toLatin1();
    bytes.truncate(target - bytes.data());
    return bytes;
}

void setAnsiCodePageOverride(const QString& name)
{
    std::lock_guard<std::mutex> guard(lock());
    overrideName() = name;
    cache().known = false;
}

} // namespace kevo
