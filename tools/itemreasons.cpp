/*
 * Turns an item's analysis into text for the office's reports: its flags become phrases in the
 * office's language, and the numbers in them are written in that language's format. The limits
 * passed in are quoted in the phrases, so they must be the ones the flags were set with.
 */
#include "tools/itemreasons.h"

#include <QLocale>
#include <QStringList>

namespace kevo {

namespace {

QLocale officeLocale(const AdminTexts& texts)
{
    return QLocale(texts.language() == QLatin1String("kz") ? QLocale::Kazakh : QLocale::Russian);
}

} // namespace

QString officePercent(const AdminTexts& texts, double share)
{
    // Takes a share, not a percentage: 0.256 is multiplied to 25.6 and reads "25,6 %" in Russian,
    // with a decimal comma.
    return officeLocale(texts).toString(share * 100, 'f', 1) + QStringLiteral(" %");
}

QString officeDecimal(const AdminTexts& texts, const std::optional<double>& value)
{
    // A value that could not be computed shows as a dash, which keeps it apart from a real 0,00.
    return value ? officeLocale(texts).toString(*value, 'f', 2) : QStringLiteral("—");
}

QString itemReasons(const ItemAnalysis& item, const AdminTexts& texts, const ItemThresholds& limits)
{
    QStringList reasons;
    // Reasons keep the order of the flags; an item without flags gives an empty text.
    for (ItemFlag flag : item.flags) {
        switch (flag) {
        case ItemFlag::TooFewAnswers:
            reasons << texts.text("adminItemsTooFew", QStringLiteral("мало ответов для оценки (меньше %1)"))
                           .arg(limits.minimumAnswers);
            break;
        case ItemFlag::KeyMayBeWrong:
            // One flag, two phrases: a suspectSlot above 0 names the answer that stronger
            // examinees prefer to the key, as with slot 3 against key 1; otherwise only the key's
            // reversed result is reported.
            reasons << (item.suspectSlot > 0
                            ? texts
                                  .text("adminItemsKeyDistractor",
                                        QStringLiteral("ключ, возможно, неверен: ответ %1 выбирают более "
                                                       "сильные, чем ключ %2"))
                                  .arg(item.suspectSlot)
                                  .arg(item.sums.keySlot)
                            : texts.text("adminItemsKeyNegative",
                                         QStringLiteral("ключ, возможно, неверен: сильные отвечают на вопрос "
                                                        "хуже слабых")));
            break;
        case ItemFlag::DoesNotDiscriminate:
            reasons << texts
                           .text("adminItemsNoDiscrimination",
                                 QStringLiteral("не различает сильных и слабых (различение ниже %1)"))
                           .arg(officeDecimal(texts, limits.discriminating));
            break;
        case ItemFlag::TooHard:
            reasons << texts.text("adminItemsTooHard", QStringLiteral("слишком трудный (решаемость ниже %1)"))
                           .arg(officePercent(texts, limits.tooHard));
            break;
        case ItemFlag::TooEasy:
            reasons << texts.text("adminItemsTooEasy", QStringLiteral("слишком лёгкий (решаемость выше %1)"))
                           .arg(officePercent(texts, limits.tooEasy));
            break;
        }
    }
    return reasons.join(QStringLiteral("; "));
}

} // namespace kevo
