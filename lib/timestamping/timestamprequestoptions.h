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
    // Address of the time-stamp authority the investigator named; empty: none,
    // and nothing is sent. Set at start-up (or by the settings window, between
    // requests), before worker threads make requests.
    static QString DefaultUrl;
    // The authority's CA certificate file, set like DefaultUrl; empty:
    // "cacert.pem" of the tool folder.
    static QString DefaultCaFile;
    // Folder of the deployment's authority tools, set like DefaultUrl; empty:
    // "ts" under the current directory.
    static QString DefaultToolDirectory;
    static constexpr int DefaultTimeoutMs = 120000;

    TimestampRequestOptions();

    // Folder of the optional openssl.cfg, cacert.pem and tsa.crt; empty: "ts"
    // under the current directory.
    QString toolDirectory = DefaultToolDirectory;
    // The CA file that verifies the authority's signature; empty: the tool
    // folder's cacert.pem.
    QString caFile = DefaultCaFile;
    // The default proxy type stands for the application-wide proxy.
    QNetworkProxy proxy;
    QUrl url;
    // Values below 1 are used as 1.
    int timeoutMs = DefaultTimeoutMs;
    // Polled on the calling thread; true cancels. Empty: not cancellable.
    std::function<bool()> cancelRequested;
};
