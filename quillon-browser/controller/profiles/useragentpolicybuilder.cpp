/*
 * Turns one configured agent into a default agent plus per-host exceptions. The exceptions share
 * one map keyed by EngineUserAgentPolicy::hostKey: full-agent hosts go in first, web-application
 * hosts second, so a host in both lists ends with its web-application agent.
 */
#include "controller/profiles/useragentpolicybuilder.h"

#include "enginebridge/engineuseragentpolicy.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

UserAgentPolicyBuilder::UserAgentPolicyBuilder(const QString &engineAgent,
                                               const QStringList &fullAgentDomains,
                                               const QMap<QString, QString> &webAppAgents,
                                               const QString &engineToken)
    : m_engineAgent(engineAgent)
    , m_fullAgentDomains(fullAgentDomains)
    , m_webAppAgents(webAppAgents)
    , m_engineToken(engineToken)
{
}

UserAgentPolicy UserAgentPolicyBuilder::build(const QString &configuredAgent) const
{
    UserAgentPolicy policy;
    policy.userAgent = configuredAgent;
    policy.source = QStringLiteral("user");
    if (configuredAgent.isEmpty()) {
        policy.userAgent = m_engineAgent;
        // The token ends in a space, so "A QtWebEngine/1 B" becomes "A B" with one space left.
        if (!m_engineToken.isEmpty())
            policy.userAgent.remove(m_engineToken, Qt::CaseSensitive);
        policy.source = QStringLiteral("trimmed QtWebEngine");
        for (const QString &domain : m_fullAgentDomains) {
            const QString key = EngineUserAgentPolicy::hostKey(domain);
            if (!key.isEmpty())
                policy.hostUserAgents.insert(key, m_engineAgent);
        }
    }
    // Runs for a configured agent too. An entry with an empty agent is skipped, so its host keeps
    // the full agent or the default instead of sending nothing.
    for (auto it = m_webAppAgents.cbegin(); it != m_webAppAgents.cend(); ++it) {
        const QString key = EngineUserAgentPolicy::hostKey(it.key());
        if (it.value().isEmpty() || key.isEmpty())
            continue;
        policy.hostUserAgents.insert(key, it.value());
        policy.webAppHosts.insert(key);
    }
    return policy;
}

QString UserAgentPolicyBuilder::runningEngineToken()
{
    return QStringLiteral("QtWebEngine/%1 ").arg(QLatin1String(qWebEngineVersion()));
}
