/*
 * Turns a typed question identity into the questions a decision names, and a decision's preview
 * into the words shown for it. findQuestion narrows the typed digits to one id, the form of id
 * that decidedQuestions widens to the linked questions. The other functions only format figures
 * they are given and never ask the register. No state is kept between calls, and each wording is
 * looked up by its key with the Russian text as fallback.
 */
#include "officework/decisionsteps.h"

#include "core/category.h"
#include "officework/decisionwork.h"
#include "register/sittingregister.h"

#include <QRegularExpression>

namespace kevo {

namespace {

QString text(const TextSource& texts, const QString& language, const char* key, const QString& russian)
{
    return texts.ReadString(language, QLatin1String(key), russian);
}

} // namespace

FoundQuestion findQuestion(SittingRegister& reg, const QString& typed, const TextSource& texts,
                           const QString& language)
{
    FoundQuestion found;
    const QString unknown =
        text(texts, language, "decideQuestionUnknown", QStringLiteral("В реестре нет вопроса %1."));
    const QString digits = typed.trimmed().toLower();
    // The pattern knows lower-case digits only, hence the lowering above: ABCDEF12 is searched as
    // abcdef12, while the messages quote it as typed. Fewer than 8 digits are turned down without
    // asking the register.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{8,32}$"));
    if (!hex.match(digits).hasMatch()) {
        found.message = fillIn(unknown, {typed.trimmed()});
        return found;
    }
    const std::optional<QStringList> ids = reg.questionsStartingWith(digits);
    if (!ids)
        return found;
    // Only a single match is accepted; a beginning shared by two questions asks for more digits
    // instead of picking one of them.
    if (ids->size() != 1) {
        found.message =
            ids->isEmpty()
                ? fillIn(unknown, {typed.trimmed()})
                : fillIn(text(texts, language, "decideQuestionAmbiguous",
                              QStringLiteral("Вопросу %1 соответствует несколько вопросов реестра; "
                                             "укажите больше цифр.")),
                         {typed.trimmed()});
        return found;
    }
    found.id = ids->first();
    return found;
}

std::optional<QList<QuestionDecision::Question>> decidedQuestions(SittingRegister& reg,
                                                                  const QString& questionId, int rightSlot)
{
    const std::optional<QStringList> linked = reg.linkedQuestions(questionId);
    if (!linked)
        return std::nullopt;
    // The question itself stands first, and the loop passes over its own id, so it is named once
    // even when the register lists it among its links.
    QList<QuestionDecision::Question> questions{{questionId, rightSlot}};
    for (const QString& l : *linked) {
        if (l != questionId)
            questions << QuestionDecision::Question{l, rightSlot};
    }
    return questions;
}

QString verdictWord(const std::optional<bool>& passed, const TextSource& texts, const QString& language)
{
    // An empty optional is a third case, a sitting without a verdict, and must be tested before
    // the value is read.
    if (!passed)
        return text(texts, language, "decideNoVerdict", QStringLiteral("без итога"));
    return *passed ? text(texts, language, "decidePassed", QStringLiteral("прошёл"))
                   : text(texts, language, "decideFailed", QStringLiteral("не прошёл"));
}

QString figuresChangeText(const SittingFigures& before, const SittingFigures& after)
{
    QStringList parts;
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        // The whole counts decide whether a subject is listed; the percentages are only printed.
        if (before.questions[i] == after.questions[i] && before.correct[i] == after.correct[i])
            continue;
        // Each arg call fills the lowest marker left, so the calls must keep the order of %1 to
        // %7; the lone percent signs are no markers and stay.
        parts << QStringLiteral("%1 %2/%3 (%4 %) → %5/%6 (%7 %)")
                     .arg(c.key)
                     .arg(before.correct[i])
                     .arg(before.questions[i])
                     .arg(QString::number(before.percent[i], 'f', 1))
                     .arg(after.correct[i])
                     .arg(after.questions[i])
                     .arg(QString::number(after.percent[i], 'f', 1));
    }
    return parts.join(QStringLiteral(", "));
}

PreviewCounts previewCounts(const DecisionPreview& p, const QHash<QString, ProtocolCheck>& checks,
                            const TextSource& texts, const QString& language)
{
    PreviewCounts counts;
    for (const ProtocolCheck& c : checks) {
        // A disagreeing protocol counts in both totals: 5 that agree, 2 that disagree and 3 not at
        // hand give 7 and 2.
        counts.protocolsAtHand += int(c.state != ProtocolCheck::State::NotAtHand);
        counts.protocolsDisagreeing += int(c.state == ProtocolCheck::State::Disagrees);
    }
    QHash<int, QString> rankNames; // as the rows name them
    for (const SittingChange& c : p.changes)
        rankNames.insert(c.row.examinee.rankIndex, c.row.examinee.rankText);
    const QString byRank =
        text(texts, language, "decideByRank", QStringLiteral("Звание %1: изменятся результаты %2, итог %3."));
    // In each pair the first number is the sittings whose figures change, the second those whose
    // verdict does. A rank without a name among the changed rows is shown by its number.
    for (auto it = p.byRank.cbegin(); it != p.byRank.cend(); ++it)
        counts.byRank << fillIn(byRank, {rankNames.value(it.key()).isEmpty() ? QString::number(it.key())
                                                                             : rankNames.value(it.key()),
                                         QString::number(it->first), QString::number(it->second)});
    const QString byDay =
        text(texts, language, "decideByDay", QStringLiteral("%1: изменятся результаты %2, итог %3."));
    for (auto it = p.byDay.cbegin(); it != p.byDay.cend(); ++it)
        counts.byDay << fillIn(byDay, {it.key().toString(QStringLiteral("yyyy-MM-dd")),
                                       QString::number(it->first), QString::number(it->second)});
    counts.summary = fillIn(
        text(texts, language, "decideSummary",
             QStringLiteral("Сдач с вопросом: %1; изменятся результаты: %2; изменится итог: %3 (станут "
                            "сдавшими: %4, не сдавшими: %5); уже исправлены этим решением: %6.")),
        {QString::number(p.sittingsWithQuestion), QString::number(p.changes.size()),
         QString::number(p.verdictChanges), QString::number(p.passedNow), QString::number(p.failedNow),
         QString::number(p.alreadyCorrected)});
    counts.protocols =
        fillIn(text(texts, language, "decideProtocols",
                    QStringLiteral("Сверено с протоколами: %1; не совпадают: %2.")),
               {QString::number(counts.protocolsAtHand), QString::number(counts.protocolsDisagreeing)});
    return counts;
}

} // namespace kevo
