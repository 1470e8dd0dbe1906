#pragma once

#include "output/reportelement.h"

#include <vector>

namespace kevo {

// One page of the result sheet: its elements in drawing order (the first lies underneath).
struct ReportLayout
{
    std::vector<ReportElement> elements;

    // The sheet the program carries: Kazakh captions, the pale emblem behind everything,
    // header, examinee, the table of the six subjects, the overall verdict, signatures, date;
    // for an interrupted examination, the [interruptions] text under the overall verdict and a
    // line beside it for the supervisor's signature (both absent from an uninterrupted sheet).
    static ReportLayout builtIn();

    bool operator==(const ReportLayout&) const = default;
};

} // namespace kevo
