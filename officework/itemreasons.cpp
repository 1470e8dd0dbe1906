/*
 * Words item statistics in the office's language by passing the language of the given AdminTexts
 * to the shared item wording functions, with flag texts looked up in the same AdminTexts.
 */
#include "officework/itemreasons.h"

#include "register/itemwording.h"

namespace kevo {

QString officePercent(const AdminTexts& texts, double share)
{
    return itemPercent(texts.language(), share);
}

QString officeDecimal(const AdminTexts& texts, const std::optional<double>& value)
{
    return itemDecimal(texts.language(), value);
}

QString itemReasons(const ItemAnalysis& item, const AdminTexts& texts, const ItemThresholds& limits)
{
    return itemFlagReasons(
        item, [&](const char* key, const QString& russian) { return texts.text(key, russian); },
        texts.language(), limits);
}

} // namespace kevo
