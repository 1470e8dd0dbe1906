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
// The same; when the folder cannot be made, reason is set to the system's text of the cause
// ("Permission denied", "Read-only file system", ...).
bool forceDirectories(const QString& path, QString& reason);

// The system's text of why the file or folder at path cannot be written ("Read-only file system",
// "Permission denied"), or nothing when it can be or the system does not say (Windows).
QString writeAccessProblem(const QString& path);

} // namespace kevo
