#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace kevo {

// The letters that number answers in the files offices write: Latin (A B C D E), Russian
// Cyrillic (А Б В Г Д), Kazakh Cyrillic (А Ә Б В Г), and the Latin letters typed with their
// Cyrillic look-alikes on a Russian keyboard (А В С D Е).

// True when `label` may letter the answer at `index` (from 0) in one of those sequences.
bool lettersAnswer(QChar label, int index);

// The answer a key names ("B", "В", "2") among the labels the question's answers used: the same
// letter first, then its look-alike, then a number from 1; -1 when it names none.
int answerOfKey(const QString& key, const QList<QChar>& labels);

// The Russian Cyrillic letter of the answer at `index`, for writing.
QChar cyrillicLetter(int index);
QChar latinLetter(int index);
inline constexpr int letteredAnswers = 10;

} // namespace kevo
