#pragma once

#include <QJsonObject>
#include <QString>

// The one structured line that says how far the start-up got and what it
// switched on; logged as compact JSON in "sablonet.browser.startup".
struct StartupRecord
{
    qint64 pid = 0;
    qint64 elapsedMs = 0;
    QString acquisition;
    bool review = false;
    int dnsMode = 0;
    int dnsTemplateCount = 0;
    int proxyType = 0; // QNetworkProxy::ProxyType of the application proxy
    bool networkRecording = false;
    bool videoRecording = false;
    bool harRecording = false;
    bool netLogRecording = false;
    bool interceptorConfigured = false;

    QJsonObject toJson() const;
    void log() const;
};
