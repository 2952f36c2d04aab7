#pragma once

#include "norvalib_global.h"
#include "foundation/replytimeout.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class Proxy;

// Small blocking network chores shared by the programs. Every operation runs
// in the calling thread; the HTTP ones wait in a local event loop, so other
// events of that thread are dispatched (and may re-enter the caller) meanwhile.
class NORVALIB_EXPORT NetworkUtil
{
public:
    NetworkUtil() = delete;

    // Address of the connectivity self-test (an HTTPS page whose path is "/");
    // a setting so that a deployment or a test can point it elsewhere.
    // Thread-safe.
    static QString connectivityCheckUrl();
    static void setConnectivityCheckUrl(const QString &url);
    static const QString DefaultConnectivityCheckUrl;

    // Name of the reply property that holds why a service deadline aborted it.
    static const char *const ServiceDeadlineErrorProperty;

    // True when the self-test page answers (HTTP 403 counts as an answer).
    // Goes through the application-wide proxy; no time-out of its own.
    static bool CheckInternetConnection();
    // GET of the URL; the body (or what arrived of it) whatever the outcome.
    // A negative time-out waits as long as the request takes; 0 aborts at the
    // first turn of the event loop.
    static QByteArray GetResponse(const QString &url, QNetworkReply::NetworkError &error,
                                  int timeoutMs = -1);
    // Text of the first address of the URL's host; empty when unresolved.
    static QString GetIPFromUrl(const QUrl &url);
    // Installs the proxy application-wide when it is enabled or force is set.
    static void SetProxy(const Proxy *proxy, bool force);
    // Back to Qt's default proxy (no proxy while the system configuration is
    // not used); host, port and user stay in the stored setting.
    static void RemoveProxy();
    // DNS servers named by "nameserver" lines of the resolver file, in file
    // order (none: empty list); an unreadable file gives the one-element list
    // "GetNetworkParams failed with error: <QFile error code>".
    static QStringList getNetworkParams(
        const QString &resolverConfPath = QStringLiteral("/etc/resolv.conf"));

    // Aborts the reply when it is still running after deadlineMs: the reason
    // "<service> request timed out after <ms> ms" goes to the log and to the
    // reply's ServiceDeadlineErrorProperty.
    static void armServiceDeadline(QNetworkReply *reply, const QString &serviceName,
                                   int deadlineMs);
    // Aborts the reply as soon as its answer is announced or has grown larger
    // than maxBytes; sizeLimitExceeded tells afterwards. The read buffer holds
    // at most maxBytes + 1, so the network thread cannot run ahead of the check
    // (progress reports come too late for that in Qt 6.4).
    static void armSizeLimit(QNetworkReply *reply, qint64 maxBytes);
    static bool sizeLimitExceeded(const QNetworkReply *reply);
    // Runs a local event loop until the reply has finished (not at all when it
    // has finished already).
    static void waitForFinished(QNetworkReply *reply);
    // Key name of the error value, e.g. "OperationCanceledError".
    static QString errorName(QNetworkReply::NetworkError error);

    // Whether a token or service key may be sent to the URL: https, or plain
    // http to this machine's loopback ("localhost" or a loopback address).
    static bool isCredentialSafeUrl(const QUrl &url);
};
