#pragma once

#include "output/reportlayout.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kevo {

// What became of a template: the layout to draw and what the person at the workstation is told.
struct TemplateOutcome
{
    ReportLayout layout;
    bool fromTemplate = false; // false: the built-in layout is used
    QStringList messages;
};

// The result sheet's template file (lang/<code>_report.kvr): UTF-8 text, one element per line,
// "#" starts a comment line. docs/report-template.md describes the format.
class ReportTemplate
{
public:
    // The largest file and the most elements a template may hold.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxElements = 1000;

    // Reads the template at path. A missing file gives the built-in layout without a message; a
    // file that cannot be read or parsed gives the built-in layout and a message naming the file
    // (and the line). Elements wholly off the paper are left out; frames and lines reaching far
    // beyond it (past -300 or 600 mm), font sizes outside 1 to 200 pt and line widths above 100
    // are brought into range; each such change is reported, and the rest of the template is used.
    // The messages are in the language given ("kz" Kazakh, else Russian): the sheet's, or the
    // check list's.
    static TemplateOutcome load(const QString& path, const QString& language = QStringLiteral("ru"));

    // The same for the file's content; fileName only names the file in messages.
    static TemplateOutcome parse(QByteArrayView content, const QString& fileName,
                                 const QString& language = QStringLiteral("ru"));

    // The template text of a layout, one element per line; parse() gives the layout back.
    static QString format(const ReportLayout& layout);
};

} // namespace kevo
