#pragma once

#include "timestamping/timestamprequestoptions.h"
#include "timestamping/timestamprequesttiming.h"

#include <QElapsedTimer>
#include <QString>

class QByteArray;
class QNetworkReply;
class QNetworkRequest;

// One pass of requesting a time-stamp: query, its optional text rendering,
// the exchange with the authority and the response file. Every failure after
// the first cleanup takes the artifacts away again. Without an authority's
// address nothing is made and nothing is sent.
class TimestampRequest
{
public:
    TimestampRequest(const QString &data, const QString &query, const QString &response,
                     const TimestampRequestOptions &options);

    TimestampRequestTiming run();

private:
    // Each step returns an outcome code to stop with, or an empty text to go on.
    QString prepare();
    QString makeQuery();
    QString makeTextQuery();
    QString exchange();
    QString classify(QNetworkReply &reply, bool timedOut);
    bool saveResponse(const QByteArray &body) const;
    QNetworkRequest buildRequest(int timeoutMs) const;
    bool cancelled() const;
    QString reasonOf(const QString &outcome) const;
    TimestampRequestTiming finish(const QString &outcome);

    const QString m_data;
    const QString m_query;
    const QString m_response;
    const TimestampRequestOptions m_options;
    const QString m_program;
    const QString m_toolDirectory;
    QElapsedTimer m_service;
    TimestampRequestTiming m_timing;
    QString m_networkError;
    bool m_discardOnFailure = false;
};
