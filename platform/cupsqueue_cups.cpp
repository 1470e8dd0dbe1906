/*
 * Loads the CUPS client library at run time into a table of function pointers, then uses that
 * table to open a connection and ask the scheduler about one queue. library() makes a single load
 * attempt and keeps its result, good or bad, until the process ends. connect() and queueState()
 * call straight through the table, so a caller needs a non-null result from library() first.
 */
#include "platform/cupsqueue_cups.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace kevo::cups {

namespace {

// The library's file as the package of the print library installs it (its ABI name).
constexpr char kLibraryFile[] = "libcups.so.2";

struct Loaded
{
    Library calls{};
    bool ok = false;
    QString problem;
};

Loaded load()
{
    Loaded loaded;
    void* handle = ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() describes the latest failure, so it is read before any other loader call can
        // replace it.
        loaded.problem = QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
    Library& c = loaded.calls;
    QString missing;
    const auto bind = [&](auto& call, const char* name) {
        // The cast takes its type from the member being filled, so each pointer gets the signature
        // the CUPS headers declare.
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(handle, name));
        // Only the first missing symbol is reported, though the remaining ones are still looked
        // up.
        if (!call && missing.isEmpty())
            missing = QStringLiteral("%1: %2").arg(QLatin1String(kLibraryFile), QLatin1String(name));
    };
    bind(c.server, "cupsServer");
    bind(c.port, "ippPort");
    bind(c.encryption, "cupsEncryption");
    bind(c.connect, "httpConnect2");
    bind(c.close, "httpClose");
    bind(c.namedDest, "cupsGetNamedDest");
    bind(c.freeDests, "cupsFreeDests");
    bind(c.option, "cupsGetOption");
    bind(c.addOption, "cupsAddOption");
    bind(c.freeOptions, "cupsFreeOptions");
    bind(c.lastErrorString, "cupsLastErrorString");
    bind(c.assembleUri, "httpAssembleURI");
    bind(c.newRequest, "ippNewRequest");
    bind(c.addString, "ippAddString");
    bind(c.addStrings, "ippAddStrings");
    bind(c.doRequest, "cupsDoRequest");
    bind(c.statusCode, "ippGetStatusCode");
    bind(c.findAttribute, "ippFindAttribute");
    bind(c.integer, "ippGetInteger");
    bind(c.boolean, "ippGetBoolean");
    bind(c.string, "ippGetString");
    bind(c.deleteIpp, "ippDelete");
    bind(c.createJob, "cupsCreateJob");
    bind(c.cancelJob, "cupsCancelJob2");
    bind(c.startDocument, "cupsStartDocument");
    bind(c.writeRequestData, "cupsWriteRequestData");
    bind(c.finishDocument, "cupsFinishDocument");
    if (!missing.isEmpty()) {
        // A library of another ABI under the same name: none of it is used.
        ::dlclose(handle);
        // ok stays false here, so library() returns null and the pointers into the closed library
        // are not handed out.
        loaded.problem = missing;
        return loaded;
    }
    loaded.ok = true; // kept loaded until the program ends
    return loaded;
}

} // namespace

const Library* library(QString* problem)
{
    static std::once_flag once;
    static Loaded loaded;
    // Threads arriving during the first load wait for it to finish. A failed load also returns
    // normally, so it counts as done and is not tried again.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && problem)
        *problem = loaded.problem;
    return loaded.ok ? &loaded.calls : nullptr;
}

Connection connect(const Library& cups, int timeoutMs)
{
    // AF_UNSPEC permits IPv4 and IPv6 alike, and the 1 asks for a blocking connection. A null
    // result gives an empty holder, whose deleter does not run.
    return Connection(cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                                   timeoutMs, nullptr));
}

QueueState queueState(const Library& cups, http_t* http, const cups_dest_t* dest)
{
    QueueState q;
    // The resource is encoded with the rest of the address, as the scheduler expects it.
    const QByteArray resource = QByteArrayLiteral("/printers/") + QByteArray(dest->name);
    char uri[HTTP_MAX_URI];
    cups.assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.port(),
                     resource.constData());
    ipp_t* request = cups.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
    // The count 3 must match the entries in wanted.
    cups.addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // cupsDoRequest frees the request itself, so only the response is deleted below.
    ipp_t* response = cups.doRequest(http, request, "/");
    // IPP success codes end at this constant; an error such as not-found (0x0406) leaves answered
    // false and the other fields at their defaults.
    if (response && cups.statusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        q.answered = true;
        if (ipp_attribute_t* a = cups.findAttribute(response, "printer-state", IPP_TAG_ENUM))
            q.state = cups.integer(a, 0);
        if (ipp_attribute_t* a = cups.findAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            q.accepting = cups.boolean(a, 0);
        if (ipp_attribute_t* a = cups.findAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            q.message = QString::fromUtf8(cups.string(a, 0, nullptr));
    }
    // The message was copied into a QString above, so it outlives the response.
    cups.deleteIpp(response);
    return q;
}

} // namespace kevo::cups
