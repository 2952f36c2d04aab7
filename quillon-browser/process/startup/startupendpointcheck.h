#pragma once

#include "process/startup/startupendpointcheckcancellation.h"
#include "process/startup/startupendpointcheckresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

struct HandedStartupDocument;

// Before an acquisition starts the browser proves that the start-up
// configuration service of its domain and at least one IP service answer,
// the latter through the route the acquisition will use. Every request is
// bounded in time and size and can be cancelled. Main thread only: the waits
// are nested event loops, so windows keep working meanwhile.
namespace StartupEndpointCheck {

constexpr int TotalTimeoutMs = 10000;
constexpr int I2pTotalTimeoutMs = 60000;
constexpr int RequestTimeoutMs = 5000;
constexpr int I2pRequestTimeoutMs = 30000;
constexpr qint64 ResponseSizeLimit = 2097152;
constexpr qint64 ReadBufferSize = ResponseSizeLimit + 1;
constexpr char UserAgent[] = "TRElKBROWSER-1.0";

struct FetchResult
{
    QByteArray body; // meaningful only when error is empty
    QString error;
};

// GET of the URL through the proxy, bounded by the time-out and the size
// limit; aborted when the cancellation (if any) is set.
FetchResult fetchBounded(const QUrl &url, const QNetworkProxy &proxy, int timeoutMs,
                         Cancellation *cancellation);

// The configuration document (direct, or through the route on I2P), then the
// IP services it names, in turn, through the route.
Result checkEndpoints(const QUrl &configurationUrl, const QNetworkProxy &routeProxy,
                      int totalTimeoutMs, bool i2p, Cancellation *cancellation);

// The document the case manager handed over in place of the fetched one;
// online, then the IP services it names, in turn, through the route. Offline
// none is asked: the location says that the exit node was not looked up.
Result checkHandedDocument(const HandedStartupDocument &handed, const QNetworkProxy &routeProxy,
                           int totalTimeoutMs, bool i2p, Cancellation *cancellation);

// Valid, with a host, and scheme exactly "https" or "http".
bool isServiceUrl(const QUrl &url);

// An IP service answer the browser can report: "ip" a host address text and
// "ciso2" two ASCII letters. Anything else would not fit the readiness
// message or would tell the case manager nonsense.
bool isLocationData(const QJsonObject &answer);

// The document address of the domain, from SystemVars' template.
QUrl configurationUrl(const QString &domain);

// Runs the attempt until it succeeds or the failure handler, given the error
// text, declines to try again (none then).
std::optional<Result> runWithRetry(const std::function<Result()> &attempt,
                                   const std::function<bool(const QString &error)> &failureHandler);

} // namespace StartupEndpointCheck
