#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>

class QObject;
class QQuickWebEngineProfile;
class QUrl;
class QWebEngineProfile;
class QWebEngineUrlRequestInfo;

// The user agents of one profile: one for the whole profile and one per host,
// keyed by host key. The engine sends the profile agent by itself; a host agent
// exists only as the User-Agent header that the profile's request interceptor
// sets, asking headerFor for each request. Page scripts (navigator.userAgent)
// and the engine's client-hint headers keep the profile agent, so the pages of
// such a host see an agent other than the one the server received: consumers
// mark those requests with scriptAgentDiffers. The engine drops header changes
// made on a redirect hop, so a redirect keeps the agent of the chain's first
// request (the raw request headers show the agent actually sent).
class VEVOVOVIRLIB_EXPORT EngineUserAgentPolicy
{
public:
    EngineUserAgentPolicy() = default;
    // Host keys are normalised with hostKey; entries with an empty key or agent
    // are dropped.
    EngineUserAgentPolicy(const QString &userAgent, const QMap<QString, QString> &hostUserAgents);

    // The host in its ASCII-compatible (punycode) form, lower-cased.
    static QString hostKey(const QString &host);

    QString userAgent() const;
    QMap<QString, QString> hostUserAgents() const;
    // The User-Agent header value for a request to the URL; empty when the
    // profile agent applies (the request is left as the engine made it).
    QByteArray headerFor(const QUrl &url) const;
    // True when the request to the URL carries a host agent that page scripts
    // do not see.
    bool scriptAgentDiffers(const QUrl &url) const;
    // Sets the header of headerFor on an intercepted request.
    void applyTo(QWebEngineUrlRequestInfo &info) const;

    // Applies the policy to a profile: the profile agent at once (an empty one
    // restores the engine's default agent), the host agents through the
    // profile's request interceptor, which reads them with forProfile.
    static void setHttpUserAgentPolicy(QQuickWebEngineProfile *profile, const QString &userAgent,
                                       const QMap<QString, QString> &hostUserAgents);
    static void setHttpUserAgentPolicy(QWebEngineProfile *profile, const QString &userAgent,
                                       const QMap<QString, QString> &hostUserAgents);
    // The policy last set on the profile; empty when none was set.
    static EngineUserAgentPolicy forProfile(const QObject *profile);

private:
    QString agentFor(const QUrl &url) const;

    QString m_userAgent;
    QMap<QString, QString> m_hostUserAgents;
};

Q_DECLARE_METATYPE(EngineUserAgentPolicy)
