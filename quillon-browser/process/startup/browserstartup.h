#pragma once

#include "process/startup/browserhandover.h"
#include "process/startup/handedstartupdocument.h"
#include "process/startup/proxyroute.h"
#include "process/startup/startuprecord.h"

#include "enginebridge/dnsmode.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApplicationArguments;
class Configuration;
class I2pSession;
class QApplication;
class QQmlApplicationEngine;
class QTranslator;
class SessionInfo;
class Storage;
class Telemetry;
namespace StartupEndpointCheck {
class Cancellation;
}
class TerminationSignals;

// One launch of sablonet-browser by the case manager, from the hand-off
// environment to the hand-over to the session that follows: log, settings,
// session, gates, engine, route check, capture files. Every early stop has its
// own exit code; after the hand-over the session's code is the process's. Main thread only; objects are released in
// reverse order of creation whichever way the start-up ends.
class BrowserStartup
{
public:
    static constexpr int ExitFailure = 1;
    // Start-up cancelled (or its window could not be made); nothing created.
    static constexpr int ExitCancelled = 78;

    static const char Version[];
    static const char ReleaseDate[];
    static const char Role[];          // "sablonet-browser"
    static const char DefaultDomain[]; // a build setting

    // Runs the session after the start-up; its result is the exit code.
    using SessionRunner = std::function<int(BrowserHandOver &)>;

    BrowserStartup(int argc, char **argv, SessionRunner runSession);
    ~BrowserStartup();

    // The whole sequence; the process's exit code.
    int run();

private:
    Q_DISABLE_COPY_MOVE(BrowserStartup)

    // Each step returns an exit code to stop with, or nothing to go on.
    using Stop = std::optional<int>;

    void prepareProcess();
    int guardedStart();
    int start();
    // Environment, log, settings, session (browserstartupsession.cpp).
    Stop openLog();
    void readSettings();
    Stop checkI2pAllowed() const;
    Stop readConfigDocument();
    void loadReviewDocument();
    // Engine and capture files (browserstartupengine.cpp).
    void createApplication();
    void loadTranslators();
    void readDeploymentSettings();
    void startCrashReporting() const;
    void prepareDatabaseAndTelemetry();
    Stop prepareCaptureFiles();
    // Route, start-up check and readiness (browserstartuproute.cpp).
    void chooseRoute();
    ProxyRoute::Sources routeSources() const;
    Stop checkStartupServices();
    Stop reportReadiness(const QJsonObject &location,
                         const StartupEndpointCheck::Cancellation &cancellation);
    // A termination signal during the check cancels it; later ones wait for the session.
    void cancelOnSignal(StartupEndpointCheck::Cancellation *cancellation);
    // Hand-over (browserstartuphandover.cpp).
    int handOver();
    StartupRecord record() const;

    SessionRunner m_runSession;
    QStringList m_arguments;
    QProcessEnvironment m_environment;
    QElapsedTimer m_clock;
    QString m_domain;
    HandedStartupDocument m_handed;
    QJsonObject m_configDocument;
    bool m_review = false;
    bool m_netLog = false;
    DnsMode m_dns;

    // Declared first, released last.
    std::unique_ptr<ApplicationArguments> m_applicationArguments;
    std::unique_ptr<QApplication> m_application;
    // Made with the application: the engine has set no handlers of its own for
    // SIGTERM or SIGINT before it.
    std::unique_ptr<TerminationSignals> m_termination;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::unique_ptr<I2pSession> m_i2p;
    std::unique_ptr<ProxyRoute> m_route;
    std::unique_ptr<QQmlApplicationEngine> m_startupEngine;
    QSharedPointer<Configuration> m_config;
    QSharedPointer<SessionInfo> m_session;
    QSharedPointer<Storage> m_storage;
    QSharedPointer<Telemetry> m_telemetry;
};
