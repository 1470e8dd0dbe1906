#pragma once

#include <QStringList>

namespace kevo {

// kevo-admin decide, decisions, link-questions and reliability: arguments are those after the
// command name; returns the exit code.
int runDecide(const QStringList& arguments);
int runDecisions(const QStringList& arguments);
int runLinkQuestions(const QStringList& arguments);
int runReliability(const QStringList& arguments);

} // namespace kevo
