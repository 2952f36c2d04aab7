#pragma once

#include "norvalib_global.h"

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>

// How one RFC 3161 time-stamp is requested. A plain value: copies carry the
// cancel callback along.
class NORVALIB_EXPORT TimestampRequestOptions
{
public:
    // Address of the deployment's time-stamp authority; set at start-up,
    // before worker threads make requests, and only read afterwards.
    static QString DefaultUrl;
    // Folder of the deployment's authority tools, set like DefaultUrl; empty:
    // "ts" under the current directory.
    static QString DefaultToolDirectory;
    static constexpr int DefaultTimeoutMs = 120000;

    TimestampRequestOptions();

    // Folder of openssl.cfg, cacert.pem and tsa.crt; empty: "ts" under the
    // current directory.
    QString toolDirectory = DefaultToolDirectory;
    // The default proxy type stands for the application-wide proxy.
    QNetworkProxy proxy;
    QUrl url;
    // Values below 1 are used as 1.
    int timeoutMs = DefaultTimeoutMs;
    // Polled on the calling thread; true cancels. Empty: not cancellable.
    std::function<bool()> cancelRequested;
};
