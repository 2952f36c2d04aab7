#pragma once

#include <QNetworkRequest>
#include <QString>

// Tells the cloud of a hosted container workspace that its acquisition could
// not be recorded whole: an empty POST to the status function on the
// configured host, over HTTPS alone since it carries the session's access
// token.
class CloudStatusNotice
{
public:
    static const QString Path;

    // The request to "https://<host>/functions/v1/zkcloud/update-acquisition-status"
    // with the session id as a query value of its own; an empty URL when the
    // host is not a bare host name with an optional port.
    static QNetworkRequest corruptedRequest(const QString &host, const QString &sessionId,
                                            const QString &token);
    // Sends it and waits for the reply while events go on; the reply's URL and
    // body go to the debug log, the token nowhere. False when nothing could be
    // sent or the request failed; the caller goes on either way.
    static bool postCorrupted(const QString &host, const QString &sessionId, const QString &token);
};
