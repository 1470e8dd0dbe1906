#pragma once

#include <QString>

namespace kevo {

// The folder of the running program, ending in a separator (native form).
QString programFolder();

// The output folder used when the language file names none: "C:\Temp\" on Windows, the home
// folder's Temp/ elsewhere; ends in a separator.
QString defaultOutputDir();

// Joins a folder (ending in a separator or not) and a relative path with native separators.
QString joinPath(const QString& folder, const QString& relative);

// Makes a folder with all missing levels and puts their names on the disk (the folder above each
// new one synced); false when it cannot (never throws, never reports).
bool forceDirectories(const QString& path);

} // namespace kevo
