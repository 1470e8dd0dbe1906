#pragma once

#include "exchange/exchangeformat.h"

namespace kevo {

// The formats, one file each.
const ExchangeFormat& kevoSourceFormat(); // kevosourceformat.cpp: the bank source, docs/banks.md
const ExchangeFormat& kevoBankFormat();   // kevobankformat.cpp: the encoded .tst
const ExchangeFormat& aikenFormat();      // aikenformat.cpp
const ExchangeFormat& giftFormat();       // giftformat.cpp
const ExchangeFormat& moodleXmlFormat();  // moodlexmlformat.cpp
const ExchangeFormat& qtiFormat();        // qtiformat.cpp
const ExchangeFormat& csvFormat();        // delimitedformat.cpp
const ExchangeFormat& tsvFormat();        // delimitedformat.cpp
const ExchangeFormat& xlsxFormat();       // xlsxformat.cpp
const ExchangeFormat& docxFormat();       // docxformat.cpp

// The questions of a bank source's or a decoded bank's lines, each at its tag line; the category
// is the subject's key.
QList<ExchangeQuestion> questionsOfBankLines(const QStringList& lines);

} // namespace kevo
