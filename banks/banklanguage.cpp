/*
 * Tells a bank's language from its letters: countBankLetters tallies the Cyrillic ones and those
 * only Kazakh uses, and bankLanguage turns their share into a verdict.
 */
#include "banks/banklanguage.h"

namespace kevo {

namespace {

bool isKazakhOnly(char16_t c)
{
    switch (c) {
    case u'Ә': case u'ә': case u'Ғ': case u'ғ': case u'Қ': case u'қ': case u'Ң': case u'ң':
    case u'Ө': case u'ө': case u'Ұ': case u'ұ': case u'Ү': case u'ү': case u'Һ': case u'һ':
    case u'І': case u'і':
        return true;
    default:
        return false;
    }
}

} // namespace

BankLetters countBankLetters(const QStringList& lines)
{
    BankLetters letters;
    for (const QString& line : lines) {
        for (QChar ch : line) {
            const char16_t c = ch.unicode();
            // The bounds are those of Unicode's Cyrillic block. isLetter() drops its signs and
            // combining marks, which would otherwise dilute the share.
            if (c < 0x0400 || c > 0x04FF || !ch.isLetter())
                continue;
            ++letters.cyrillic;
            if (isKazakhOnly(c))
                ++letters.kazakhOnly;
        }
    }
    return letters;
}

BankLanguage bankLanguage(const BankLetters& letters)
{
    // Comes before the share is looked at. Of 400 letters, 20 Kazakh-only ones make exactly 5
    // percent, which counts as Kazakh.
    if (letters.cyrillic < kFewestLettersToJudge)
        return BankLanguage::Unknown;
    return letters.kazakhPercent() >= kKazakhPercentThreshold ? BankLanguage::Kazakh : BankLanguage::Russian;
}

} // namespace kevo
