#pragma once

#include <QString>

namespace kevo {

// The plain text of an HTML fragment, as the formats that carry HTML hold a question: tags
// removed, entities read, <br> and paragraphs as line breaks. Tells what it left out.
struct PlainText
{
    QString text;
    bool markupRemoved = false;
    bool pictureLeftOut = false;
    bool formulaLeftOut = false;
};

PlainText plainTextOfHtml(const QString& html);

// A formula written for a formula filter ($$...$$, \(...\), \[...\]) stays as text but is told.
bool holdsFormula(const QString& text);

} // namespace kevo
