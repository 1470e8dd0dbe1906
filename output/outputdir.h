#pragma once

#include "localisation/languagefile.h"

#include <QString>

namespace kevo {

// The base folder of result sheets and protocols: the value of key "dir" in section "dir" when
// the key is present (even empty), else defaultOutputDir(); a trailing separator is added.
QString OutputDir(const LanguageFile& file);

// Makes OutputDir + "result" and OutputDir + "appel" when missing; false when one cannot be made.
bool ensureOutputFolders(const QString& outputDir);

} // namespace kevo
