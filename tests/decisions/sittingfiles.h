#pragma once

// The synthetic office's sittings as a workstation leaves them: each with its result sheet and
// appeal protocol written in the output folder, its row (naming them) entered in the register.
// For the decisions' tests and the office's decisions page alike.

#include "core/examrecord.h"
#include "core/verdicts.h"
#include "output/appealprotocol.h"
#include "output/correcteddocuments.h"
#include "output/examinationoutputs.h"
#include "output/outputdir.h"
#include "output/reportlayout.h"
#include "output/reportvariables.h"
#include "output/sheetrenderer.h"
#include "platform/safesave.h"
#include "register/scratchinstallation.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kevo::test {

// Sittings first..first+count-1, started on three days from 2 November 2026.
inline QList<SittingRow> sitWithFiles(SyntheticOffice& office, const TextSource& texts,
                                      const Installation& inst, SittingRegister& reg, int first, int count)
{
    QList<SittingRow> made;
    const QDateTime day0(QDate(2026, 11, 2), QTime(9, 0));
    for (int n = first; n < first + count; ++n) {
        ExamRecord record;
        SittingRow row = office.sitting(n, day0.addDays(n % 3).addSecs(60 * n), &record);
        gradeRecord(record, texts);
        QStringList messages;
        const QByteArray pdf =
            renderSheetPdf(ReportLayout::builtIn(), ReportVariables(sheetDataOf(record, texts)),
                           QStringLiteral("sheet"), inst.dir.path(), messages);
        ensureOutputFolders(inst.outputDir);
        const QString sheet = sheetPath(inst.outputDir, record.examinee);
        EXPECT_TRUE(saveFileWhole(sheet, pdf).isEmpty());
        const QString protocol =
            writeAppealProtocol(protocolLines(record, texts), inst.outputDir, record.examinee, &texts, "ru");
        row.sheetFile = QFileInfo(sheet).fileName();
        row.sheetSha256 = fileSha256(sheet);
        row.protocolFile = QFileInfo(protocol).fileName();
        row.protocolSha256 = fileSha256(protocol);
        row.verdict = record.verdicts;
        made << row;
    }
    EXPECT_EQ(reg.insertRows(made), std::optional<int>(count));
    return made;
}

} // namespace kevo::test
