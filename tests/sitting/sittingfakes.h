#pragma once

// Stand-ins for a sitting's own services, shared by the sitting's tests and the power-cut
// workloads. The test screen, the boxes, the generator and the clock are in core/fakes.h.

#include "platform/printer.h"

namespace kevo::testing {

// Accepts every print job.
class AcceptingPrinter : public Printer
{
public:
    PrintOutcome printPdf(const QString&, int, const QString&) override
    {
        PrintOutcome outcome;
        outcome.accepted = true;
        outcome.jobId = 1;
        return outcome;
    }
};

} // namespace kevo::testing
