#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace kevo {

// The six subjects, in the row order of the subject table: the order of the composed test, of
// the results screen, of the result sheet and of the protocol's summary.
enum class CategoryId { konst, pravoohr, ovd, korrup, kodeks, logic };

// One row of the fixed subject table. The key names the count field, the bank file, the tag,
// the language key ("str[" key "]") and the report variables.
struct Category
{
    CategoryId id;
    QString key;                   // "konst"
    QString tag;                   // "[konst]"
    QString bankFile;              // "konst.tst"
    int count;                     // questions drawn into a test: 10, or 20 for pravoohr
    QString fullNameDefault;       // subject heading in the protocol when the language key is missing
    QString resultsCaptionDefault; // results-screen caption when the language key is missing
    QString summaryTitle;          // the protocol's fixed Russian summary title
    bool graded;                   // has a pass/fail verdict (all but logic)

    QString languageKey() const { return QStringLiteral("str[") + key + QLatin1Char(']'); }
};

// The number of rows of the subject table; every per-subject array is sized by it.
inline constexpr std::size_t subjectCount = 6;

// Rows in test order: konst, pravoohr, ovd, korrup, kodeks, logic.
const std::array<Category, subjectCount>& categories();

// The order in which tags are tried on a line: konst, pravoohr, korrup, ovd, kodeks, logic.
const std::array<const Category*, subjectCount>& tagOrder();

const Category& category(CategoryId id);

// The row of a key ("konst"), or nullptr.
const Category* categoryByKey(QStringView key);

// The category of a tag line: the first tag of tagOrder() found anywhere in the line
// (case-sensitive), or nullptr when the line holds none.
const Category* categoryOfLine(QStringView line);

} // namespace kevo
