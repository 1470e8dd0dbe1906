#pragma once

#include "core/examrecord.h"
#include "localisation/languagefile.h"
#include "output/resultsheet.h"
#include "platform/printer.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kevo {

// What finishing an examination gave: the sheet (its file and print job), the protocol's path
// (empty when it could not be written), and every message for the person at the workstation,
// in the order the steps ran.
struct ExaminationOutcome
{
    SheetOutcome sheet;
    QString protocolPath;
    QStringList messages;
};

// The result sheet's texts of a finished, graded record: the header lines and the subject
// captions in the test's language (as the registration and results screens show them), the
// examinee, the counts, the verdicts and the date.
ResultSheetData sheetDataOf(const ExamRecord& record, const TextSource& texts);

// The outputs of a finished, graded examination, in order: the result sheet (PDF under
// outputDir + "result", two copies on the printer), then the appeal protocol (outputDir +
// "appel"). Never throws: a step that fails leaves its message and the next step still runs.
// progress (may be empty) is told how far the sheet is, 0 to 100.
ExaminationOutcome finishExamination(const ExamRecord& record, const LanguageFile& texts,
                                     const QString& programFolder, const QString& outputDir, Printer& printer,
                                     const std::function<void(int)>& progress = {});

} // namespace kevo
