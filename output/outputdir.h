#pragma once

#include "core/examinee.h"
#include "core/textsource.h"
#include "localisation/sitefile.h"

#include <QString>

namespace kevo {

// The base folder of result sheets and protocols: the value of key "dir" in section "dir" (of the
// site file when it holds the section, else of the language file) when the key is present (even
// empty), else defaultOutputDir(); a trailing separator is added. The program reads it once at
// start (Installation::read) and hands it on.
QString OutputDir(const SiteSettings& settings);

// Where the files of an examinee go: OutputDir + "result/" + SURNAME_NAME_PATRONYMIC.PDF for the
// sheet, OutputDir + "appel/" + SURNAME_NAME_PATRONYMIC.TXT for the protocol (safe name parts,
// upper-cased file name). The writers and the repeat check all take the names from here.
QString sheetPath(const QString& outputDir, const Examinee& examinee);
QString protocolPath(const QString& outputDir, const Examinee& examinee);

// Makes OutputDir + "result" and OutputDir + "appel" when missing; false when one cannot be made.
bool ensureOutputFolders(const QString& outputDir);

// Why a file of the output folder was not saved, in the language file's words for the cause
// followed by the system's text: the folder's own problem when the file's folder cannot be made
// (the save's "No such file or directory" would hide it), else saveReason.
QString outputFileProblem(const QString& path, const QString& saveReason, const TextSource* texts,
                          const QString& language);

} // namespace kevo
