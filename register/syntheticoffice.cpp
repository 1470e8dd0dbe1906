/*
 * Makes a bank of invented questions once, in the constructor, then lets each call of sitting()
 * draw an examinee, a language, questions and answers from it. The questions lie in one flat list,
 * by language, then category, then number, and sitting() finds them by arithmetic on that order.
 * Both steps draw from one seeded generator, so a result depends on the seed and on all draws
 * before it: adding or reordering a draw changes everything after it.
 */
#include "register/syntheticoffice.h"

#include "core/category.h"
#include "core/examrecord.h"
#include "core/verdicts.h"

#include <cmath>
#include <numeric>

namespace kevo {

namespace {

constexpr int kChoices = 4;

// Turns two uniform draws into one standard normal value. The floor of 1e-12 keeps the logarithm
// finite when the generator returns 0, and limits the result to about 7.4 either side of zero.
double normal(QRandomGenerator& random)
{
    // Box–Muller.
    const double u = std::max(random.generateDouble(), 1e-12), v = random.generateDouble();
    constexpr double pi = 3.14159265358979323846;
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * pi * v);
}

} // namespace

SyntheticOffice::SyntheticOffice(quint32 seed, int bankSize, bool twoLanguages)
    : m_bankSize(bankSize), m_random(seed)
{
    // Every subject gets the same size, the largest quota if that exceeds the request, because
    // sitting() multiplies by this one number to find a subject's bank.
    for (const Category& c : categories())
        m_bankSize = std::max(m_bankSize, c.count); // a bank holds at least its quota
    // The loops below use the parameter, so it must take the raised value too.
    bankSize = m_bankSize;
    m_languages << QStringLiteral("ru");
    if (twoLanguages)
        m_languages << QStringLiteral("kz");
    for (const QString& language : m_languages) {
        for (const Category& c : categories()) {
            for (int i = 0; i < bankSize; ++i) {
                Question q;
                q.subject = c.key;
                q.trueSlot = 1 + i % kChoices;
                q.difficulty = -0.8 + 1.6 * m_random.generateDouble(); // facility about 0.25 to 0.75
                q.discrimination = 1.4 + 0.8 * m_random.generateDouble();
                // Both random values are drawn before a fault overrides them, so planting faults
                // does not shift the generator's sequence for later questions.
                if (language == m_languages.first() && c.id == CategoryId::konst && i < 3) {
                    q.fault = i == 0   ? Fault::WrongKey
                              : i == 1 ? Fault::EveryonePasses
                                       : Fault::NoDiscrimination;
                    // At ability 0 and the lowest discrimination, 1.4, the chance of the true
                    // answer is 1 / (1 + e^(-8.4)), above 0.999.
                    if (q.fault == Fault::EveryonePasses)
                        q.difficulty = -6;
                    // A zero slope makes the exponent 0, so the chance is 0.5 for any ability.
                    if (q.fault == Fault::NoDiscrimination) {
                        q.discrimination = 0;
                        q.difficulty = 0;
                    }
                }
                // The wrong key moves the mark to the next slot, wrapping from 4 to 1. The planted
                // question has i = 0 and trueSlot 1, so slot 2 gets the plus sign.
                const int markedSlot = q.fault == Fault::WrongKey ? 1 + q.trueSlot % kChoices : q.trueSlot;
                q.block[0] = c.tag;
                q.block[1] = QStringLiteral("%1 %2 вопрос %3: что верно?").arg(language, c.key).arg(i + 1);
                for (int k = 1; k <= kChoices; ++k)
                    q.block[k + 1] = QString(k == markedSlot ? QLatin1Char('+') : QLatin1Char('-')) +
                                     QStringLiteral("ответ %1 на вопрос %2").arg(k).arg(i + 1);
                q.block[kChoices + 2] = QStringLiteral("\\/");
                // The identity is taken from the block, so every line of it must be filled in
                // first.
                q.id = questionIdentity(q.block);
                m_questions << q;
            }
        }
    }
}

QStringList SyntheticOffice::planted() const
{
    QStringList ids;
    for (const Question& q : m_questions) {
        if (q.fault != Fault::None)
            ids << q.id;
    }
    return ids;
}

