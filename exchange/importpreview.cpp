/*
 * Runs an import up to the point of adding anything: picks the format, reads the bytes, has the
 * questions judged against the target bank and finds a subject for each. The stages depend on
 * their order, and the first failure returns at once with no subjects filled in. The counts are
 * worked out from the questions' findings at each call, so they mean something only after judging.
 */
#include "exchange/importpreview.h"

namespace kevo {

int ImportPreview::taken() const
{
    int n = 0;
    for (const ExchangeQuestion& q : result.questions)
        n += q.taken();
    return n;
}

int ImportPreview::refused() const
{
    int n = 0;
    for (const ExchangeQuestion& q : result.questions)
        n += q.refused();
    return n;
}

int ImportPreview::duplicates() const
{
    int n = 0;
    // A refused question is left out here, so that it is not counted under both headings.
    for (const ExchangeQuestion& q : result.questions)
        n += !q.refused() && q.duplicate();
    return n;
}

const Category* subjectOfCategory(const QString& category, const TextSource* categoryMap)
{
    const QString name = category.trimmed();
    if (name.isEmpty())
        return nullptr;
    // A subject's own key or tag comes before the map, so the map cannot redirect a name that
    // already is one. The comparison is exact, including case.
    for (const Category& c : categories())
        if (name == c.key || name == c.tag)
            return &c;
    if (!categoryMap)
        return nullptr;
    return categoryByKey(categoryMap->ReadString(QStringLiteral("import"), name, QString()).trimmed());
}

ImportPreview previewImport(const QByteArray& bytes, const ImportRequest& request)
{
    ImportPreview preview;
    // A named format overrides what the file looks like. A null from either lookup ends in the
    // same failure, which lists the known keys.
    preview.format = request.formatKey.isEmpty() ? formatOfFile(request.fileName, bytes) : formatByKey(request.formatKey);
    if (!preview.format) {
        preview.result = ReadResult::failedWith(QStringLiteral("importUnknownFormat"),
                                                {formatKeys().join(QStringLiteral(", "))});
        return preview;
    }
    ReadOptions options;
    options.fileName = request.fileName;
    options.sheet = request.sheet;
    preview.result = preview.format->read(bytes, options);
    if (preview.result.failed())
        return preview;
    if (preview.result.questions.isEmpty()) {
        preview.result = ReadResult::failedWith(QStringLiteral("importNothingFound"));
        return preview;
    }
    judgeQuestions(preview.result.questions, request.target);
    // One entry is added for every question, refused ones too, so subjects[i] belongs to
    // questions[i].
    for (const ExchangeQuestion& q : preview.result.questions) {
        const Category* mapped = subjectOfCategory(q.category, request.categoryMap);
        preview.subjects << (mapped ? mapped : request.subject);
    }
    return preview;
}

} // namespace kevo
