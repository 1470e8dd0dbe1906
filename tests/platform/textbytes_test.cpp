// A text file from another workstation or program is read by its bytes, whatever the locale: the
// imports of questions and kevo-admin's protocol reader take one rule.

#include "platform/codepage.h"
#include "platform/textbytes.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace kevo;

namespace {

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, bool bom = false)
{
    QStringEncoder encoder(encoding, bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder.encode(text);
}

QByteArray windows1251(const QString& text)
{
    setAnsiCodePageOverride(QStringLiteral("windows-1251"));
    const QByteArray bytes = toAnsi(text);
    setAnsiCodePageOverride(QString());
    return bytes;
}

TEST(TextBytes, EncodingsAreToldByTheirBytesWhateverTheLocale)
{
    const QString russian = QStringLiteral("Вопрос;Ответ 1;Ответ 2\r\nКогда?;тогда;никогда\r\n");
    const QString kazakh = QStringLiteral("Сұрақ\tЖауап\r\nҚай қала?\tАстана\r\n");
    // The head of an appeal protocol, as a workstation writes it.
    const QString protocol = QStringLiteral("/\\ПЕТРОВ ИВАН СЕРГЕЕВИЧ\r\n09:05:00\r\n10:01:30\r\n11.03.2026\r\n\r\n"
                                            "Конституция Республики Казахстан\r\n") +
                             QString(55, QLatin1Char('-')) + QStringLiteral("\r\n\\/\r\n");
    const QByteArray cutShort = encoded(protocol, QStringConverter::Utf16LE).chopped(1);
    const struct
    {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    } cases[] = {
        {"UTF-8", russian.toUtf8(), TextEncoding::Utf8, russian},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + russian.toUtf8(), TextEncoding::Utf8, russian},
        {"UTF-8 Kazakh", kazakh.toUtf8(), TextEncoding::Utf8, kazakh},
        {"UTF-8 protocol", protocol.toUtf8(), TextEncoding::Utf8, protocol},
        {"ASCII", QByteArray("plain ASCII"), TextEncoding::Utf8, QStringLiteral("plain ASCII")},
        // One stray NUL does not make UTF-16 of a UTF-8 text.
        {"UTF-8 with a NUL", QByteArray("abc\0def", 7), TextEncoding::Utf8, QString::fromUtf8("abc\0def", 7)},
        {"UTF-16LE with a mark", "\xFF\xFE" + encoded(kazakh, QStringConverter::Utf16LE), TextEncoding::Utf16LE, kazakh},
        {"UTF-16BE with a mark", "\xFE\xFF" + encoded(kazakh, QStringConverter::Utf16BE), TextEncoding::Utf16BE, kazakh},
        {"UTF-16LE Kazakh", encoded(kazakh, QStringConverter::Utf16LE), TextEncoding::Utf16LE, kazakh},
        // A first letter in Cyrillic (high byte 0x04) is still told.
        {"UTF-16BE Russian", encoded(russian, QStringConverter::Utf16BE), TextEncoding::Utf16BE, russian},
        {"UTF-16LE protocol with a mark", encoded(protocol, QStringConverter::Utf16LE, true), TextEncoding::Utf16LE, protocol},
        {"UTF-16LE protocol", encoded(protocol, QStringConverter::Utf16LE), TextEncoding::Utf16LE, protocol},
        {"UTF-16BE protocol with a mark", encoded(protocol, QStringConverter::Utf16BE, true), TextEncoding::Utf16BE, protocol},
        {"UTF-16BE protocol", encoded(protocol, QStringConverter::Utf16BE), TextEncoding::Utf16BE, protocol},
        // A UTF-16 file that lost its last byte stays UTF-16, its damage shown at its end.
        {"UTF-16LE cut short", cutShort, TextEncoding::Utf16LE, protocol.chopped(1) + QChar(0xFFFD)},
        // The Windows Cyrillic code page of a Russian workstation.
        {"Windows-1251", QByteArray("\xC2\xEE\xEF\xF0\xEE\xF1;\xCE\xF2\xE2\xE5\xF2"), TextEncoding::Windows1251,
         QStringLiteral("Вопрос;Ответ")},
        {"Windows-1251 protocol", windows1251(protocol), TextEncoding::Windows1251, protocol},
    };
    // Whatever code page the machine itself uses.
    for (const char* locale : {"", "koi8-r", "windows-1251"}) {
        setAnsiCodePageOverride(QLatin1String(locale));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " under " + (*locale ? locale : "the locale's code page"));
            const DecodedText decoded = decodeText(c.bytes);
            EXPECT_EQ(encodingName(decoded.encoding), encodingName(c.encoding));
            EXPECT_EQ(decoded.text, c.text);
        }
    }
    setAnsiCodePageOverride(QString());
}

TEST(TextBytes, LinesEndAtAnyLineBreak)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("a\r\nb\rc\nd"), {"a", "b", "c", "d"}},
        {QStringLiteral("a\r\n"), {"a"}},
        {QStringLiteral("a\n\n"), {"a", ""}},
        {QStringLiteral("a\r\r\nb"), {"a", "", "b"}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
}

} // namespace