SittingRow SyntheticOffice::sitting(int n, const QDateTime& start, ExamRecord* recordOut)
{
    const double ability = normal(m_random);
    const int languageIndex = int(m_random.bounded(qsizetype(m_languages.size())));
    ExamRecord record;
    record.language = m_languages[languageIndex];
    record.examinee.surname = QStringLiteral("Сынақ%1").arg(n);
    record.examinee.name = QStringLiteral("Имя");
    record.examinee.patronymic = QStringLiteral("Отчество");
    record.examinee.rankIndex = int(m_random.bounded(10));
    record.examinee.rankText = QStringLiteral("звание %1").arg(record.examinee.rankIndex);
    // The counts go in before allocate(), and allocate() before the loop below, which writes to
    // questions and answers by position.
    for (const Category& c : categories())
        record.questionCounts[size_t(c.id)] = c.count;
    record.allocate();

    int position = 0;
    // With six categories and a bank of 40, the second language starts at 1 * 6 * 40 = 240, and
    // its third subject at 240 + 2 * 40 = 320.
    const qsizetype languageOffset = qsizetype(languageIndex) * qsizetype(categories().size()) * m_bankSize;
    // Here s indexes rightCounts, which is read back by c.id further down, so categories() must
    // stand in the order of the ids.
    for (size_t s = 0; s < categories().size(); ++s) {
        const Category& c = categories()[s];
        // A draw of the subject's count of different questions from its bank.
        QList<int> bank(m_bankSize);
        std::iota(bank.begin(), bank.end(), 0);
        // A partial shuffle: step i swaps in one of the entries from i onwards, so the first
        // c.count entries are all different. The bank is never smaller than the quota, which keeps
        // the bound above zero.
        for (int i = 0; i < c.count; ++i)
            std::swap(bank[i], bank[i + int(m_random.bounded(m_bankSize - i))]);
        for (int i = 0; i < c.count; ++i, ++position) {
            const Question& q = m_questions[languageOffset + qsizetype(s) * m_bankSize + bank[i]];
            record.questions[position] = q.block;
            GivenAnswer& given = record.answers[position];
            if (m_random.generateDouble() < 0.02)
                continue; // left unanswered when the time ran out
            // For ability 1, difficulty 0 and discrimination 1.4 this gives 1 / (1 + e^(-1.4)),
            // about 0.80.
            const double right = 1 / (1 + std::exp(-q.discrimination * (ability - q.difficulty)));
            int slot = q.trueSlot;
            if (m_random.generateDouble() >= right) {
                // Draws 1 to 3 and steps over the true slot, so the three others are equally
                // likely: with trueSlot 2, the draws 1, 2, 3 become slots 1, 3, 4.
                slot = 1 + int(m_random.bounded(kChoices - 1));
                if (slot >= q.trueSlot)
                    ++slot;
            }
            given.answered = true;
            given.slot = slot;
            given.marker = q.block.marker(slot);
            given.text = q.block.answerText(slot);
            if (given.right())
                ++record.rightCounts[s];
        }
    }

    SittingRow row;
    row.sittingId = QStringLiteral("synthetic-%1").arg(n);
    row.examinee = record.examinee;
    row.sittingKey = sittingKey(row.examinee);
    row.state = SittingRow::State::Finished;
    row.language = record.language;
    row.workstation = QStringLiteral("synthetic");
    row.start = start;
    row.end = start.addSecs(3600);
    bool passed = true;
    // One graded subject below the mark for the examinee's rank fails the whole sitting; an
    // ungraded one gets its counts and percentage but cannot fail it.
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        row.questions[i] = record.questionCounts[i];
        row.correct[i] = record.rightCounts[i];
        row.percent[i] = percentage(row.questions[i], row.correct[i]);
        if (c.graded && row.percent[i] < passMark(row.examinee.rankIndex))
            passed = false;
    }
    row.passed = passed;
    row.answers = answersOf(record);
    if (recordOut) {
        record.startTime = start.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        record.endTime = row.end.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        record.date = start.toLocalTime().date();
        record.passed = passed;
        *recordOut = record;
    }
    return row;
}

} // namespace kevo
