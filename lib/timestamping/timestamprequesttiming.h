#pragma once

#include <QString>

// What one time-stamp request did and how long each step took. A step that
// did not run keeps a duration of 0.
struct TimestampRequestTiming
{
    qint64 serviceNs = 0;       // the whole call
    qint64 queryNs = 0;         // making the query
    qint64 textQueryNs = 0;     // making its text rendering
    qint64 httpNs = 0;          // from sending until the exchange ended
    qint64 responseWriteNs = 0; // classifying and writing the answer
    bool artifactCleanupSucceeded = true;
    bool queryCreated = false;
    bool textQueryCreated = false;
    bool httpAttempted = false;
    bool httpSucceeded = false;
    bool responseWritten = false;
    // "response_written" is the only success; see TS for the others.
    QString outcome;
    // Why there is no response, in plain words (the network's own error text
    // for a failed exchange); empty on success.
    QString reason;
};
