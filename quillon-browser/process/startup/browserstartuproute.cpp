// The route of the acquisition and the proof that the start-up services
// answer through it, reported to the case manager before anything exists.
#include "process/startup/browserstartup.h"

#include "process/startup/configuration.h"
#include "process/startup/readinesshandshake.h"
#include "process/startup/startupattempt.h"
#include "process/startup/startupdnsmode.h"
#include "process/startup/startupendpointcheck.h"
#include "process/startup/startupendpointcheckcancellation.h"
#include "process/startup/startupfailurehandler.h"
#include "process/startup/startuplog.h"
#include "process/startup/startupwindow.h"

#include "process/i2p/i2psession.h"

#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "systemguard/terminationsignals.h"

#include <QApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QScopeGuard>
#include <QWindow>

void BrowserStartup::chooseRoute()
{
    m_dns = StartupDnsMode::apply(m_environment, m_config->i2pEnabled);
    ProxyRoute::Sources sources = routeSources();
    if (m_config->i2pEnabled) {
        m_i2p = std::make_unique<I2pSession>(
            nullptr, m_environment.value(QStringLiteral("SABLONET_I2P_OUTPROXY")));
        sources.i2pGate = m_i2p->proxy();
    }
    m_route = std::make_unique<ProxyRoute>(ProxyRoute::choose(sources));
    m_route->install();
}

ProxyRoute::Sources BrowserStartup::routeSources() const
{
    ProxyRoute::Sources sources;
    sources.i2pEnabled = m_config->i2pEnabled;
    sources.hostedWorkspace = SystemVars::GetInstance()->cloudSession;
    sources.automated = m_config->automated;
    sources.automationFile = m_config->automationFile;
    sources.torEnabled = m_config->torEnabled;
    sources.configJson = m_configDocument;
    return sources;
}

BrowserStartup::Stop BrowserStartup::checkStartupServices()
{
    if (m_review)
        return std::nullopt;
    // Closing the start-up window cancels the start-up; it must not end the
    // application before the exit code is chosen.
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    const auto restore = qScopeGuard([quitOnClose] {
        QApplication::setQuitOnLastWindowClosed(quitOnClose);
    });
    StartupEndpointCheck::Cancellation cancellation;
    cancelOnSignal(&cancellation);
    QWindow *window = nullptr;
    if (m_route->needsStartupWindow(routeSources(), m_config->isWeb())) {
        m_startupEngine = std::make_unique<QQmlApplicationEngine>();
        window = StartupWindow::open(m_startupEngine.get(), StartupWindow::screenIndex(m_environment),
                                     m_route->label(m_config->torEnabled), &cancellation);
        if (!window)
            return ExitCancelled;
    }
    const StartupAttempt attempt(window, &cancellation, m_domain, Enums::AppTypes::Sablonet,
                                 m_i2p.get(), &m_handed);
    const std::optional<StartupEndpointCheck::Result> result =
        StartupEndpointCheck::runWithRetry(attempt, StartupFailureHandler(window, &cancellation));
    if (!result || cancellation.isCancelled()) {
        qCInfo(lcStartup) << "Acquisition cancelled before startup.";
        return ExitCancelled;
    }
    if (window)
        window->setProperty("canCancel", false);
    return reportReadiness(result->location, cancellation);
}

void BrowserStartup::cancelOnSignal(StartupEndpointCheck::Cancellation *cancellation)
{
    QObject::connect(m_termination.get(), &TerminationSignals::requested, cancellation,
                     [cancellation](int signalNumber) {
                         qCInfo(lcStartup).noquote()
                             << "Start-up cancelled by the"
                             << TerminationSignals::signalName(signalNumber) << "signal.";
                         cancellation->cancel();
                     });
    m_termination->startDelivery();
    // Past the check a signal waits for the session.
    QObject::connect(cancellation, &QObject::destroyed, m_termination.get(),
                     &TerminationSignals::holdDelivery);
}

BrowserStartup::Stop BrowserStartup::reportReadiness(
    const QJsonObject &location, const StartupEndpointCheck::Cancellation &cancellation)
{
    Proxy *proxy = m_route->proxy();
    proxy->setLocationData(QString::fromUtf8(QJsonDocument(location).toJson(QJsonDocument::Compact)));
    proxy->setPublicIP(location.value(QLatin1String("ip")).toString());
    proxy->setCountry(location.value(QLatin1String("ciso2")).toString());
    // The check went through the route: its answer is the exit node's.
    // Offline none was asked.
    if (StartupEndpointCheck::isLocationData(location))
        proxy->markExitNodeAcquired();
    QString error;
    if (!ReadinessHandshake::reportStartupReadiness(
            m_environment.value(QString::fromLatin1(ReadinessHandshake::ChannelEnv)),
            proxy->country(), proxy->publicIP(), &error, ReadinessHandshake::TimeoutMs,
            &cancellation)) {
        if (cancellation.isCancelled()) {
            qCInfo(lcStartup) << "Acquisition cancelled before startup.";
            return ExitCancelled;
        }
        qCCritical(lcStartup).noquote() << error;
        return ExitFailure;
    }
    qCInfo(lcStartup) << "Acquisition startup services ready.";
    return std::nullopt;
}
