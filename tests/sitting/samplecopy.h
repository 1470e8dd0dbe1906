#pragma once

// A folder of the sample installation (lang, subdivision) copied whole into a scratch folder, for
// tests that run a sitting against the shipped texts and banks.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace kevo::testing {

inline void copySampleFolder(const QDir& scratch, const QString& relative)
{
    const QDir source(QStringLiteral(KEVO_BIN_DIR "/") + relative);
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = scratch.filePath(relative + QLatin1Char('/') + source.relativeFilePath(from));
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
}

} // namespace kevo::testing
