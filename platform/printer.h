#pragma once

#include <QString>
#include <memory>

namespace kevo {

// The outcome of handing a file to the print service.
struct PrintOutcome
{
    bool accepted = false; // the default destination accepted the job
    int jobId = 0;
    QString message; // when not accepted: what the person at the workstation is told
};

// The default printer of the system's print service.
class Printer
{
public:
    virtual ~Printer() = default;
    // Sends a PDF file to the default destination, no dialog, with the given number of copies.
    virtual PrintOutcome printPdf(const QString& pdfPath, int copies, const QString& title) = 0;
};

// CUPS on Linux, the Windows spooler on Windows.
std::unique_ptr<Printer> makeSystemPrinter();

} // namespace kevo
