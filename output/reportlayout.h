#pragma once

#include "output/reportelement.h"

#include <vector>

namespace kevo {

// One page of the result sheet: its elements in drawing order (the first lies underneath).
struct ReportLayout
{
    std::vector<ReportElement> elements;

    // The sheet the program carries: Kazakh captions, the pale emblem behind everything,
    // header, examinee, the table of the six subjects, the overall verdict, signatures, date.
    static ReportLayout builtIn();

    // The built-in sheet's line for an interrupted examination, under the overall verdict: the
    // [interruptions] text and a line beside it for the supervisor's signature.
    void addInterruptionLine();

    bool operator==(const ReportLayout&) const = default;
};

} // namespace kevo
