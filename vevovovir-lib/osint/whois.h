#pragma once

#include "vevovovirlib_global.h"

#include <QString>

class QNetworkReply;
class QUrl;

// The WHOIS record of a domain, from the WHOIS service that the start-up
// configuration names (SystemVars::whoisPage), asked with the investigator's
// bearer token. A lookup blocks the calling thread in a local event loop until
// the answer, a failure or the deadline; every call owns its network objects
// and nothing is kept between calls, so calls may nest or run on several
// threads that each turn an event loop.
class VEVOVOVIRLIB_EXPORT WhoIs
{
public:
    static constexpr int DefaultDeadlineMs = 30000;
    // Records are a few kilobytes; anything far larger is not one.
    static constexpr qint64 MaxAnswerBytes = 1024 * 1024;
    // Names the service in the deadline's message.
    static const QString ServiceName;

    struct Result
    {
        QString record; // the service's answer as text; empty on failure
        QString error;  // why there is no record; empty on success
    };

    // The record, or empty: an error answer is never handed on as a record.
    static QString doWhoIs(const QString &domain, const QString &token);
    // The same with the reason of a failure. No request is made when the
    // service address is missing or would carry the token in the clear.
    static Result lookup(const QString &domain, const QString &token,
                         int deadlineMs = DefaultDeadlineMs);

    // The name the service is asked for: an IP address as given; otherwise the
    // registrable domain (its public suffix and one more label) without a
    // trailing dot; a name that has none (a public suffix, a single label) as
    // its last two labels, less "www." where they begin with it.
    static QString lookupName(const QString &domain);

private:
    static QString lastTwoLabels(const QString &name);
    static QUrl requestUrl(const QString &name);
    static QString refusal(const QUrl &url);
    static Result exchange(const QUrl &url, const QString &token, int deadlineMs);
    static Result failure(QNetworkReply *reply);
    static Result checkAnswer(QNetworkReply *reply);
};
