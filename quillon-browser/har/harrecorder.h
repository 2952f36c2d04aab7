#pragma once

#include <QString>

// The application HAR of a web acquisition. Only the outcome of its
// finalisation is declared so far: the recorder itself is not part of this
// build, and the request interceptor reports a default outcome.
class HarRecorder
{
public:
    struct Statistics
    {
        quint64 requestsRecorded = 0;
        quint64 nonHttpRequestsSkipped = 0;
        quint64 responsesRecorded = 0;
        quint64 requestBodiesAccepted = 0;
        quint64 responseBodiesAccepted = 0;
        quint64 requestBodyBytes = 0;
        quint64 responseBodyBytes = 0;
        quint64 requestBodiesComplete = 0;
        quint64 responseBodiesComplete = 0;
        quint64 requestBodiesIncomplete = 0;
        quint64 responseBodiesIncomplete = 0;
        quint64 requestBodiesStorageError = 0;
        quint64 responseBodiesStorageError = 0;
        // The number of entries in the file: what the controller reports.
        quint64 entriesWritten = 0;
        quint64 entriesWithResponseFlag = 0;
        quint64 entriesIncomplete = 0;
        quint64 ambiguousCorrelations = 0;
        quint64 supersededRequests = 0;
        quint64 responseBodiesParked = 0;
        quint64 responseBodiesUnmatched = 0;
        quint64 eventsIgnored = 0;
    };

    // A default result (no recorder running) is all false, empty and zero.
    struct Result
    {
        bool ok = false;
        bool alreadyFinalized = false;
        QString path;
        QString error;
        qint64 bytesWritten = 0;
        QString sha256; // lower-case hex, empty unless ok
        Statistics statistics;
    };
};
