#pragma once

#include <QStringList>

namespace kevo {

// kevo-admin set-password: arguments are those after the command name; returns the exit code.
int runSetPassword(const QStringList& arguments);

} // namespace kevo

namespace kevo {

// The supervisor's answer to a prompt: from a terminal the prompt is shown (and for a secret
// nothing typed is echoed); otherwise the next line of standard input is the answer, without its
// line end. False at the end of input.
bool readSecretLine(const QString& prompt, QByteArray& answer);
bool readAnswerLine(const QString& prompt, QByteArray& answer);

} // namespace kevo
