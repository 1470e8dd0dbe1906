/*
 * Maps a category id to its count or score field in ExamState, and sizes the per-question arrays.
 * The six counts must be set before allocate() runs, since the array lengths come from their sum;
 * changing a count later resizes nothing.
 */
#include "core/examstate.h"

namespace kevo {

namespace {

// Taking State and Result as parameters lets one switch serve both the const and the writable
// accessor.
template <typename State, typename Result>
Result& countField(State& s, CategoryId id)
{
    switch (id) {
    case CategoryId::konst: return s.konst;
    case CategoryId::pravoohr: return s.pravoohr;
    case CategoryId::ovd: return s.ovd;
    case CategoryId::korrup: return s.korrup;
    case CategoryId::kodeks: return s.kodeks;
    // Leaves the switch for the final return, which also catches an id outside the listed ones.
    case CategoryId::logic: break;
    }
    return s.logic;
}

template <typename State, typename Result>
Result& resultField(State& s, CategoryId id)
{
    switch (id) {
    case CategoryId::konst: return s.result_konst;
    case CategoryId::pravoohr: return s.result_pravoohr;
    case CategoryId::ovd: return s.result_ovd;
    case CategoryId::korrup: return s.result_korrup;
    case CategoryId::kodeks: return s.result_kodeks;
    case CategoryId::logic: break;
    }
    return s.result_logic;
}

} // namespace

qint32& ExamState::countOf(CategoryId id) { return countField<ExamState, qint32>(*this, id); }
qint32 ExamState::countOf(CategoryId id) const { return countField<const ExamState, const qint32>(*this, id); }
qint32& ExamState::resultOf(CategoryId id) { return resultField<ExamState, qint32>(*this, id); }
qint32 ExamState::resultOf(CategoryId id) const { return resultField<const ExamState, const qint32>(*this, id); }

void ExamState::allocate()
{
    const int n = N();
    otvechenie = QVector<quint8>(n + 1, 0);
    result = QVector<qint32>(n, 0);
    // Starting from an empty list matters: resize() alone would keep earlier answer texts.
    Result_block = QStringList();
    Result_block.resize(n);
    voprosi_block = QVector<QuestionBlock>(n);
}

} // namespace kevo
