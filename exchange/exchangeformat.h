#pragma once

#include "exchange/exchangequestion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kevo {

struct ReadOptions
{
    QString fileName; // the file's name, for formats told by their suffix
    QString sheet;    // spreadsheets: the sheet to read; empty: the first
};

// What a reader made of a file. `failure` is set when the file as a whole cannot be read (not
// the format, damaged, too large); then nothing of it is taken and `questions` is empty.
struct ReadResult
{
    QList<ExchangeQuestion> questions;
    QString failure;
    QStringList failureValues;
    SourcePlace failurePlace;
    bool failed() const { return !failure.isEmpty(); }

    static ReadResult failedWith(QString key, QStringList values = {}, SourcePlace place = {});
};

struct WriteOptions
{
    QString category; // the category or sheet title written, e.g. the subject's name
    QString language; // kz or ru: the language of a file's own labels
};

// One outside format of questions: a reader and a writer behind one interface, no widgets. A
// reader never throws; whatever it cannot read becomes a finding or the result's failure.
class ExchangeFormat
{
public:
    virtual ~ExchangeFormat() = default;
    virtual QString key() const = 0;          // "aiken", the command line's name
    virtual QStringList suffixes() const = 0; // "txt", "docx" ...
    // True when the bytes look like this format, for a file whose suffix does not tell.
    virtual bool recognises(const QByteArray& bytes) const = 0;
    virtual ReadResult read(const QByteArray& bytes, const ReadOptions& options) const = 0;
    virtual QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const = 0;
};

// Every format, in the order a file of unknown kind is tried.
const QList<const ExchangeFormat*>& exchangeFormats();
const ExchangeFormat* formatByKey(const QString& key);
// The format of a file by its suffix, then by its bytes; nullptr when none knows it.
const ExchangeFormat* formatOfFile(const QString& fileName, const QByteArray& bytes);
QStringList formatKeys();

} // namespace kevo
