#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace kevo {

// How far a subject's scores can be trusted, and how they are spread. Every examinee answers a
// form of their own, drawn at random from the subject's bank, so the forms are randomly parallel
// and the fitting coefficient is that of Lord's binomial error model (KR-21 generalised to forms
// drawn at random): with x an examinee's right answers of n, the error variance of x/n is
// x(n−x)/(n²(n−1)), and the reliability is 1 − mean error variance / variance of x/n (over N).
// When every form has the same n this is KR-21, n/(n−1)·(1 − M(n−M)/(n·σ²)) of the right answers;
// KR-20 and alpha need every examinee to answer the same questions, which no two here do. The
// standard error of measurement is the root of the mean error variance, in percent and in
// questions of the subject's usual form. Figures on the percentage of each sitting (its current,
// corrected score); the standard deviation is over N as well.
struct SubjectReliability
{
    QString subject;
    int sittings = 0;
    int questions = 0; // the usual form's number of questions (the most frequent n)
    QDateTime first, last;
    std::optional<double> reliability; // none for fewer than 2 sittings or scores that do not vary
    double semPercent = 0;
    double semQuestions = 0;
    double mean = 0, median = 0, standardDeviation = 0, lowest = 0, highest = 0; // percent
    std::array<int, 10> histogram{}; // by tens of percent; 100 % in the last
};

// The figures of scores (right answers, questions), each with n > 1; the period is left empty.
SubjectReliability reliabilityOf(const QString& subject, const QList<std::pair<int, int>>& scores);

} // namespace kevo
