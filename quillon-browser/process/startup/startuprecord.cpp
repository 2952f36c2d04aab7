#include "process/startup/startuprecord.h"

#include "process/startup/startuplog.h"

#include <QJsonDocument>

QJsonObject StartupRecord::toJson() const
{
    return {{QStringLiteral("event"), QStringLiteral("browser_startup")},
            {QStringLiteral("stage"), QStringLiteral("environment-ready")},
            {QStringLiteral("pid"), pid},
            {QStringLiteral("elapsed_ms"), elapsedMs},
            {QStringLiteral("acquisition"), acquisition},
            {QStringLiteral("review"), review},
            {QStringLiteral("dns_mode"), dnsMode},
            {QStringLiteral("dns_template_count"), dnsTemplateCount},
            {QStringLiteral("proxy_type"), proxyType},
            {QStringLiteral("network_recording_enabled"), networkRecording},
            {QStringLiteral("video_recording_enabled"), videoRecording},
            {QStringLiteral("har_recording_enabled"), harRecording},
            {QStringLiteral("netlog_recording_enabled"), netLogRecording},
            {QStringLiteral("interceptor_configured"), interceptorConfigured}};
}

void StartupRecord::log() const
{
    qCInfo(lcBrowserStartup).noquote()
        << QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}
