#pragma once

#include "core/textsource.h"
#include "register/questiondecisions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kevo {

class SittingRegister;
struct ProtocolCheck;

// The steps of taking a decision that kevo-admin decide and the office's decisions page share:
// finding the question a person typed, the questions a decision on it names, and the words of
// what a preview shows. Texts come from section `language` of texts.

// The one question of the register a typed identity names (8 to 32 of its first hexadecimal
// digits). No id: message says why in the office's words, or is empty when the register could not
// be read (its problem() says why).
struct FoundQuestion
{
    std::optional<QString> id;
    QString message;
};
FoundQuestion findQuestion(SittingRegister& reg, const QString& typed, const TextSource& texts,
                           const QString& language);

// The questions a decision on a question names: the question with its right answer (0 for a
// withdrawal) and each question the register links to it (the same question in the other
// language's bank) with the same one. Nothing when the register could not be read.
std::optional<QList<QuestionDecision::Question>> decidedQuestions(SittingRegister& reg,
                                                                  const QString& questionId, int rightSlot);

// "прошёл", "не прошёл", "без итога".
QString verdictWord(const std::optional<bool>& passed, const TextSource& texts, const QString& language);

// "konst 6/10 (60.0 %) → 7/10 (70.0 %)" of each subject whose figures differ.
QString figuresChangeText(const SittingFigures& before, const SittingFigures& after);

// A preview's counts in words: per rank and per day the figures and the verdicts that change,
// the summary, and how many protocols were compared and disagree.
struct PreviewCounts
{
    QStringList byRank;
    QStringList byDay;
    QString summary;
    QString protocols;
    int protocolsAtHand = 0;
    int protocolsDisagreeing = 0;
};
PreviewCounts previewCounts(const DecisionPreview& preview, const QHash<QString, ProtocolCheck>& checks,
                            const TextSource& texts, const QString& language);

} // namespace kevo
