#pragma once

#include "core/textsource.h"
#include "exchange/exchangeformat.h"

#include <QString>

namespace kevo {

// An import's findings in the reader's language (kz or ru), from the language file's keys
// import*; the built-in Russian text where a key is missing.
QString placeWording(const SourcePlace& place, const TextSource& texts, const QString& language);
QString findingWording(const ImportFinding& finding, const TextSource& texts, const QString& language);
QString failureWording(const ReadResult& result, const TextSource& texts, const QString& language);

} // namespace kevo
