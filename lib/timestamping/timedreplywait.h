#pragma once

#include <functional>

class QNetworkReply;

// Waits for a sent network request in a local event loop, which keeps
// serving the calling thread's other events meanwhile.
class TimedReplyWait
{
public:
    struct Result
    {
        bool timedOut = false;  // a deadline passed first
        bool cancelled = false; // the cancel callback asked to stop
    };

    // Returns once the reply finished, the deadline of timeoutMs (at least
    // 1 ms) passed or cancelRequested (asked every 100 ms) returned true. A
    // reply still running then is aborted.
    static Result wait(QNetworkReply *reply, int timeoutMs,
                       const std::function<bool()> &cancelRequested = {});
};
