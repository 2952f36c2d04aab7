#pragma once

#include "platform/settings/deploymentsettings.h"
#include "startup/startuparguments.h"

#include <QSharedPointer>
#include <QString>

#include <memory>
#include <vector>

class Configuration;
class QApplication;
class QObject;
class QQmlApplicationEngine;
class QTranslator;
class SessionInfo;
class Telemetry;

// The case manager's start-up, from the application object to the end of its
// event loop: one instance per user, splash, log, settings, the domain's
// start-up document, the hardware gate, the controller and the rule package
// updaters. Offline by default: the online services (connectivity check,
// start-up document download, telemetry, desktop configuration) are used only
// when the deployment switches them on. Every early exit shows its box.
class ManagerStartup
{
public:
    static constexpr int HardwareRefusedExitCode = -42;

    ManagerStartup(int &argc, char **argv);
    ~ManagerStartup();

    int run();

private:
    bool prepareFolders();
    void loadTranslators();
    void showSplash();
    void openLog();
    bool loadDomainData();
    void closeSplash();
    // The gate's refusal text, or empty when the machine passes.
    QString hardwareRefusal() const;
    int runController();
    void startUpdaters();
    static void criticalBox(const QString &title, const QString &text);

    std::unique_ptr<QApplication> m_app;
    StartupArguments m_arguments;
    DeploymentSettings m_deployment;
    QSharedPointer<SessionInfo> m_session;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QSharedPointer<Configuration> m_configuration;
    QSharedPointer<Telemetry> m_telemetry;
};
