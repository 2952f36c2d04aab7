// The end of the start-up: the command line's acquisition kind, the start-up
// record and the hand-over to the session.
#include "process/startup/browserstartup.h"

#include "process/startup/configuration.h"
#include "process/startup/startupswitches.h"

#include "foundation/telemetry.h"
#include "session/sessioninfo.h"
#include "systemguard/terminationsignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QNetworkProxy>

int BrowserStartup::handOver()
{
    StartupSwitches::apply(m_arguments, m_environment, *m_config);
    BrowserHandOver handOver;
    handOver.record = record();
    handOver.session = m_session;
    handOver.storage = m_storage;
    handOver.configuration = m_config;
    handOver.telemetry = m_telemetry.data();
    handOver.proxy = m_route->proxy();
    handOver.proxiedRoute = ProxyRoute::throughProxy(routeSources());
    handOver.application = m_application.get();
    handOver.dnsMode = m_dns;
    // The start-up window becomes the acquisition window.
    handOver.engine = std::move(m_startupEngine);
    handOver.termination = std::move(m_termination);
    return m_runSession(handOver);
}

StartupRecord BrowserStartup::record() const
{
    StartupRecord record;
    record.pid = QCoreApplication::applicationPid();
    record.elapsedMs = m_clock.elapsed();
    record.acquisition = m_session->acquisitionId();
    record.review = m_review;
    record.dnsMode = int(m_dns.secureMode);
    record.dnsTemplateCount = int(m_dns.serverTemplates.size());
    record.proxyType = QNetworkProxy::applicationProxy().type();
    record.networkRecording = m_config->networkTraffic;
    record.videoRecording = m_config->isVideoEnabled;
    record.harRecording = m_config->applicationNetworkHar;
    record.netLogRecording = m_netLog;
    return record;
}
