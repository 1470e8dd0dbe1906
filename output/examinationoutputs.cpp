/*
 * Turns a graded exam record into its two outputs, the result sheet and the appeal protocol. The
 * record and the language texts are first flattened into one ResultSheetData, from which the sheet
 * step takes its contents, while the protocol's lines are made from the record directly. The sheet
 * goes first, so its messages stand before a message about the protocol.
 */
#include "output/examinationoutputs.h"

#include "core/failure.h"
#include "output/appealprotocol.h"
#include "output/interruptions.h"

namespace kevo {

ResultSheetData sheetDataOf(const ExamRecord& record, const TextSource& texts)
{
    const QString& lang = record.language;
    ResultSheetData data;
    // The registration screen's header labels, as it shows them in the test's language.
    data.first = texts.ReadString(lang, QStringLiteral("frmSecondlblFirst"), QStringLiteral("ЗАРМ"));
    data.states =
        texts.ReadString(lang, QStringLiteral("frmSecondlblStates"), QStringLiteral("Нелдорская область"));
    data.examinee = record.examinee;
    for (const Category& c : categories()) {
        // The category's id picks the slot in the record's arrays and in the sheet's.
        // ReportVariables later reads the same slots by position in categories(), so ids and
        // positions have to agree.
        const size_t i = size_t(c.id);
        data.captions[i] = texts.ReadString(lang, c.languageKey(), c.resultsCaptionDefault);
        data.counts[i] = record.questionCounts[i];
        data.correct[i] = record.rightCounts[i];
        // There are only five verdicts for six subjects; without this check the last id, 5, would
        // write past the end of the array.
        if (i < data.verdicts.size())
            data.verdicts[i] = record.verdicts[i];
    }
    data.yesno = record.overallVerdict;
    data.interruptions = sheetInterruptionText(record, texts);
    data.bankSet = record.bankSet;
    if (!record.bankSet.isEmpty())
        data.bankSetText =
            texts.ReadString(lang, QStringLiteral("sheetBankSet"), QStringLiteral("Набор банков: версия %1"))
                .arg(record.bankSet);
    data.date = record.date;
    data.language = lang;
    return data;
}

ExaminationOutcome finishExamination(const ExamRecord& record, const LanguageFile& texts,
                                     const QString& programFolder, const QString& outputDir, Printer& printer,
                                     const std::function<void(int)>& progress)
{
    ExaminationOutcome out;
    out.sheet = produceResultSheet(sheetDataOf(record, texts), programFolder, outputDir, record.language,
                                   texts, printer, progress);
    out.messages << out.sheet.messages;
    // The sheet step puts its problems into messages, but writing the protocol may throw. Catching
    // here keeps the sheet's outcome for the caller, with protocolPath left empty.
    try {
        out.protocolPath = writeAppealProtocol(protocolLines(record, texts), outputDir, record.examinee,
                                               &texts, record.language);
    } catch (const Failure& failure) {
        out.messages << failure.message();
    } catch (const std::exception& error) {
        out.messages << QString::fromLocal8Bit(error.what());
    }
    return out;
}

} // namespace kevo
