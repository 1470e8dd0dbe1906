#pragma once

#include "platform/printer.h"

namespace kevo {

// Whether the default printer of the system's print service would take a job now, asked without
// sending one. accepted is true when it would; otherwise problem, printer and detail say why
// (ServiceUnavailable, NoDefaultPrinter, PrinterUnavailable, PrinterStopped, NotAccepting), as a
// refused print job reports them. jobId is never set.
PrintOutcome defaultPrinterReadiness();

} // namespace kevo
