/*
 * Matches answer labels and keys to answer positions through fixed alphabets, one letter per
 * position, ignoring case and falling back on the Latin twins of Cyrillic capitals; the same
 * strings supply the letters for writing.
 */
#include "exchange/answerletters.h"

namespace kevo {
namespace {

const QString latin = QStringLiteral("ABCDEFGHIJ");
const QString russian = QStringLiteral("АБВГДЕЖЗИК");
const QString kazakh = QStringLiteral("АӘБВГҒДЕЁЖ");

// A Cyrillic capital that looks like a Latin one, as the Latin one.
QChar lookAlike(QChar c)
{
    static const QString cyrillic = QStringLiteral("АВСЕНКМОРТХ");
    static const QString latinTwins = QStringLiteral("ABCEHKMOPTX");
    const qsizetype i = cyrillic.indexOf(c);
    return i < 0 ? c : latinTwins[i];
}

} // namespace

bool lettersAnswer(QChar label, int index)
{
    if (index < 0 || index >= latin.size())
        return false;
    const QChar upper = label.toUpper();
    // Cyrillic В passes at index 2 as the third Russian letter and at index 1 as the twin of Latin
    // B.
    return upper == latin[index] || upper == russian[index] || upper == kazakh[index] ||
           lookAlike(upper) == latin[index];
}

int answerOfKey(const QString& key, const QList<QChar>& labels)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return -1;
    const QChar c = k[0].toUpper();
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i].toUpper() == c)
            return i;
    // Runs only after the exact pass has failed: with labels А, Б, В a Latin B finds В at index 2.
    for (int i = 0; i < labels.size(); ++i)
        if (lookAlike(labels[i].toUpper()) == lookAlike(c))
            return i;
    bool number = false;
    const int n = k.toInt(&number);
    return number && n >= 1 && n <= labels.size() ? n - 1 : -1;
}

QChar cyrillicLetter(int index)
{
    // An index out of range is clamped: 12 gives К.
    return russian[qBound(0, index, int(russian.size()) - 1)];
}

QChar latinLetter(int index)
{
    return latin[qBound(0, index, int(latin.size()) - 1)];
}

} // namespace kevo
