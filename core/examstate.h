#pragma once

#include "core/category.h"
#include "core/questionblock.h"
#include "core/textsource.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace kevo {

// All data of one examinee's test, held by the test screen. Fields in their declared order and
// sizes; N (the question total) is never stored: N() sums the six counts each time.
struct ExamState
{
    qint32 Seconds = 0;
    qint32 Minutes = 0;
    qint32 Hours = 0;
    qint32 vse = 0;             // index of the question on screen
    qint32 schetvarotvetov = 0; // answers of the question on screen
    qint32 podschetotvetov = 0; // questions answered so far
    QVector<quint8> otvechenie; // N + 1 flags; entry N is never set
    std::shared_ptr<const TextSource> LangIniFile; // the test screen's reader of the language file
    QString ProgramPath;        // program folder, ending in a separator
    QVector<qint32> result;     // N scores, 1 for an answer marked "+"
    QStringList Result_block;   // N chosen answer texts, empty when unanswered
    QVector<QuestionBlock> voprosi_block; // N drawn blocks
    qint32 konst = 0;
    qint32 pravoohr = 0;
    qint32 korrup = 0;
    qint32 ovd = 0;
    qint32 kodeks = 0;
    qint32 logic = 0;
    qint32 result_konst = 0;
    qint32 result_pravoohr = 0;
    qint32 result_korrup = 0;
    qint32 result_ovd = 0;
    qint32 result_kodeks = 0;
    qint32 result_logic = 0;
    QString str_lang;  // "kz" or "ru"
    QString timebegin; // time of composition, long time format
    QString timeend;   // time the test ended (last answer or time up), long time format

    // konst + pravoohr + korrup + ovd + kodeks + logic.
    int N() const { return konst + pravoohr + korrup + ovd + kodeks + logic; }

    qint32& countOf(CategoryId id);
    qint32 countOf(CategoryId id) const;
    qint32& resultOf(CategoryId id);
    qint32 resultOf(CategoryId id) const;

    // Sizes the arrays from N and clears them: otvechenie N + 1 zeros, result N zeros,
    // Result_block N empty texts, voprosi_block N empty blocks.
    void allocate();
};

} // namespace kevo
