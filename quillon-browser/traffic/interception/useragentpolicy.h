#pragma once

#include <QMap>
#include <QSet>
#include <QString>

// The user agent of one web profile with its per-host agents, keyed by host key
// (punycode, lower case); rebuilt on every change of the configured agent.
struct UserAgentPolicy
{
    QString userAgent;
    QMap<QString, QString> hostUserAgents;
    // "user" for the configured agent, "trimmed QtWebEngine" for the engine's own.
    QString source;
    // The host keys that received a web-application agent.
    QSet<QString> webAppHosts;
};
