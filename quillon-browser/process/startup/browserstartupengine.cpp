// The engine's side of the start-up: application object with its fixed
// switches, translations, the Firebird runtime, telemetry and the capture
// files of the acquisition.
#include "process/startup/browserstartup.h"

#include "process/startup/applicationarguments.h"
#include "process/startup/configuration.h"
#include "process/startup/engineswitches.h"
#include "process/startup/firebirdpreparation.h"
#include "process/startup/mailsettings.h"
#include "process/startup/proxyroute.h"
#include "process/startup/startuplog.h"
#include "qmlmodels/sortfilterproxymodel.h"

#include "crash/crashreporter.h"

#include "enginebridge/defaultprofilestorage.h"
#include "enginebridge/devtoolsendpoint.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "foundation/webarchivesettings.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "systemguard/terminationsignals.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/timestamprequestoptions.h"
#include "video/video.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSysInfo>
#include <QTranslator>
#include <QtWebEngineQuick>

#include <utility>

void BrowserStartup::createApplication()
{
    const bool proxied = ProxyRoute::throughProxy(routeSources());
    qCInfo(lcBrowserStartup) << "WebRTC limited to the proxy:" << proxied;
    m_applicationArguments = std::make_unique<ApplicationArguments>(
        EngineSwitches::baseApplicationArguments()
        + EngineSwitches::netLogArguments(m_netLog, m_review, m_storage->ArtifactsBrowserNetLog())
        + EngineSwitches::webRtcArguments(proxied));
    // The engine bridge's endpoint goes into the environment the engine reads
    // when the application object starts it.
    DevToolsEndpoint::prepare();
    QtWebEngineQuick::initialize();
    m_application = std::make_unique<QApplication>(m_applicationArguments->argc(),
                                                   m_applicationArguments->argv());
    m_termination = std::make_unique<TerminationSignals>();
}

void BrowserStartup::startCrashReporting() const
{
    CrashReporter::initialize(FileSystemUtil::AppDataDir, QString::fromLatin1(Role),
                              QString::fromLatin1(Version), m_storage->AcquisitionDirecotry(), true);
}

void BrowserStartup::loadTranslators()
{
    const QString language = SystemVars::GetInstance()->language;
    for (const char *prefix : {":/translations/sablonet_browser_", ":/translations/lib_",
                               ":/translations/vevovovir_lib_"}) {
        auto translator = std::make_unique<QTranslator>();
        // A missing translation leaves the texts in English.
        const QString resource = QString::fromLatin1(prefix) + language + QStringLiteral(".qm");
        if (!translator->load(resource))
            qWarning().noquote() << "Translation not found:" << resource;
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
    }
}

// Where a deployment (or a test) serves the start-up configuration document:
// the browser's settings file, else the case manager's deployment value at
// the root of config.json, so that both programs read one document.
void BrowserStartup::readDeploymentSettings()
{
    const QSettings settings(QStringLiteral("NORVA"), QString::fromLatin1(Role));
    QString urlTemplate = settings.value(QStringLiteral("Startup/domainInfoUrlTemplate")).toString();
    if (urlTemplate.isEmpty())
        urlTemplate = m_configDocument.value(QLatin1String("domain.info.url")).toString();
    if (!urlTemplate.isEmpty())
        SystemVars::GetInstance()->domainInfoUrlTemplate = urlTemplate;
    // The authority the investigator named in the case manager, else a
    // deployment's (or a test's) own; none: nothing is time-stamped.
    TimestampAuthority::fromConfiguration(
        m_configDocument.value(QLatin1String("configuration")).toObject())
        .applyWhenNamed();
    const QString authority = settings.value(QStringLiteral("Timestamp/authorityUrl")).toString();
    if (!authority.isEmpty())
        TimestampRequestOptions::DefaultUrl = authority;
    TimestampRequestOptions::DefaultToolDirectory =
        settings.value(QStringLiteral("Timestamp/toolDirectory")).toString();
    // A deployment's (or a test's) own web archive services.
    readWebArchiveSettings(settings);
    // The mail trust and the mail switches' servers, before the switches apply.
    readMailSettings(settings, m_environment, *m_config);
}

void BrowserStartup::prepareDatabaseAndTelemetry()
{
    Video::registerQmlType();
    SortFilterProxyModel::registerQmlTypes();
    prepareFirebirdRuntime(FileSystemUtil::AppDataDir, QCoreApplication::applicationDirPath());
    // The library's telemetry takes three identifying texts before the version
    // and ends with the session id; all three stay empty here.
    m_telemetry.reset(new Telemetry(m_handed.allowsRequests(), QString(), QString(), QString(),
                                    m_session->version(),
                                    QString::fromLatin1(QSysInfo::machineUniqueId()),
                                    m_session->telemetrySessionId()));
}

BrowserStartup::Stop BrowserStartup::prepareCaptureFiles()
{
    if (m_netLog
        && !EngineSwitches::prepareNetLog(m_storage->ArtifactsBrowserNetLog(),
                                          m_storage->ArtifactsNetworkDirecotry()))
        return ExitFailure;
    EngineSwitches::pointTlsKeyLog(m_storage->ArtifactsBrowserSSLLog(),
                                   m_storage->ArtifactsNetworkDirecotry(), m_review);
    DefaultProfileStorage::pointDefaultProfileAt(QDir::homePath());
    return std::nullopt;
}
