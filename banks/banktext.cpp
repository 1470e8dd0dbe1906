#include "banks/banktext.h"

#include "core/failure.h"
#include "core/questionbank.h"

#include <QFile>
#include <QStringDecoder>

namespace kevo {

namespace {

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// The whole file; "Cannot open file "<path>". <reason>" as the question bank reader words it.
// Only a regular file is read, as the program reads its banks: a pipe or a device is refused.
QByteArray readWhole(const QString& path)
{
    const auto cannotOpen = [&](const QString& reason) {
        return Failure(QStringLiteral("Cannot open file ") + quoted(path) + QStringLiteral(". ") + reason);
    };
    QFile file;
    if (const QString refusal = openRegularFile(file, path); !refusal.isEmpty())
        throw cannotOpen(refusal);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen(file.errorString());
    return bytes;
}

} // namespace

QStringList readSourceLines(const QString& path)
{
    const QByteArray bytes = readWhole(path);
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;

    // Cut at the line-break bytes first (they never occur inside a UTF-8 sequence), so that a
    // fault is named by its line.
    QStringList lines;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    auto take = [&](qsizetype from, qsizetype to) {
        const QString line = decoder.decode(QByteArrayView(bytes.constData() + from, to - from));
        if (decoder.hasError())
            throw Failure(QStringLiteral("%1:%2: the text is not UTF-8; save the source as UTF-8")
                              .arg(path, QString::number(lines.size() + 1)));
        if (line.contains(QChar(0)))
            throw Failure(QStringLiteral("%1:%2: a NUL character would end the bank's text here; remove it")
                              .arg(path, QString::number(lines.size() + 1)));
        lines.append(line);
    };
    qsizetype start = skip;
    const qsizetype n = bytes.size();
    for (qsizetype i = skip; i < n; ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        take(start, i);
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(start, n);
    return lines;
}

QByteArray encodeLines(const QStringList& lines)
{
    static const char digits[] = "0123456789ABCDEF";
    static const char fillers[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    quint32 state = 0x4B45564Fu; // a fixed seed: the same bank gives the same file

    auto nextFiller = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return fillers[state % (sizeof(fillers) - 1)];
    };

    qsizetype units = 0;
    for (const QString& line : lines)
        units += line.size() + 2;
    QByteArray out;
    out.reserve(units * 6);

    auto put = [&](char16_t unit) {
        out.append(nextFiller());
        out.append(digits[(unit >> 12) & 0xF]);
        out.append(digits[(unit >> 8) & 0xF]);
        out.append(digits[(unit >> 4) & 0xF]);
        out.append(digits[unit & 0xF]);
        out.append(nextFiller());
    };
    for (const QString& line : lines) {
        for (QChar c : line)
            put(c.unicode());
        put(u'\r');
        put(u'\n');
    }
    return out;
}

QStringList readBankLines(const QString& path)
{
    return readBankFile(path, path);
}

} // namespace kevo
