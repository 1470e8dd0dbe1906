#pragma once

#include "core/category.h"
#include "core/examinee.h"
#include "localisation/languagefile.h"
#include "platform/printer.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace kevo {

// Everything the result sheet shows, taken from the results screen once it holds the verdicts.
// Arrays are in test order (konst, pravoohr, ovd, korrup, kodeks, logic); verdicts has no logic.
struct ResultSheetData
{
    QString first;  // header line 1
    QString states; // header line 2
    Examinee examinee;
    std::array<QString, subjectCount> captions; // subject captions as the results screen shows them
    std::array<int, subjectCount> counts{};     // questions per subject
    std::array<int, subjectCount> correct{};    // correct answers per subject
    std::array<QString, 5> verdicts;            // verdict texts of the five graded subjects
    QString yesno;                              // overall verdict text
    QString interruptions; // the line the supervisor signs beside; empty when uninterrupted
    QString bankSet;       // the signed bank set's version; empty: the banks were no signed set
    QString bankSetText;   // "Набор банков: версия 7" in the test's language; empty without a set
    QDate date;            // the date printed as [DATE]
    QString language;      // the test's language code, for the date's form
};

// What became of the sheet; messages are for the person at the workstation, in order.
struct SheetOutcome
{
    QString pdfPath;
    bool pdfWritten = false;
    bool printed = false;
    QStringList messages;
};

// The result sheet step of the results screen: the layout (lang/<code>_report.kvr beside the
// program, else the built-in one), the folders under outputDir (the installation's OutputDir), the
// PDF (replaced whole), two copies on the default printer. Never throws: every problem becomes a
// message and the later parts still run. progress (may be empty) is told how far the work is, 0 to
// 100.
SheetOutcome produceResultSheet(const ResultSheetData& data, const QString& programFolder,
                                const QString& outputDir, const QString& lang,
                                const LanguageFile& languageFile, Printer& printer,
                                const std::function<void(int)>& progress = {});

} // namespace kevo
