#pragma once

#include <QJsonObject>
#include <QString>

// What a deployment sets at the root of the seed "config.json" (and so of
// the user's copy): the content domain, whether the online services are used
// (off by default: the case manager works offline), where the connectivity
// check and the start-up document are fetched, and the hardware minimum.
struct DeploymentSettings
{
    static const QString DefaultDomain;

    QString domain = DefaultDomain;
    bool online = false;
    QString connectivityCheckUrl; // empty: the network layer's default
    QString domainInfoUrl;        // "%1" stands for the domain; empty: the default
    int minimumThreads = 4;
    qint64 minimumMemoryMiB = 7500;
    // Host (and port) of a container workspace's cloud status function.
    QString cloudStatusHost;

    static DeploymentSettings fromRoot(const QJsonObject &root);
    // The root `domain` of the seed beside the program, else the default.
    static QString seedDomain();
    // The seed's domain, the rest from the user's copy (the seed's values
    // once the seeds are installed); the application-data folder is set.
    static DeploymentSettings read();
};
