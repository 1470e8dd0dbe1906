#pragma once

// The CUPS side shared by printing and by the readiness check: the connection and destination
// holders, and what the scheduler says of a queue at this moment.

#include <QString>
#include <cups/cups.h>
#include <memory>

namespace kevo::cups {

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree
{
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestFree>;

// A connection to the print service, waiting at most timeoutMs for it; null when there is none.
Connection connect(int timeoutMs);

// The queue's state as the scheduler sees it now, not as the destination list cached it.
struct QueueState
{
    bool answered = false;  // the scheduler answered the request
    int state = IPP_PSTATE_IDLE;
    bool accepting = true;
    QString message;        // printer-state-message, such as the reason it was stopped
};
QueueState queueState(http_t* http, const cups_dest_t* dest);

} // namespace kevo::cups
