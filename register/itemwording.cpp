/*
 * Turns the figures and flags of the item statistics into text for a reader. The two number
 * helpers format through one locale chosen from the language code, so percentages and decimals
 * follow the same conventions. The decision's words come from the question's sums, and the flag
 * reasons put them first, then add one text per flag in the order the analysis lists them.
 * Templates come from the caller's text function, and the numbers are filled in here.
 */
#include "register/itemwording.h"

#include <QLocale>
#include <QStringList>

namespace kevo {

namespace {

QLocale officeLocale(const QString& language)
{
    // Any code other than "kz", an empty one included, gets Russian number formatting.
    return QLocale(language == QLatin1String("kz") ? QLocale::Kazakh : QLocale::Russian);
}

} // namespace

QString itemPercent(const QString& language, double share)
{
    // The share is a fraction of one: 0.52 becomes 52.0 before formatting.
    return officeLocale(language).toString(share * 100, 'f', 1) + QStringLiteral(" %");
}

QString itemDecimal(const QString& language, const std::optional<double>& value)
{
    return value ? officeLocale(language).toString(*value, 'f', 2) : QStringLiteral("—");
}

QString itemDecisionWords(const ItemSums& sums, const ItemText& text)
{
    // No default case: None leaves the switch and gives the empty string, which itemFlagReasons
    // tests for.
    switch (sums.decision) {
    case ItemDecision::None:
        break;
    case ItemDecision::KeyCorrected:
        // A translated template must keep both placeholders: %1 takes the key now in force, %2 the
        // key the sittings were graded on.
        return text("officeStatsDecidedKey",
                    QStringLiteral("ключ исправлен решением: верный ответ %1 (в сдачах был %2)"))
            .arg(sums.keySlot)
            .arg(sums.sittingsKeySlot);
    case ItemDecision::WithdrawnAsRight:
        return text("officeStatsWithdrawnRight",
                    QStringLiteral("снят решением и засчитан всем как верный; не оценивается"));
    case ItemDecision::WithdrawnLeftOut:
        return text("officeStatsWithdrawnOut",
                    QStringLiteral("снят решением и исключён из подсчёта; не оценивается"));
    }
    return {};
}

QString itemFlagReasons(const ItemAnalysis& item, const ItemText& text, const QString& language,
                        const ItemThresholds& limits)
{
    QStringList reasons;
    const QString decision = itemDecisionWords(item.sums, text);
    if (!decision.isEmpty())
        reasons << decision;
    for (ItemFlag flag : item.flags) {
        switch (flag) {
        case ItemFlag::TooFewAnswers:
            reasons << text("adminItemsTooFew", QStringLiteral("мало ответов для оценки (меньше %1)"))
                           .arg(limits.minimumAnswers);
            break;
        case ItemFlag::KeyMayBeWrong:
            // A suspectSlot above 0 names the answer that stronger examinees prefer to the key;
            // otherwise the text speaks of the key alone.
            reasons << (item.suspectSlot > 0
                            ? text("adminItemsKeyDistractor",
                                   QStringLiteral("ключ, возможно, неверен: ответ %1 выбирают более "
                                                  "сильные, чем ключ %2"))
                                  .arg(item.suspectSlot)
                                  .arg(item.sums.keySlot)
                            : text("adminItemsKeyNegative",
                                   QStringLiteral("ключ, возможно, неверен: сильные отвечают на вопрос "
                                                  "хуже слабых")));
            break;
        case ItemFlag::DoesNotDiscriminate:
            reasons << text("adminItemsNoDiscrimination",
                            QStringLiteral("не различает сильных и слабых (различение ниже %1)"))
                           .arg(itemDecimal(language, limits.discriminating));
            break;
        case ItemFlag::TooHard:
            reasons << text("adminItemsTooHard", QStringLiteral("слишком трудный (решаемость ниже %1)"))
                           .arg(itemPercent(language, limits.tooHard));
            break;
        case ItemFlag::TooEasy:
            reasons << text("adminItemsTooEasy", QStringLiteral("слишком лёгкий (решаемость выше %1)"))
                           .arg(itemPercent(language, limits.tooEasy));
            break;
        }
    }
    // With no decision and no flags the list is empty, and so is the result.
    return reasons.join(QStringLiteral("; "));
}

} // namespace kevo
