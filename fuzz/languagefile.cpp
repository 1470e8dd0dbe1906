// The language file as outside input: any bytes are read through LanguageText, the reader every
// read of the file goes through, with fixed names and with section and key names taken from the
// bytes. (The bytes stay in memory: writing each input to a file and reading it back measured the
// file system, not the reader.) Every read must end with a value or nothing: a value holds at most
// 2047 characters and no line break, names differing only in the case of ASCII letters read
// alike, and a second read gives what the first gave.

#include "localisation/languagefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "languagefile: %s\n", what);
        std::abort();
    }
}

// The bytes as text, roughly as the reader takes them: UTF-16 after its mark, else UTF-8.
QString roughText(const QByteArray& bytes)
{
    if (bytes.size() >= 2 && static_cast<uchar>(bytes[0]) == 0xFF && static_cast<uchar>(bytes[1]) == 0xFE)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    if (bytes.size() >= 2 && static_cast<uchar>(bytes[0]) == 0xFE && static_cast<uchar>(bytes[1]) == 0xFF) {
        QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
        qFromBigEndian<char16_t>(bytes.constData() + 2, text.size(), text.data());
        return text;
    }
    return QString::fromUtf8(bytes);
}

// Up to two names found in the text: the pieces between "[", "]", "=" and line breaks.
QStringList namesIn(const QString& text)
{
    QStringList names;
    QString piece;
    const auto take = [&] {
        const QString name = piece.trimmed();
        if (!name.isEmpty() && name.size() <= 64 && names.size() < 2)
            names << name;
        piece.clear();
    };
    for (QChar c : text) {
        if (names.size() >= 2)
            break;
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') ||
            c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            take();
        else
            piece += c;
    }
    take();
    return names;
}

// The name with its ASCII letters in the other case.
QString swapAsciiCase(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - 32));
        else if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return out;
}

// Reads a name pair as given and with the case of its ASCII letters swapped: the two reads agree,
// and so does a second read of the pair.
void readPair(kevo::LanguageText& text, const QString& section, const QString& key)
{
    const std::optional<QString> a = text.value(section, key);
    const std::optional<QString> b = text.value(swapAsciiCase(section), swapAsciiCase(key));
    require(a == b, "names differing in the case of ASCII letters read differently");
    require(text.value(section, key) == a, "a second read differs from the first");
    if (!a)
        return;
    require(a->size() <= 2047, "a value longer than 2047 characters");
    require(!a->contains(QLatin1Char('\r')) && !a->contains(QLatin1Char('\n')), "a value holds a line break");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kevo::LanguageText text(bytes);

    static const std::vector<std::pair<QString, QString>> fixed = {
        {QStringLiteral("kz"), QStringLiteral("frmSecondbtnStart")},
        {QStringLiteral("ru"), QStringLiteral("str[konst]")},
        {QStringLiteral("dir"), QStringLiteral("dir")},
    };
    const auto& [section, key] = fixed[size % fixed.size()];
    readPair(text, section, key);

    const QStringList names = namesIn(roughText(bytes));
    if (names.size() >= 2)
        readPair(text, names[0], names[1]);
    return 0;
}
