#include "process/startup/browserstartup.h"

#include "process/startup/applicationarguments.h"
#include "process/startup/configuration.h"
#include "process/startup/mediabackend.h"
#include "process/startup/startuplog.h"

#include "process/i2p/i2psession.h"

#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "norvalib.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "systemguard/terminationsignals.h"
#include "vevovovirlib.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <exception>

const char BrowserStartup::Version[] = SABLONET_VERSION;
const char BrowserStartup::ReleaseDate[] = SABLONET_RELEASE_DATE;
const char BrowserStartup::Role[] = "sablonet-browser";
const char BrowserStartup::DefaultDomain[] = SABLONET_DEFAULT_DOMAIN;

BrowserStartup::BrowserStartup(int argc, char **argv, SessionRunner runSession)
    : m_runSession(std::move(runSession))
{
    for (int i = 0; i < argc; ++i)
        m_arguments.append(QString::fromLocal8Bit(argv[i]));
}

BrowserStartup::~BrowserStartup() = default;

int BrowserStartup::run()
{
    prepareProcess();
    return guardedStart();
}

void BrowserStartup::prepareProcess()
{
    m_clock.start();
    MediaBackend::choose();
    // The real executable, whatever the first argument says (a bare name found
    // through PATH, or a relative path).
    QDir::setCurrent(QFileInfo(QStringLiteral("/proc/self/exe"))
                         .canonicalFilePath()
                         .section(QLatin1Char('/'), 0, -2));
    m_environment = QProcessEnvironment::systemEnvironment();
    initializeLibrary();
    initializeVevovovirLibrary();
    SystemVars::GetInstance();
    m_domain = m_environment.value(SystemVars::GetInstance()->domainNameEnv,
                                   QString::fromLatin1(DefaultDomain));
    m_handed = HandedStartupDocument::read(m_environment);
}

int BrowserStartup::guardedStart()
{
    try {
        return start();
    } catch (const std::exception &error) {
        qCritical() << "Fatal browser initialization error:" << error.what();
    } catch (...) {
        qCritical() << "Handling unknown exception not caught in slot.";
    }
    return ExitFailure;
}

int BrowserStartup::start()
{
    if (const Stop stop = openLog())
        return *stop;
    readSettings();
    if (const Stop stop = checkI2pAllowed())
        return *stop;
    m_storage.reset(new Storage(m_session.data(), m_config->dataFolder, false));
    if (const Stop stop = readConfigDocument())
        return *stop;
    createApplication();
    startCrashReporting();
    loadTranslators();
    readDeploymentSettings();
    if (m_review)
        loadReviewDocument();
    chooseRoute();
    if (const Stop stop = checkStartupServices())
        return *stop;
    prepareDatabaseAndTelemetry();
    m_storage.reset(new Storage(m_session.data(), m_config->dataFolder, true));
    if (const Stop stop = prepareCaptureFiles())
        return *stop;
    return handOver();
}
