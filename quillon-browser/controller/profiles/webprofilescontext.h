#pragma once

#include <QSharedPointer>

class CookieConsentController;
class QObject;
class QQuickItem;
class QQuickWebEngineDownloadRequest;
class QQuickWebEngineProfile;
class ViewStartupDiagnostics;

// What the web profiles ask of the session beyond what the evidence recorder
// does: the views' start-up diagnostics, the cookie consent handling and the
// routing of the profiles' downloads.
class WebProfilesContext
{
public:
    // Made on first use.
    virtual QSharedPointer<ViewStartupDiagnostics> startupDiagnosticsFor(QObject *view) = 0;
    // Null without automatic cookie consent handling.
    virtual CookieConsentController *cookieConsent() const = 0;
    // Every new download request of a profile, with the profile's split flag
    // and the item that holds its browsers.
    virtual void routeDownloadRequest(QQuickWebEngineDownloadRequest *request, bool split,
                                      QQuickWebEngineProfile *profile, QQuickItem *item) = 0;

protected:
    ~WebProfilesContext() = default;
};
