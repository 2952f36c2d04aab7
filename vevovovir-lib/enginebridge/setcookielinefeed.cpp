#include "enginebridge/setcookielinefeed.h"

#include "enginebridge/devtoolssessionregistry.h"

#include <QJsonArray>

namespace {

const QLatin1String kRequestWillBeSent("Network.requestWillBeSent");
const QLatin1String kResponseExtra("Network.responseReceivedExtraInfo");
const QLatin1String kLoadingFinished("Network.loadingFinished");
const QLatin1String kLoadingFailed("Network.loadingFailed");

// Raw response headers may still come a while after a request's end.
constexpr qint64 keepEndedMs = 10000;
// Requests that never end (streams, sockets) are not kept without bound.
constexpr int maxRequests = 4096;
constexpr qint64 cleanupIntervalMs = 1000;

QString keyOf(const QString &sessionId, const QString &requestId)
{
    return sessionId + QChar(0x1f) + requestId;
}

// The Set-Cookie lines of a header object: the engine joins repeated headers with newlines
// and keeps the names' case as received.
QList<QByteArray> setCookieLinesOf(const QJsonObject &headers)
{
    QList<QByteArray> lines;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("set-cookie"), Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &line : it.value().toString().split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                lines.append(line.toUtf8());
        }
    }
    return lines;
}

void removeBlocked(QList<QByteArray> &lines, const QJsonArray &blockedCookies)
{
    for (const QJsonValue &blocked : blockedCookies) {
        const QByteArray line =
            blocked.toObject().value(QLatin1String("cookieLine")).toString().toUtf8();
        lines.removeOne(line);
    }
}

} // namespace

SetCookieLineFeed::SetCookieLineFeed(QObject *profile, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
{
    m_clock.start();
    auto *registry = DevToolsSessionRegistry::instance();
    connect(registry, &DevToolsSessionRegistry::eventReceived, this,
            [this, registry](const QString &sessionId, const QString &method,
                             const QJsonObject &params) {
                if (m_profile && registry->profileForSession(sessionId) == m_profile)
                    handleEvent(sessionId, method, params);
            });
    connect(registry, &DevToolsSessionRegistry::sessionDetached, this,
            &SetCookieLineFeed::forgetSession);
}

void SetCookieLineFeed::handleEvent(const QString &sessionId, const QString &method,
                                    const QJsonObject &params)
{
    if (!method.startsWith(QLatin1String("Network.")))
        return;
    const QString key = keyOf(sessionId, params.value(QLatin1String("requestId")).toString());
    if (method == kRequestWillBeSent) {
        requestWillBeSent(key, params);
    } else if (method == kResponseExtra) {
        rawResponse(key, params);
    } else if (method == kLoadingFinished || method == kLoadingFailed) {
        const auto it = m_requests.find(key);
        if (it != m_requests.end())
            it->endedMs = m_clock.elapsed();
    }
}

void SetCookieLineFeed::requestWillBeSent(const QString &key, const QJsonObject &params)
{
    forgetOldRequests();
    const bool redirected = params.contains(QLatin1String("redirectResponse"));
    auto it = m_requests.find(key);
    if (it == m_requests.end()) {
        it = m_requests.insert(key, Request());
        it->startedMs = m_clock.elapsed();
        it->joinable = !redirected;
    } else if (redirected && !it->hops.isEmpty()) {
        it->hops.last().expectsRawHeaders =
            params.value(QLatin1String("redirectHasExtraInfo")).toBool() ? 1 : 0;
    }
    const QJsonObject request = params.value(QLatin1String("request")).toObject();
    it->hops.append(Hop{QUrl(request.value(QLatin1String("url")).toString()), -1});
}

void SetCookieLineFeed::rawResponse(const QString &key, const QJsonObject &params)
{
    const auto it = m_requests.find(key);
    if (it == m_requests.end())
        return; // a request this feed never saw start: its URL is unknown
    const QUrl url = takeHopUrl(*it);
    if (!it->joinable || !url.isValid())
        return;
    QList<QByteArray> lines = setCookieLinesOf(params.value(QLatin1String("headers")).toObject());
    removeBlocked(lines, params.value(QLatin1String("blockedCookies")).toArray());
    if (!lines.isEmpty())
        emit setCookieLinesReceived(url, lines, QDateTime::currentDateTimeUtc());
}

// Raw response headers come in hop order, for the hops that have them. A hop not yet known
// to have them is the last one seen: the response to a later hop cannot come before that
// hop's request was reported.
QUrl SetCookieLineFeed::takeHopUrl(Request &request) const
{
    while (request.nextHop < request.hops.size()
           && request.hops.at(request.nextHop).expectsRawHeaders == 0)
        ++request.nextHop;
    if (request.nextHop >= request.hops.size())
        return {};
    return request.hops.at(request.nextHop++).url;
}

void SetCookieLineFeed::forgetSession(const QString &sessionId)
{
    const QString prefix = sessionId + QChar(0x1f);
    m_requests.removeIf([&prefix](const QHash<QString, Request>::iterator &it) {
        return it.key().startsWith(prefix);
    });
}

void SetCookieLineFeed::forgetOldRequests()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_lastCleanupMs < cleanupIntervalMs && m_requests.size() < maxRequests)
        return;
    m_lastCleanupMs = now;
    m_requests.removeIf([now](const QHash<QString, Request>::iterator &it) {
        return it->endedMs >= 0 && now - it->endedMs > keepEndedMs;
    });
    while (m_requests.size() >= maxRequests) {
        auto oldest = m_requests.begin();
        for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
            if (it->startedMs < oldest->startedMs)
                oldest = it;
        }
        m_requests.erase(oldest);
    }
}
