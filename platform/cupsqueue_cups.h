#pragma once

// The CUPS side shared by printing and by the readiness check: the print library, loaded the first
// time a printer is asked for (a workstation that never prints, and every start of the program,
// go without it and the libraries it brings); the connection and destination holders; and what
// the scheduler says of a queue at this moment.

#include <QString>
#include <cups/cups.h>
#include <memory>

namespace kevo::cups {

// The calls of the print library this program makes; the headers give their types only.
struct Library
{
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpClose) close;
    decltype(&::cupsGetNamedDest) namedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsGetOption) option;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::httpAssembleURI) assembleUri;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddStrings) addStrings;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::ippGetStatusCode) statusCode;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetInteger) integer;
    decltype(&::ippGetBoolean) boolean;
    decltype(&::ippGetString) string;
    decltype(&::ippDelete) deleteIpp;
    decltype(&::cupsCreateJob) createJob;
    decltype(&::cupsCancelJob2) cancelJob;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDocument) finishDocument;
};

// The print library, loaded on the first call (from any thread, once); null when it cannot be
// loaded, and then why in *problem (the library's file and the loader's words).
const Library* library(QString* problem = nullptr);

struct HttpClose
{
    void operator()(http_t* http) const { library()->close(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree
{
    void operator()(cups_dest_t* dest) const { library()->freeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestFree>;

// A connection to the print service, waiting at most timeoutMs for it; null when there is none.
Connection connect(const Library& cups, int timeoutMs);

// The queue's state as the scheduler sees it now, not as the destination list cached it.
struct QueueState
{
    bool answered = false;  // the scheduler answered the request
    int state = IPP_PSTATE_IDLE;
    bool accepting = true;
    QString message;        // printer-state-message, such as the reason it was stopped
};
QueueState queueState(const Library& cups, http_t* http, const cups_dest_t* dest);

} // namespace kevo::cups
