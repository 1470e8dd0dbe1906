#include "platform/printerstatus.h"

#include <cups/cups.h>
#include <memory>

namespace kevo {

namespace {

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};

struct DestFree
{
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

} // namespace

PrintOutcome defaultPrinterReadiness()
{
    PrintOutcome out;
    std::unique_ptr<http_t, HttpClose> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr));
    if (!http) {
        out.problem = PrintProblem::ServiceUnavailable;
        out.printer = QString::fromUtf8(cupsServer());
        out.message = QStringLiteral("Служба печати %1 недоступна").arg(out.printer);
        return out;
    }
    std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(http.get(), nullptr, nullptr));
    if (!dest) {
        out.problem = PrintProblem::NoDefaultPrinter;
        out.message = QStringLiteral("Нет принтера по умолчанию");
        return out;
    }
    out.printer = QString::fromUtf8(dest->name);

    // The queue's state as the scheduler sees it now, not as the destination list cached it.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", dest->name);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http.get(), request, "/");
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        out.problem = PrintProblem::PrinterUnavailable;
        out.detail = QString::fromUtf8(cupsLastErrorString());
        out.message = QStringLiteral("Принтер %1 недоступен (%2)").arg(out.printer, out.detail);
        ippDelete(response);
        return out;
    }
    int state = IPP_PSTATE_IDLE;
    bool accepting = true;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        accepting = ippGetBoolean(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        out.detail = QString::fromUtf8(ippGetString(a, 0, nullptr));
    ippDelete(response);

    if (state == IPP_PSTATE_STOPPED) {
        out.problem = PrintProblem::PrinterStopped;
        out.message = QStringLiteral("Принтер %1 остановлен").arg(out.printer);
    } else if (!accepting) {
        out.problem = PrintProblem::NotAccepting;
        out.message = QStringLiteral("Принтер %1 не принимает задания").arg(out.printer);
    } else {
        out.accepted = true;
        out.detail.clear();
    }
    return out;
}

} // namespace kevo
