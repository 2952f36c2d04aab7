#pragma once

#include "traffic/interception/useragentpolicy.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Builds a profile's user-agent policy from the operator's agent. Without one,
// the profile sends the engine's agent minus the engine's own
// "QtWebEngine/<version> " token, which would reveal the acquisition browser,
// except to the full-agent domains, which get the engine's agent untouched.
// Web-application domains always get their own agent. The inputs are copied
// when the profile is made, so later changes of the engine object do not
// reach a running profile. Any thread.
class UserAgentPolicyBuilder
{
public:
    UserAgentPolicyBuilder(const QString &engineAgent, const QStringList &fullAgentDomains,
                           const QMap<QString, QString> &webAppAgents,
                           const QString &engineToken = runningEngineToken());

    UserAgentPolicy build(const QString &configuredAgent) const;

    // "QtWebEngine/<version> " of the engine this process runs.
    static QString runningEngineToken();

private:
    QString m_engineAgent;
    QStringList m_fullAgentDomains;
    QMap<QString, QString> m_webAppAgents;
    QString m_engineToken;
};
