// Question bank files as outside input: any bytes go through the file-text reader, the decoder,
// the block check of every subject and the cut of every tag line. A bank may only be refused
// with kevo::Failure; the decoded lines must equal those of the plain decoding algorithm, and a
// bank the check accepts must cut at every tag line of its subject.

#include "core/bank.h"
#include "core/category.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "core/questionblock.h"
#include "platform/codepage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bank: %s\n", what);
        std::abort();
    }
}

// Lines of a text at CR LF, a lone CR or a lone LF; a break at the very end adds no line.
QStringList plainLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The decoding of a bank's file text written as plainly as it is defined: lines re-joined with
// CR LF after each, groups of six, digits at positions 2 to 5, text ended by a code unit 0.
// Gives the decoded lines, or the failure message in `failure`.
QStringList plainDecode(QString text, QString& failure)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    QString stream;
    for (const QString& line : plainLines(text))
        stream += line + QStringLiteral("\r\n");
    QString decoded;
    bool ended = false;
    for (qsizetype j = 0; j + 6 <= stream.size(); j += 6) {
        const QString digits = stream.mid(j + 1, 4);
        unsigned value = 0;
        for (QChar d : digits) {
            const char16_t u = d.unicode();
            int v = -1;
            if (u >= u'0' && u <= u'9')
                v = u - u'0';
            else if (u >= u'a' && u <= u'f')
                v = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                v = u - u'A' + 10;
            if (v < 0) {
                failure = QStringLiteral("'$") + digits + QStringLiteral("' is not a valid integer value");
                return {};
            }
            value = value * 16 + static_cast<unsigned>(v);
        }
        if (value == 0)
            ended = true;
        if (!ended)
            decoded += QChar(static_cast<char16_t>(value));
    }
    return plainLines(decoded);
}

void cutEveryTagLine(const QStringList& lines)
{
    const QString path = QStringLiteral("subdivision/kz/fuzz.tst");
    for (const kevo::Category& category : kevo::categories()) {
        bool accepted = true;
        try {
            kevo::checkBlocks(lines, category, path);
        } catch (const kevo::Failure& failure) {
            require(!failure.message().isEmpty(), "a refusal without a message");
            accepted = false;
        }
        for (qsizetype g = 0; g < lines.size(); ++g) {
            if (!lines[g].contains(category.tag))
                continue;
            try {
                const kevo::QuestionBlock block = kevo::cutBlock(lines, static_cast<int>(g));
                // A tag line that begins with the terminator ends its block at once.
                require(block.tagLine() == (kevo::isTerminator(lines[g]) ? QStringLiteral("\\/") : lines[g]),
                        "slot 0 is neither the tag line nor the terminator");
                const int answers = block.answerCount();
                require(answers >= 0 && answers <= 5, "answer count out of range");
                for (int k = 1; k <= answers; ++k) {
                    block.isCorrect(k);
                    block.answerText(k);
                }
            } catch (const kevo::Failure& failure) {
                require(!failure.message().isEmpty(), "a refusal without a message");
                require(!accepted, "a bank the check accepts has a tag line that cannot be cut");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Files without a byte-order mark are read in the code page: odd sizes in an 8-bit one,
    // even sizes in UTF-8.
    static std::optional<bool> eightBit;
    const bool wantEightBit = size % 2 == 1;
    if (eightBit != wantEightBit) {
        kevo::setAnsiCodePageOverride(wantEightBit ? QStringLiteral("windows-1251")
                                                   : QStringLiteral("UTF-8"));
        eightBit = wantEightBit;
    }

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = kevo::bankFileText(bytes);
    require(!text.contains(QChar(0)), "file text holds a NUL");

    QString expectedFailure;
    const QStringList expected = plainDecode(text, expectedFailure);
    QStringList lines;
    try {
        lines = kevo::decodeBank(text);
    } catch (const kevo::Failure& failure) {
        require(failure.message() == expectedFailure, "decoding failed with another message");
        return 0;
    }
    require(expectedFailure.isEmpty(), "decoding passed over a non-hexadecimal digit");
    require(lines == expected, "decoded lines differ from the plain decoding");

    cutEveryTagLine(lines);
    // The bank model holds any bank as it lies: parsed into questions, it gives its lines back.
    require(kevo::Bank::parse(lines).lines() == lines, "the bank model does not give back the lines it parsed");
    return 0;
}
