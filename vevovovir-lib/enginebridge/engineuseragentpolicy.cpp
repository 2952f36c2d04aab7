/*
 * Keeps a profile's user agent with its per-host exceptions and finds the one for a URL. The
 * setters store the policy as a dynamic property on the profile, forProfile reads it back, and
 * applyTo writes the host's agent into a request. Constructor and lookup both go through hostKey,
 * so different spellings of a host meet at one key.
 */
#include "engineuseragentpolicy.h"

#include <QQuickWebEngineProfile>
#include <QUrl>
#include <QVariant>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>

namespace {
// The policy travels with the profile object, so it dies with it and every
// interceptor of the profile reads the latest one.
constexpr char PolicyProperty[] = "_norvaUserAgentPolicy";

// Both profile types offer the same agent setter but share no base class.
template <typename Profile>
void apply(Profile *profile, const QString &userAgent, const QMap<QString, QString> &hostUserAgents)
{
    if (!profile)
        return;
    profile->setHttpUserAgent(userAgent);
    // The whole policy is replaced, not merged: hosts missing from the new map lose their agent.
    profile->setProperty(PolicyProperty,
                         QVariant::fromValue(EngineUserAgentPolicy(userAgent, hostUserAgents)));
}
} // namespace

EngineUserAgentPolicy::EngineUserAgentPolicy(const QString &userAgent,
                                 const QMap<QString, QString> &hostUserAgents)
    : m_userAgent(userAgent)
{
    // When two spellings give one key, the later in map order wins: "Example.com" sorts before
    // "example.com", so the second one's agent stays.
    for (auto it = hostUserAgents.cbegin(); it != hostUserAgents.cend(); ++it) {
        const QString key = hostKey(it.key());
        if (!key.isEmpty() && !it.value().isEmpty())
            m_hostUserAgents.insert(key, it.value());
    }
}

QString EngineUserAgentPolicy::hostKey(const QString &host)
{
    // " Example.COM " becomes "example.com". A port or scheme is not removed, so callers pass the
    // bare host.
    const QString trimmed = host.trimmed();
    const QByteArray ace = QUrl::toAce(trimmed);
    // toAce refuses names it cannot encode (IPv6 literals among them): those
    // are keyed as given.
    return (ace.isEmpty() ? trimmed : QString::fromLatin1(ace)).toLower();
}

QString EngineUserAgentPolicy::userAgent() const
{
    return m_userAgent;
}

QMap<QString, QString> EngineUserAgentPolicy::hostUserAgents() const
{
    return m_hostUserAgents;
}

QString EngineUserAgentPolicy::agentFor(const QUrl &url) const
{
    if (m_hostUserAgents.isEmpty())
        return {};
    return m_hostUserAgents.value(hostKey(url.host()));
}

QByteArray EngineUserAgentPolicy::headerFor(const QUrl &url) const
{
    return agentFor(url).toUtf8();
}

bool EngineUserAgentPolicy::scriptAgentDiffers(const QUrl &url) const
{
    const QString agent = agentFor(url);
    // A host agent identical to the profile's gives false, as scripts then see the same text the
    // server received.
    return !agent.isEmpty() && agent != m_userAgent;
}

void EngineUserAgentPolicy::applyTo(QWebEngineUrlRequestInfo &info) const
{
    const QByteArray agent = headerFor(info.requestUrl());
    if (!agent.isEmpty())
        info.setHttpHeader(QByteArrayLiteral("User-Agent"), agent);
}

void EngineUserAgentPolicy::setHttpUserAgentPolicy(QQuickWebEngineProfile *profile,
                                                   const QString &userAgent,
                                                   const QMap<QString, QString> &hostUserAgents)
{
    apply(profile, userAgent, hostUserAgents);
}

void EngineUserAgentPolicy::setHttpUserAgentPolicy(QWebEngineProfile *profile,
                                                   const QString &userAgent,
                                                   const QMap<QString, QString> &hostUserAgents)
{
    apply(profile, userAgent, hostUserAgents);
}

EngineUserAgentPolicy EngineUserAgentPolicy::forProfile(const QObject *profile)
{
    if (!profile)
        return {};
    // A property that was never set converts to a default-constructed policy. The result is a copy
    // and does not follow later changes, so it has to be fetched again to see them.
    return profile->property(PolicyProperty).value<EngineUserAgentPolicy>();
}
