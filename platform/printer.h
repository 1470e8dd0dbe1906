#pragma once

#include <QString>
#include <functional>
#include <memory>

class QPagedPaintDevice;

namespace kevo {

// Why a print job was not accepted. The output layer words the message in the test's language
// from this, the printer's name and the detail; message is the built-in Russian wording.
enum class PrintProblem {
    None,
    FileUnreadable,     // the PDF could not be opened or read (detail: path and reason)
    ServiceUnavailable, // the print service does not answer (printer: the service's address)
    NoDefaultPrinter,
    PrinterUnavailable, // the default printer cannot be opened (detail: the system's reason)
    PrinterStopped,     // paused, stopped, offline or in error (detail: what the queue says, may be empty)
    NotAccepting,       // the queue refuses new jobs (detail: what the queue says, may be empty)
    Refused,            // the job was refused while being sent (detail: the service's reason)
};

// The outcome of handing a file to the print service.
struct PrintOutcome
{
    bool accepted = false; // the default destination accepted the job
    int jobId = 0;
    PrintProblem problem = PrintProblem::None;
    QString printer; // the default printer's name (the service's address for ServiceUnavailable)
    QString detail;
    QString message; // when not accepted: the built-in wording of the problem
};

// The default printer of the system's print service.
class Printer
{
public:
    virtual ~Printer() = default;
    // Sends a PDF file to the default destination, no dialog, with the given number of copies.
    virtual PrintOutcome printPdf(const QString& pdfPath, int copies, const QString& title) = 0;
    // Whether this printer takes pages drawn for it (printPages) rather than the PDF file: printer
    // drivers that cannot print a PDF handed to them as it is (the Windows spooler).
    virtual bool drawsPages() const { return false; }
    // Draws the pages onto the default printer, no dialog, as one job: paint(device, copies) draws
    // every copy itself, one after another, each starting on a new page; the driver is asked for
    // one copy of that job.
    virtual PrintOutcome printPages(const std::function<bool(QPagedPaintDevice&, int)>& paint, int copies,
                                    const QString& title)
    {
        (void)paint;
        (void)copies;
        (void)title;
        return {};
    }
};

// CUPS on Linux, the Windows spooler on Windows.
std::unique_ptr<Printer> makeSystemPrinter();

} // namespace kevo
