// The end of the start-up: the command line's acquisition kind, the start-up
// record and the hand-over to the acquisition controller.
#include "startup/browserstartup.h"

#include "startup/configuration.h"
#include "startup/startuplog.h"
#include "startup/startupswitches.h"

#include "session/sessioninfo.h"

#include <QCoreApplication>
#include <QNetworkProxy>

int BrowserStartup::handOver()
{
    StartupSwitches::apply(m_arguments, m_environment, *m_config);
    record().log();
    // The acquisition controller and its window are not part of this build:
    // the start-up ends here, after the record, with its own exit code.
    qCWarning(lcStartup) << "Acquisition controller not available; the start-up ends at the "
                            "hand-over.";
    return ExitNoController;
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
    record.interceptorConfigured = false;
    return record;
}
