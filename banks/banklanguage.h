#pragma once

#include <QString>
#include <QStringList>

namespace kevo {

// The language a bank's text is written in, as far as its letters tell.
enum class BankLanguage { Unknown, Kazakh, Russian };

// The Cyrillic letters of a bank's lines and, among them, the letters of the Kazakh alphabet
// that Russian lacks (Ә Ғ Қ Ң Ө Ұ Ү Һ І, both cases).
struct BankLetters
{
    int cyrillic = 0;
    int kazakhOnly = 0;

    // Kazakh-only letters per hundred Cyrillic letters.
    double kazakhPercent() const { return cyrillic > 0 ? 100.0 * kazakhOnly / cyrillic : 0; }
};

BankLetters countBankLetters(const QStringList& lines);

// Kazakh prose has 13 to 16 of its Cyrillic letters per hundred among the Kazakh-only ones (the
// sample banks), Russian prose none; a Russian question that names a Kazakh place or person has a
// handful in thousands. So a bank is Kazakh from 5 in a hundred on and Russian below, judged only
// when it has enough Cyrillic letters to tell (a bank of figures and Latin names says nothing).
inline constexpr double kKazakhPercentThreshold = 5;
inline constexpr int kFewestLettersToJudge = 200;

BankLanguage bankLanguage(const BankLetters& letters);

} // namespace kevo
