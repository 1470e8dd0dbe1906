#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <array>

namespace kevo {

struct SittingAnswer;

// The office's decision in force on a question (register/questiondecisions.h), as its item
// statistics take it: a corrected key is judged as the key; a withdrawn question's answers all
// count as right (AsRight) or none does (LeftOut: it is out of its subject's count), and it is
// shown as withdrawn, not judged.
enum class ItemDecision { None, KeyCorrected, WithdrawnAsRight, WithdrawnLeftOut };

// The item statistics of one question in one language: the running sums the register keeps up to
// date in every finished sitting's transaction (table item_sums), or the same sums recomputed
// from the answers (table sitting_answers). With x an answer's score (1 right, 0 not) and y the
// rest of its subject's score (the examinee's right answers in that subject without this one):
// answers = n, rights = Σx, restSum = Σy, restSquares = Σy², rightRestSum = Σxy. By slot (0 no
// answer, 1 to 5 the block's answers): how often it was chosen and the Σy of those who chose it.
struct ItemSums
{
    QString questionId;
    QString language;
    // Of the question (table questions): as the first sitting that had it wrote it.
    QString subject;
    QString bank;
    int keySlot = 0; // the key it is judged by: the decided one, else the one the sittings had
    int choiceCount = 0;
    QString questionStart;
    ItemDecision decision = ItemDecision::None;
    int sittingsKeySlot = 0; // the key the sittings were graded on

    bool withdrawn() const
    {
        return decision == ItemDecision::WithdrawnAsRight || decision == ItemDecision::WithdrawnLeftOut;
    }

    qint64 answers = 0;
    qint64 rights = 0;
    qint64 restSum = 0;
    qint64 restSquares = 0;
    qint64 rightRestSum = 0;
    std::array<qint64, 6> chosen{};
    std::array<qint64, 6> chosenRest{};

    // The sums alone (what a rebuild must give again).
    bool sameSums(const ItemSums& other) const
    {
        return questionId == other.questionId && language == other.language && answers == other.answers &&
               rights == other.rights && restSum == other.restSum && restSquares == other.restSquares &&
               rightRestSum == other.rightRestSum && chosen == other.chosen && chosenRest == other.chosenRest;
    }
};

// Adds one finished sitting's answers to sums (by question identity) as the register's running
// sums count them: each answer's rest score is its sitting's right answers in the same subject
// without this one. The sums' own facts (subject, key, language, ...) are left as they are.
void addSittingToItemSums(const QList<SittingAnswer>& answers, QMap<QString, ItemSums>& sums);

// Which questions: an invalid bound is open; an empty language or subject takes all.
struct ItemQuery
{
    QDateTime from; // sittings that started in [from, to)
    QDateTime to;
    QString language;
    QString subject;
    QString bankSet; // sittings drawn from this version of the office's signed bank set

    bool hasPeriod() const { return from.isValid() || to.isValid(); }
    // Recomputed from the sittings' answers rather than read from the running sums.
    bool selectsSittings() const { return hasPeriod() || !bankSet.isEmpty(); }
};

} // namespace kevo
