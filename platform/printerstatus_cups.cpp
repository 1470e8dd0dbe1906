/*
 * Asks the default CUPS queue whether it would take a job, without creating one. The checks follow
 * the order of the print path: library, connection, default destination, queue state; the first
 * that fails fills the outcome and returns. The answer rests on a live reply from the queue.
 */
#include "platform/printerstatus.h"

#include "platform/cupsqueue_cups.h"

namespace kevo {

PrintOutcome defaultPrinterReadiness()
{
    PrintOutcome out;
    QString missing;
    const cups::Library* library = cups::library(&missing);
    if (!library) {
        out.problem = PrintProblem::ServiceUnavailable;
        // The loader's text goes into printer, and the message is built from that.
        out.printer = QStringLiteral("CUPS (%1)").arg(missing);
        out.message = QStringLiteral("Служба печати %1 недоступна").arg(out.printer);
        return out;
    }
    const cups::Library& cups = *library;
    const cups::Connection http = cups::connect(cups, 10000);
    if (!http) {
        out.problem = PrintProblem::ServiceUnavailable;
        out.printer = QString::fromUtf8(cups.server());
        out.message = QStringLiteral("Служба печати %1 недоступна").arg(out.printer);
        return out;
    }
    const cups::Destination dest(cups.namedDest(http.get(), nullptr, nullptr));
    if (!dest) {
        out.problem = PrintProblem::NoDefaultPrinter;
        out.message = QStringLiteral("Нет принтера по умолчанию");
        return out;
    }
    // Set before the state is asked for, so the later failures name the queue.
    out.printer = QString::fromUtf8(dest->name);

    const cups::QueueState queue = cups::queueState(cups, http.get(), dest.get());
    // The destination's cached values do not stand in for a missing answer, since they could call
    // a dead queue ready.
    if (!queue.answered) {
        out.problem = PrintProblem::PrinterUnavailable;
        // Read straight after queueState, before another CUPS call can replace it.
        out.detail = QString::fromUtf8(cups.lastErrorString());
        out.message = QStringLiteral("Принтер %1 недоступен (%2)").arg(out.printer, out.detail);
        return out;
    }
    out.detail = queue.message;

    // Stopped is tested first, so a queue that is both stopped and closed to jobs is reported as
    // stopped.
    if (queue.state == IPP_PSTATE_STOPPED) {
        out.problem = PrintProblem::PrinterStopped;
        out.message = QStringLiteral("Принтер %1 остановлен").arg(out.printer);
    } else if (!queue.accepting) {
        out.problem = PrintProblem::NotAccepting;
        out.message = QStringLiteral("Принтер %1 не принимает задания").arg(out.printer);
    } else {
        out.accepted = true;
        // A ready queue may still have a message; it is dropped so that detail is filled only
        // beside a problem.
        out.detail.clear();
    }
    return out;
}

} // namespace kevo
