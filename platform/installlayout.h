#pragma once

#include <QString>

namespace kevo {

// Where the parts of an installation lie, relative to its program folder. Every program takes
// these paths from here: the examinee's program, its check, the tools and the office's program
// read the same files.
namespace layout {

// The language file: "lang/lang.ini".
QString languageFile();
// A language's bank folder: "subdivision/<language>" ("kz", "ru").
QString bankFolder(const QString& language);
// A bank of a language: "subdivision/<language>/<file>" ("konst.tst").
QString bankFile(const QString& language, const QString& fileName);
// The register's waiting rows, under the output folder: "register-queue".
QString registerQueue();

} // namespace layout

// The same paths resolved against a program folder (ending in a separator or not), with native
// separators.
QString languageFilePath(const QString& programFolder);
QString bankFolderPath(const QString& programFolder, const QString& language);

} // namespace kevo
