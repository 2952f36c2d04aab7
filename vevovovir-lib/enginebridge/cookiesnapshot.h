#pragma once

#include "enginebridge/enginecookie.h"
#include "vevovovirlib_global.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QQmlEngine;

// The cookies a profile's store holds, those saved by an earlier run of a persistent profile
// included (the Qt store signals none of these). Qt 6.4 has no call for the list, so it comes
// from the engine's DevTools protocol (Network.getAllCookies), asked in a hidden blank page of
// the profile that lives only for the request; a profile the session registry does not
// observe yet is registered with it. GUI thread only.
class VEVOVOVIRLIB_EXPORT CookieSnapshot : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QList<EngineCookie> &cookies, bool complete)>;

    static constexpr int DefaultTimeoutMs = 30000;

    // profile: a QWebEngineProfile or a QQuickWebEngineProfile (the application must have
    // initialised the Quick web engine for the latter). The callback runs once, on the GUI
    // thread and never inside this call: the store's complete list, or an empty list with
    // complete false when the list could not be had (no DevTools connection, the profile
    // destroyed, the time-out). Destroy no profile while its request is pending.
    static void getAllCookies(QObject *profile, const Callback &callback,
                              int timeoutMs = DefaultTimeoutMs);

    ~CookieSnapshot() override;

private:
    CookieSnapshot(QObject *profile, const Callback &callback, int timeoutMs);
    void openHelperPage();
    QObject *makeQuickView();
    void requestCookies(const QString &sessionId);
    void finish(const QList<EngineCookie> &cookies, bool complete);

    QPointer<QObject> m_profile;
    Callback m_callback;
    QTimer m_timer;
    QQmlEngine *m_qmlEngine = nullptr;
    QObject *m_page = nullptr;
    bool m_requested = false;
};
