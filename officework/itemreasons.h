#pragma once

#include "register/itemanalysis.h"
#include "officework/admintexts.h"

#include <QString>
#include <optional>

namespace kevo {

// The words and numbers of the item statistics in the office's language, shared by kevo-admin's
// items report and kevo-bank check --items.

// A share as a percentage with one decimal ("52,0 %").
QString officePercent(const AdminTexts& texts, double share);
// A figure with two decimals, "—" when there is none.
QString officeDecimal(const AdminTexts& texts, const std::optional<double>& value);

// Why a question is flagged, in the office's language: its flags' texts joined by "; ".
QString itemReasons(const ItemAnalysis& item, const AdminTexts& texts, const ItemThresholds& limits);

} // namespace kevo
