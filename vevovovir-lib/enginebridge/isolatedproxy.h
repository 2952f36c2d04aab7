#pragma once

#include "vevovovirlib_global.h"

#include <QNetworkProxy>
#include <QString>

class QObject;
class QQuickWebEngineProfile;
class QWebEngineProfile;

// Routes a profile through one proxy. The engine of this platform follows only
// the application-wide proxy, for all profiles of the process; one browser
// process serves one acquisition, so the proxy becomes the application proxy
// before the profile is used, and every profile of the process goes the same
// way. The engine still connects directly to loopback addresses and
// *.localhost names (its fixed bypass rules), which never leave the machine.
// GUI thread only.
class VEVOVOVIRLIB_EXPORT IsolatedProxy
{
public:
    // True only when the engine will send the profile's requests through the
    // proxy: an HTTP or SOCKS5 proxy with host and port, not overridden by
    // engine switches, and the same as every proxy isolated before in this
    // process. It becomes the application proxy, which also ends any use of the
    // system proxy configuration (Qt's default while no application proxy is
    // set). False logs why and changes nothing.
    // Call it before the profile loads anything: the engine reads the proxy
    // when it first connects a profile, and a profile already in use takes a
    // new route only lazily, after a request has left on the old one.
    static bool setIsolatedProxy(QQuickWebEngineProfile *profile, const QNetworkProxy &proxy);
    static bool setIsolatedProxy(QWebEngineProfile *profile, const QNetworkProxy &proxy);

    // Why the proxy cannot be in force; empty when it can.
    static QString refusal(const QNetworkProxy &proxy);

private:
    static bool apply(QObject *profile, const QNetworkProxy &proxy);
    static QString engineSwitchOverride();
};
