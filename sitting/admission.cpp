/*
 * Tells from the sheets and journals on this workstation whether an examinee may sit. admissionOf
 * tries the checks in order, the sheet first, so a name with both a sheet and an unfinished
 * journal gives EarlierSheet. Nothing is written or remembered between calls.
 */
#include "sitting/admission.h"

#include "journal/journalreader.h"
#include "output/outputdir.h"
#include "platform/textrules.h"
#include "register/sittingrow.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace kevo {

namespace {

// An entry (file or folder, hidden ones included) named as the examinee's sheet, in capitals.
bool hasEarlierSheet(const Installation& installation, const Examinee& examinee)
{
    const QFileInfo sheet(sheetPath(installation.outputDir, examinee));
    const QString expected = sheet.fileName();
    // Lists this folder without its subfolders; a folder that does not exist yields no entries and
    // so no sheet. Only the entry's name is put in capitals here, so sheetPath must already give
    // its file name in that form.
    QDirIterator entries(sheet.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && localeUpper(name) == expected)
            return true;
    }
    return false;
}

bool hasUnfinishedJournal(const Installation& installation, const QString& key)
{
    // The name in a journal goes through the same admissionKey as the examinee's, so a difference
    // in case alone cannot hide an interrupted sitting.
    for (const JournalContents& journal : findUnfinishedJournals(installation.journalFolder())) {
        if (admissionKey(journal.header.examinee) == key)
            return true;
    }
    return false;
}

} // namespace

QString admissionKey(const Examinee& examinee)
{
    return localeUpper(sittingKey(examinee));
}

Admission admissionOf(const Installation& installation, const Examinee& examinee)
{
    if (hasEarlierSheet(installation, examinee))
        return Admission::EarlierSheet;
    if (hasUnfinishedJournal(installation, admissionKey(examinee)))
        return Admission::UnfinishedJournal;
    return Admission::Admitted;
}

QString nameTakenText(const TextSource& texts, const QString& section, const QString& workstation)
{
    QString text = texts.ReadString(section, QStringLiteral("nameTakenElsewhere"),
                                    QStringLiteral("Тест на эти фамилию, имя и отчество только что начат "
                                                   "на другом рабочем месте (%1). Обратитесь к руководителю."));
    return text.replace(QLatin1String("%1"), workstation);
}

} // namespace kevo
