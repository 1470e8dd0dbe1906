/*
 * Opens a connection to the CUPS scheduler and asks it over IPP for the current state of one
 * queue.
 */
#include "platform/cupsqueue_cups.h"

namespace kevo::cups {

Connection connect(int timeoutMs)
{
    return Connection(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr));
}

// When answered is false the other fields hold only their defaults, idle and accepting, so callers
// must look at it first. dest must not be null.
QueueState queueState(http_t* http, const cups_dest_t* dest)
{
    QueueState q;
    char uri[HTTP_MAX_URI];
    // Percent-encodes characters in the queue name that a URI cannot hold.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", dest->name);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // cupsDoRequest frees the request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        q.answered = true;
        // An attribute absent from the reply leaves its default in place. The message is copied
        // into a QString before ippDelete frees the response.
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            q.state = ippGetInteger(a, 0);
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            q.accepting = ippGetBoolean(a, 0);
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            q.message = QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
    ippDelete(response);
    return q;
}

} // namespace kevo::cups
