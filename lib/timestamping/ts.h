#pragma once

#include "norvalib_global.h"

#include "timestamping/timestamprequestoptions.h"
#include "timestamping/timestamprequesttiming.h"

#include <QString>
#include <QStringList>

// How far the query and response of one time-stamp are present.
enum class TimestampArtifactPairState : int {
    Absent = 0,      // neither file exists
    Complete = 1,    // two distinct, non-empty regular files
    Inconsistent = 2 // anything else
};

// RFC 3161 time-stamps of single data files. The query is made and later
// verified by the openssl program; the query goes to the authority over HTTP
// from here. Beside the caller's query and response paths live the query's
// text rendering (query + "_text") and, while validating, a regenerated query
// (query + "_validate"). No state: every member runs on the calling thread and
// blocks it; two calls must not work on the same paths at once.
class NORVALIB_EXPORT TS
{
public:
    TS() = delete;

    // The openssl program: a path, or a name looked up in PATH. Set at
    // start-up, before worker threads use it.
    static QString OpensslProgram;

    // Makes the query, sends it and writes the response; does not validate.
    static TimestampRequestTiming doTSWithTiming(const QString &data, const QString &query,
                                                 const QString &response,
                                                 const TimestampRequestOptions &options);
    static TimestampRequestTiming doTSWithTiming(const QString &data, const QString &query,
                                                 const QString &response);

    // doTSWithTiming, then validation; any failure leaves no artifacts and,
    // with reason, says why in plain words.
    static bool doTS(const QString &data, const QString &query, const QString &response,
                     const TimestampRequestOptions &options, QString *reason = nullptr);
    static bool doTS(const QString &data, const QString &query, const QString &response,
                     QString *reason = nullptr);

    // The authority's signature over the query verifies and the query
    // belongs to the data file. Never removes the pair.
    static bool validateTS(const QString &data, const QString &query, const QString &response,
                           const TimestampRequestOptions &options);
    static bool validateTS(const QString &data, const QString &query, const QString &response);

    // True when no pair exists; a complete pair must validate.
    static bool validateOptionalTS(const QString &data, const QString &query,
                                   const QString &response);

    // Removes every artifact of the pair that exists; false when one stays.
    static bool discardTimestampArtifacts(const QString &query, const QString &response);

    static bool isTimestampArtifactPath(const QString &path);

    static TimestampArtifactPairState timestampArtifactPairState(const QString &query,
                                                                 const QString &response);

private:
    static QStringList verifyArguments(const QString &query, const QString &response,
                                       const QString &folder,
                                       const TimestampRequestOptions &options);
    static bool verify(const QString &data, const QString &query, const QString &response,
                       const QString &scratch, const TimestampRequestOptions &options);
};
