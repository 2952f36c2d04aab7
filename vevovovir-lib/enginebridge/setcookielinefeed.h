#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

// The Set-Cookie lines the engine stored from the responses of a profile's observed pages,
// each with the URL of the response that carried it. Lines come from the raw response
// headers (Network.responseReceivedExtraInfo) of the profile's sessions in the session
// registry; lines the engine reports as blocked are left out, since they changed nothing.
// That event names no URL: it is joined to the request's hops in order, skipping the hops
// the engine reports without raw headers. Lines of a request whose first hop was not seen
// (a page attached late) are left out rather than joined to a guessed URL.
// GUI thread only.
class VEVOVOVIRLIB_EXPORT SetCookieLineFeed : public QObject
{
    Q_OBJECT

public:
    // profile: a QWebEngineProfile or QQuickWebEngineProfile the registry observes.
    explicit SetCookieLineFeed(QObject *profile, QObject *parent = nullptr);

    // Handles one event of an observed session (called for the registry's events).
    void handleEvent(const QString &sessionId, const QString &method, const QJsonObject &params);

signals:
    void setCookieLinesReceived(const QUrl &url, const QList<QByteArray> &lines,
                                const QDateTime &receivedAtUtc);

private:
    struct Hop
    {
        QUrl url;
        int expectsRawHeaders = -1; // -1 not known yet, 0 no, 1 yes
    };
    struct Request
    {
        QList<Hop> hops;
        int nextHop = 0;       // the first hop whose raw response headers have not come
        bool joinable = true;  // false: hops before the first seen one are unknown
        qint64 startedMs = 0;
        qint64 endedMs = -1;
    };

    void requestWillBeSent(const QString &key, const QJsonObject &params);
    void rawResponse(const QString &key, const QJsonObject &params);
    QUrl takeHopUrl(Request &request) const;
    void forgetSession(const QString &sessionId);
    void forgetOldRequests();

    QPointer<QObject> m_profile;
    QHash<QString, Request> m_requests; // session and request id
    QElapsedTimer m_clock;
    qint64 m_lastCleanupMs = 0;
};
