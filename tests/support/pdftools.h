#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Reading a PDF back with poppler-utils, the way a person's PDF reader sees it.

// One word as pdftotext -bbox places it, in millimetres from the top-left corner of the sheet's
// printable area (10 mm margins).
struct PdfWord
{
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Words that follow one another on one line, as one box.
struct PdfPhrase
{
    double xMin, yMin, xMax, yMax;
};

// True when the poppler tool is installed; reason says what is missing when not.
bool havePopplerTools(QString* reason);

// The words of page 1.
std::vector<PdfWord> pdfWords(const QString& pdfPath);

// Every place where the blank-separated words of phrase follow one another on one line.
std::vector<PdfPhrase> findPhrases(const std::vector<PdfWord>& words, const QString& phrase);

// All words of page 1, top to bottom, joined by blanks.
QString pdfText(const std::vector<PdfWord>& words);

// The rows of pdffonts: family name, embedded ("yes"/"no").
struct PdfFont
{
    QString name;
    bool embedded;
};
std::vector<PdfFont> pdfFonts(const QString& pdfPath);

// A field of pdfinfo ("Title", "Pages", ...).
QString pdfInfo(const QString& pdfPath, const QString& field);

// Runs a program, returns its standard output; empty on failure.
QByteArray runTool(const QString& program, const QStringList& arguments);
