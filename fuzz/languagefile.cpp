// The language file as outside input: any bytes are written to one scratch file, then read
// through LanguageFile with fixed names and with section and key names taken from the bytes.
// Every read must end with the value or the default: a value holds at most 2047 characters and
// no line break, an absent key gives the default, and names differing only in the case of
// ASCII letters read alike.

#include "localisation/languagefile.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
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

// One scratch file per fuzzing process, in memory where the system offers a folder for that.
const QString& scratchPath()
{
    static const QString path = [] {
        const QString folder =
            ::access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QStringLiteral("%1/kevo-fuzz-lang-%2.ini").arg(folder).arg(::getpid());
    }();
    return path;
}

void writeScratch(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(scratchPath().toLocal8Bit().constData(), "wb");
    require(file != nullptr, "cannot write the scratch file");
    if (size > 0)
        require(std::fwrite(data, 1, size, file) == size, "cannot write the scratch file");
    require(std::fclose(file) == 0, "cannot write the scratch file");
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

// Reads a name pair as given and with the case of its ASCII letters swapped: the two reads agree.
void readPair(const kevo::LanguageFile& file, const QString& section, const QString& key)
{
    // Defaults that no value can equal: a value never holds a line break.
    const QString first = QStringLiteral("\n1");
    const QString second = QStringLiteral("\n2");
    const QString a = file.ReadString(section, key, first);
    const QString b = file.ReadString(swapAsciiCase(section), swapAsciiCase(key), second);
    if (a == first) {
        require(b == second, "names differing in the case of ASCII letters read differently");
        return;
    }
    require(a == b, "names differing in the case of ASCII letters read differently");
    require(a.size() <= 2047, "a value longer than 2047 characters");
    require(!a.contains(QLatin1Char('\r')) && !a.contains(QLatin1Char('\n')), "a value holds a line break");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeScratch(data, size);
    const kevo::LanguageFile file(scratchPath());

    static const std::vector<std::pair<QString, QString>> fixed = {
        {QStringLiteral("kz"), QStringLiteral("frmSecondbtnStart")},
        {QStringLiteral("ru"), QStringLiteral("str[konst]")},
        {QStringLiteral("dir"), QStringLiteral("dir")},
    };
    const auto& [section, key] = fixed[size % fixed.size()];
    readPair(file, section, key);
    require(file.ValueExists(section, key) !=
                (file.ReadString(section, key, QStringLiteral("\n")) == QStringLiteral("\n")),
            "ValueExists and ReadString disagree");

    const QStringList names = namesIn(roughText(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
    if (names.size() >= 2)
        readPair(file, names[0], names[1]);
    return 0;
}
