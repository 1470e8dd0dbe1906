/*
 * Keeps one ordered list of formats and looks formats up in it, by key or by a file's name and
 * bytes. The list is built on first use and holds the addresses of the objects that the functions
 * of formats.h return by reference, so a caller borrows a pointer and must not delete it. The
 * order matters for behaviour: the first format to recognise the bytes wins.
 */
#include "exchange/exchangeformat.h"

#include "exchange/formats.h"

#include <QFileInfo>

namespace kevo {

ReadResult ReadResult::failedWith(QString key, QStringList values, SourcePlace place)
{
    ReadResult result;
    result.failure = std::move(key);
    result.failureValues = std::move(values);
    result.failurePlace = std::move(place);
    return result;
}

const QList<const ExchangeFormat*>& exchangeFormats()
{
    // A file of unknown kind is tried in this order: the packages and the marked-up formats
    // first, which say what they are, the plain texts last.
    static const QList<const ExchangeFormat*> formats{
        &docxFormat(),       &xlsxFormat(), &qtiFormat(), &moodleXmlFormat(), &kevoBankFormat(),
        &kevoSourceFormat(), &giftFormat(), &aikenFormat(), &tsvFormat(),     &csvFormat(),
    };
    return formats;
}

const ExchangeFormat* formatByKey(const QString& key)
{
    for (const ExchangeFormat* f : exchangeFormats())
        if (f->key() == key)
            return f;
    return nullptr;
}

QStringList formatKeys()
{
    QStringList keys;
    for (const ExchangeFormat* f : exchangeFormats())
        keys << f->key();
    return keys;
}

const ExchangeFormat* formatOfFile(const QString& fileName, const QByteArray& bytes)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    QList<const ExchangeFormat*> bySuffix;
    for (const ExchangeFormat* f : exchangeFormats())
        if (f->suffixes().contains(suffix))
            bySuffix << f;
    // A suffix claimed by one format alone decides, and the bytes are not looked at.
    if (bySuffix.size() == 1)
        return bySuffix.front();
    for (const ExchangeFormat* f : bySuffix)
        if (f->recognises(bytes))
            return f;
    for (const ExchangeFormat* f : exchangeFormats())
        if (f->recognises(bytes))
            return f;
    // No format recognised the bytes; a suffix shared by several falls to the last of them.
    return bySuffix.isEmpty() ? nullptr : bySuffix.back();
}

} // namespace kevo
