#pragma once

#include "core/textsource.h"
#include "exchange/exchangeformat.h"
#include "exchange/importrules.h"

#include <QByteArray>
#include <QString>

namespace kevo {

// What an import would bring, before anything is added: the file read by its format (named, or
// told by the suffix and the bytes), each question judged against the bank it goes to, and the
// subject of each (the file's category where the office mapped it, else the one chosen).
struct ImportPreview
{
    const ExchangeFormat* format = nullptr;
    ReadResult result; // failed(): nothing of the file is taken
    QList<const Category*> subjects; // per question; nullptr where neither names one

    int found() const { return int(result.questions.size()); }
    int taken() const;
    int refused() const;
    int duplicates() const;
};

struct ImportRequest
{
    QString fileName;
    QString formatKey; // empty: told by the file
    QString sheet;
    const Category* subject = nullptr; // the subject chosen for the import
    ImportTarget target;
    // The office's map from a file's category names to subject keys (the site file's [import]);
    // nullptr: none.
    const TextSource* categoryMap = nullptr;
};

ImportPreview previewImport(const QByteArray& bytes, const ImportRequest& request);

// The subject a category name stands for: a subject's key or tag itself, else what the office's
// map names for it; nullptr when neither.
const Category* subjectOfCategory(const QString& category, const TextSource* categoryMap);

} // namespace kevo
