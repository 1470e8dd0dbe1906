/*
 * Breaks a finished examination into one record per question, ready to be stored. answersOf()
 * walks the subjects and the record's questions side by side, and questionIdentity() names each
 * question by a hash of its texts, remembered per thread so that repeated questions are not hashed
 * again.
 */
#include "register/sittinganswers.h"

#include "core/category.h"
#include "core/examrecord.h"

#include <QCryptographicHash>
#include <QHash>

namespace kevo {

QString questionIdentity(const QuestionBlock& block)
{
    // The same few hundred questions come again in every sitting of a bank, and a protocol's
    // reading asks for each of its seventy: each thread keeps the identities it has made, by the
    // texts they hash, a bounded number at a time.
    constexpr qsizetype kKept = 4096;
    // Thread-local, so no lock is needed. The key is the full list of texts, so a match means
    // equal texts.
    thread_local QHash<QStringList, QString> known;
    const int count = block.answerCount();
    QStringList texts;
    texts.reserve(count + 1);
    texts << block.question();
    for (int k = 1; k <= count; ++k)
        texts << block[k + 1];
    if (const auto it = known.constFind(texts); it != known.cend())
        return *it;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(block.question().toUtf8());
    for (int k = 1; k <= count; ++k) {
        // The line break keeps answers "ab" and "c" from hashing like "a" and "bc".
        hash.addData(QByteArrayView("\n"));
        hash.addData(block[k + 1].toUtf8());
    }
    const QString identity = QString::fromLatin1(hash.result().toHex().left(32));
    // Dropping the whole store costs a few repeated hashes and changes no identity.
    if (known.size() >= kKept)
        known.clear();
    known.insert(texts, identity);
    return identity;
}

QList<SittingAnswer> answersOf(const ExamRecord& record)
{
    QList<SittingAnswer> answers;
    // Runs on across the subjects: after a first subject of 20 questions the second starts at
    // index 20.
    int position = 0;
    for (const Category& c : categories()) {
        const QString bank = QStringLiteral("subdivision/") + record.language + QLatin1Char('/') + c.bankFile;
        for (int i = 0; i < record.questionCounts[size_t(c.id)]; ++i, ++position) {
            // A record shorter than its counts promise yields the answers up to that point.
            if (position >= record.questions.size() || position >= record.answers.size())
                return answers;
            const QuestionBlock& block = record.questions[position];
            const GivenAnswer& given = record.answers[position];
            SittingAnswer a;
            a.position = position + 1;
            a.subject = c.key;
            a.questionId = questionIdentity(block);
            a.bank = bank;
            a.slot = given.answered ? given.slot : 0;
            a.right = given.answered && given.right();
            a.choiceCount = block.answerCount();
            // Stops at the first answer marked right, so a block with several keeps the lowest
            // slot.
            for (int k = 1; k <= a.choiceCount && a.keySlot == 0; ++k) {
                if (block.isCorrect(k))
                    a.keySlot = k;
            }
            a.questionStart = block.question().left(questionStartLength);
            answers.append(a);
        }
    }
    return answers;
}

} // namespace kevo
