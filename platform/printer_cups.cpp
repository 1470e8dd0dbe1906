/*
 * Prints a PDF on the default CUPS queue as one job and reports the result in a PrintOutcome. The
 * steps go from the file to the library, the connection, the default destination and its state,
 * and the first that fails returns before a job exists. Then a job is created, the file is
 * streamed into it as its one document, and the document is finished. A failure after the job's
 * creation cancels that job, so a partial document is not left in the queue.
 */
#include "platform/printer.h"

#include <QFile>
#include "platform/cupsqueue_cups.h"

namespace kevo {

namespace {

const QString kNotPrinted = QStringLiteral("лист результата не напечатан");

// Owns the option array that addOption allocates, so that each return after its declaration frees
// it. It keeps a reference to the library and must not outlive it.
struct OptionsFree
{
    const cups::Library& cups;
    int count = 0;
    cups_option_t* options = nullptr;
    ~OptionsFree() { cups.freeOptions(count, options); }
};

QString option(const cups::Library& cups, const cups_dest_t* dest, const char* name)
{
    // fromUtf8 turns a null pointer into a null string, so an option that comes back null reads as
    // empty text.
    return QString::fromUtf8(cups.option(name, dest->num_options, dest->options));
}

// What the queue says of itself at this moment; the destination list's cached values when the
// scheduler does not answer.
cups::QueueState currentState(const cups::Library& cups, http_t* http, const cups_dest_t* dest)
{
    cups::QueueState q = cups::queueState(cups, http, dest);
    if (!q.answered) {
        // Missing or non-numeric text becomes 0, which is not IPP_PSTATE_STOPPED: an unknown state
        // does not block printing.
        q.state = option(cups, dest, "printer-state").toInt();
        // Only the exact text "false" closes the queue; an absent value counts as accepting.
        q.accepting = option(cups, dest, "printer-is-accepting-jobs") != QLatin1String("false");
    }
    return q;
}

// The default destination of the CUPS server the environment names (CUPS_SERVER, client.conf,
// else the local one). Refuses, with a message, when there is none, when it is stopped or when
// it does not accept jobs: the job is never sent to another queue.
class CupsPrinter : public Printer
{
public:
    PrintOutcome printPdf(const QString& pdfPath, int copies, const QString& title) override
    {
        PrintOutcome out;
        QFile file(pdfPath);
        // Opened before CUPS is touched, so an unreadable file is reported without a connection.
        if (!file.open(QIODevice::ReadOnly)) {
            out.problem = PrintProblem::FileUnreadable;
            out.detail = file.errorString();
            out.message = QStringLiteral("Лист результата не напечатан: файл %1 не открыт (%2)")
                              .arg(pdfPath, out.detail);
            return out;
        }
        QString missing;
        const cups::Library* library = cups::library(&missing);
        if (!library) {
            out.problem = PrintProblem::ServiceUnavailable;
            // Named with the loader's words: the messages show the service's name alone.
            out.printer = QStringLiteral("CUPS (%1)").arg(missing);
            out.message = QStringLiteral("Служба печати %1 недоступна: %2").arg(out.printer, kNotPrinted);
            return out;
        }
        const cups::Library& cups = *library;
        // Reads the text at the moment of the call. Call it before the next CUPS request, which
        // can replace the error.
        const auto lastError = [&cups] { return QString::fromUtf8(cups.lastErrorString()); };
        const cups::Connection http = cups::connect(cups, 30000);
        if (!http) {
            out.problem = PrintProblem::ServiceUnavailable;
            out.printer = QString::fromUtf8(cups.server());
            out.message = QStringLiteral("Служба печати %1 недоступна: %2").arg(out.printer, kNotPrinted);
            return out;
        }
        // A null name and a null instance ask for the default destination.
        const cups::Destination dest(cups.namedDest(http.get(), nullptr, nullptr));
        if (!dest) {
            out.problem = PrintProblem::NoDefaultPrinter;
            out.message = QStringLiteral("Нет принтера по умолчанию: ") + kNotPrinted;
            return out;
        }
        const QString name = QString::fromUtf8(dest->name);
        out.printer = name;
        const cups::QueueState queue = currentState(cups, http.get(), dest.get());
        // Kept on success too: an accepted job still carries what the queue said of itself.
        out.detail = queue.message;
        // Brings its own leading blank and brackets, so the messages below close up without a gap
        // when the queue gives no reason.
        const QString because =
            queue.message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(queue.message);
        // Only a stopped queue is refused here; a busy one still takes the job and holds it until
        // its turn.
        if (queue.state == IPP_PSTATE_STOPPED) {
            out.problem = PrintProblem::PrinterStopped;
            out.message = QStringLiteral("Принтер %1 остановлен%2: %3").arg(name, because, kNotPrinted);
            return out;
        }
        if (!queue.accepting) {
            out.problem = PrintProblem::NotAccepting;
            out.message =
                QStringLiteral("Принтер %1 не принимает задания%2: %3").arg(name, because, kNotPrinted);
            return out;
        }

        OptionsFree options{cups};
        // addOption returns the new count and may move the array, so both fields must be updated
        // for the destructor to free the right thing. The copies are an option of the one job: for
        // 2 copies the file is still sent once.
        options.count =
            cups.addOption("copies", QByteArray::number(copies).constData(), options.count, &options.options);
        const QByteArray jobTitle = title.toUtf8();
        const int job =
            cups.createJob(http.get(), dest->name, jobTitle.constData(), options.count, options.options);
        // Job number 0 means that none was created, so there is nothing to cancel and refuse is
        // not used.
        if (job == 0) {
            out.problem = PrintProblem::Refused;
            out.detail = lastError();
            out.message = QStringLiteral("Принтер %1 отказал в печати: %2").arg(name, out.detail);
            return out;
        }
        // For failures once the job exists. The error text is taken before cancelJob, whose own
        // result would replace it.
        const auto refuse = [&]() {
            out.problem = PrintProblem::Refused;
            out.detail = lastError();
            out.message = QStringLiteral("Принтер %1 отказал в печати: %2").arg(name, out.detail);
            cups.cancelJob(http.get(), dest->name, job, 0);
            return out;
        };
        // The closing 1 marks this as the job's last document. HTTP_STATUS_CONTINUE is the
        // server's word that it is ready for the data.
        if (cups.startDocument(http.get(), dest->name, job, jobTitle.constData(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE)
            return refuse();
        // The file passes through in pieces, so its size does not matter to memory: 150 KiB goes
        // as 65536, 65536 and 22528 bytes, and the next read gives 0 and ends the loop.
        char buffer[64 * 1024];
        for (;;) {
            const qint64 got = file.read(buffer, sizeof buffer);
            if (got < 0) {
                // The open document request has to be ended before the connection can carry the
                // cancel request.
                cups.finishDocument(http.get(), dest->name);
                cups.cancelJob(http.get(), dest->name, job, 0);
                out.problem = PrintProblem::FileUnreadable;
                out.detail = file.errorString();
                out.message = QStringLiteral("Лист результата не напечатан: файл %1 не прочитан (%2)")
                                  .arg(pdfPath, out.detail);
                return out;
            }
            if (got == 0)
                break;
            if (cups.writeRequestData(http.get(), buffer, static_cast<size_t>(got)) != HTTP_STATUS_CONTINUE) {
                cups.finishDocument(http.get(), dest->name);
                return refuse();
            }
        }
        // The IPP success codes run up to this one, so a success with a remark, such as a
        // substituted attribute, still counts as accepted.
        if (cups.finishDocument(http.get(), dest->name) > IPP_STATUS_OK_EVENTS_COMPLETE)
            return refuse();
        // The server has taken the job; whether paper comes out is not known here.
        out.accepted = true;
        out.jobId = job;
        return out;
    }
};

} // namespace

std::unique_ptr<Printer> makeSystemPrinter()
{
    return std::make_unique<CupsPrinter>();
}

} // namespace kevo
