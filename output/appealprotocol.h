#pragma once

#include "core/examrecord.h"
#include "core/textsource.h"

#include <QString>
#include <QStringList>

namespace kevo {

// The protocol's lines, without line ends: header, one group per question in test order, the six
// summaries, the closing lines, and after them the interruptions of an interrupted examination.
// texts is the test's language file.
QStringList protocolLines(const ExamRecord& record, const TextSource& texts);

// Writes the protocol to OutputDir + "appel/" + SURNAME_NAME_PATRONYMIC.TXT in the 8-bit code page
// with CR LF after every line, replacing any file whole; makes the folders first. Returns the path.
// Throws Failure when the file cannot be written; nothing partial is left then. Its message is
// worded by texts in the given language when texts are given.
QString writeAppealProtocol(const QStringList& lines, const QString& outputDir, const Examinee& examinee,
                            const TextSource* texts = nullptr, const QString& language = QString());

} // namespace kevo
