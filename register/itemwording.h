#pragma once

#include "register/itemanalysis.h"

#include <QString>
#include <functional>
#include <optional>

namespace kevo {

// The words and numbers of the item statistics in the office's language ("kz" or "ru"), shared by
// kevo-admin's items report, kevo-bank check --items and the office's program. text reads a key of
// the language file in that language, else gives the built-in Russian words.
using ItemText = std::function<QString(const char* key, const QString& russian)>;

// A share as a percentage with one decimal ("52,0 %").
QString itemPercent(const QString& language, double share);
// A figure with two decimals, "—" when there is none.
QString itemDecimal(const QString& language, const std::optional<double>& value);

// The office's decision in force on the question, in words; empty when there is none.
QString itemDecisionWords(const ItemSums& sums, const ItemText& text);

// Why a question is flagged (after the office's decision on it, when there is one): its flags' texts joined by "; ".
QString itemFlagReasons(const ItemAnalysis& item, const ItemText& text, const QString& language,
                        const ItemThresholds& limits);

} // namespace kevo
