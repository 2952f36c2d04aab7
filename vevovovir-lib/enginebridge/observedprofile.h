#pragma once

#include <QObject>

class QWebEngineCookieStore;

// Profiles (QWebEngineProfile or QQuickWebEngineProfile) and views (QWebEnginePage or
// QQuickWebEngineView) as the observers reach them: the registry observes only registered
// profiles, and an observer asked about an unregistered one registers it under its own
// storage name. GUI thread only.
class ObservedProfile
{
public:
    // The profile's cookie store; null for anything else.
    static QWebEngineCookieStore *cookieStoreOf(QObject *profile);
    // The view's profile; null when it has none.
    static QObject *ofView(QObject *view);
    // Registers the profile with the session registry unless it is; true when this call did.
    static bool ensureRegistered(QObject *profile);
};
