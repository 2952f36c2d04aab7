#include "startup/managerstartup.h"

#include "controller/quilloncontroller.h"
#include "acquisitions/launch/startupdocumenthandoff.h"
#include "platform/packageupdate/cookieconsentupdater.h"
#include "platform/packageupdate/socialmetadataupdater.h"
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"
#include "qml/elements/manageruitypes.h"
#include "startup/hardwaregate.h"
#include "startup/managerlog.h"
#include "startup/singleinstancelock.h"

#include "foundation/filesystemutil.h"
#include "foundation/hash.h"
#include "foundation/networkutil.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "norvalib.h"
#include "rulepackage/zipextraction.h"
#include "session/sessioninfo.h"
#include "vevovovirlib.h"
#include "crash/crashreporter.h"
#include "enginebridge/defaultprofilestorage.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QtConcurrent>
#include <QtWebEngineQuick>

namespace {

const QString Role = QStringLiteral("sablonet");
const QString Version = QStringLiteral(SABLONET_VERSION);
const QString ReleaseDate = QStringLiteral(SABLONET_RELEASE_DATE);
constexpr int UpdaterTimeoutMs = 15000;

QString fileHash(const QString &path)
{
    return QFileInfo::exists(path) ? Hash::FileChecksum(path, QCryptographicHash::Sha256)
                                   : QString();
}

QString dataFileUrl(const QString &name)
{
    return QUrl::fromLocalFile(QDir(FileSystemUtil::InstallDataDir).filePath(name)).toString();
}

// The default web engine profile is set up later in the start-up; the engine
// has to be initialised before the application exists.
std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    QtWebEngineQuick::initialize();
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

ManagerStartup::ManagerStartup(int &argc, char **argv)
    : m_app(makeApplication(argc, argv))
{
    QCoreApplication::setApplicationName(Role);
    QCoreApplication::setApplicationVersion(Version);
}

// The engine goes before the application object, and with it every window.
ManagerStartup::~ManagerStartup()
{
    m_telemetry.reset();
    m_configuration.reset();
    m_engine.reset();
    m_translators.clear();
    m_session.reset();
}

int ManagerStartup::run()
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    SingleInstanceLock lock;
    if (!lock.tryTake()) {
        criticalBox(QCoreApplication::translate("Main", "Attention"),
                    QCoreApplication::translate("Main", "Only one instance allowed"));
        qDebug() << "exiting only one instance allowed";
        return 0;
    }
    initializeVevovovirLibrary();
    initializeLibrary();
    if (!prepareFolders())
        return 1;
    showSplash();
    if (m_deployment.online && !NetworkUtil::CheckInternetConnection()) {
        // The splash stays on top: left open, it would hide the box.
        closeSplash();
        criticalBox(QCoreApplication::translate("Main", "Error"),
                    QCoreApplication::translate("Main", "No Internet Connection"));
        return 1;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("NORVA"));
    DefaultProfileStorage::pointDefaultProfileAt(QDir::homePath());
    openLog();
    qCInfo(startupLog).noquote()
        << QStringLiteral("Application startup: role=%1 version=%2 releaseDate=%3 qtVersion=%4")
               .arg(Role, Version, ReleaseDate, QString::fromLatin1(qVersion()));
    const bool loaded = loadDomainData();
    m_configuration.reset(new Configuration());
    if (!loaded) {
        closeSplash();
        criticalBox(QCoreApplication::translate("Main", "Error"),
                    SystemVars::GetInstance()->lastError);
        return 0;
    }
    const QString programFolder = QCoreApplication::applicationDirPath();
    m_telemetry.reset(new Telemetry(m_deployment.online, fileHash(programFolder + "/sablonet"),
                                    fileHash(programFolder + "/sablonet-browser"), QString(),
                                    m_session->version(),
                                    QString::fromLatin1(QSysInfo::machineUniqueId()), QString()));
    m_telemetry->send(Enums::TelemetryActionTypes::Start, QString(), QString(), true);
    int result = 0;
    try {
        result = runController();
    } catch (...) {
        m_telemetry->send(Enums::TelemetryActionTypes::AppCrash, QString(),
                          QStringLiteral("Unhandled exception"), false);
    }
    if (result != HardwareRefusedExitCode)
        m_telemetry->send(Enums::TelemetryActionTypes::Close, QString(), QString(), false);
    return result;
}

// Domain, folders, crash reporting, deployment values, language, session.
bool ManagerStartup::prepareFolders()
{
    SystemVars *vars = SystemVars::GetInstance();
    const QString domain = DeploymentSettings::seedDomain();
    FileSystemUtil::UserDataDir = QDir::homePath();
    FileSystemUtil::AppDataDir = QStringLiteral("%1/%2").arg(QDir::homePath(), domain);
    CrashReporter::initialize(FileSystemUtil::AppDataDir, Role, Version, QString(), true);
    ConfigurationFile::installSeeds();
    m_deployment = DeploymentSettings::read();
    if (!m_deployment.connectivityCheckUrl.isEmpty())
        NetworkUtil::setConnectivityCheckUrl(m_deployment.connectivityCheckUrl);
    if (!m_deployment.domainInfoUrl.isEmpty())
        vars->domainInfoUrlTemplate = m_deployment.domainInfoUrl;
    Configuration::applyLanguageSetting();
    m_session.reset(new SessionInfo(SessionInfo::versionText(Version), ReleaseDate));
    loadTranslators();
    registerManagerUiTypes();
    return true;
}

void ManagerStartup::loadTranslators()
{
    const QString language = SystemVars::GetInstance()->language;
    for (const char *prefix : {":/translations/sablonet_", ":/translations/lib_"}) {
        auto translator = std::make_unique<QTranslator>();
        // A missing translation leaves the texts in English.
        const QString resource = QString::fromLatin1(prefix) + language + QStringLiteral(".qm");
        if (!translator->load(resource))
            qDebug().noquote() << "Translation not found:" << resource;
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
    }
}

// Centred on the available area of its screen.
void ManagerStartup::showSplash()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->rootContext()->setContextProperty(QStringLiteral("loader"),
                                                dataFileUrl("loader.gif"));
    m_engine->rootContext()->setContextProperty(QStringLiteral("splash"),
                                                dataFileUrl("splash.gif"));
    m_engine->load(QUrl(QStringLiteral("qrc:/SpinnerWindow.qml")));
    if (m_engine->rootObjects().isEmpty())
        return;
    QObject *root = m_engine->rootObjects().first();
    auto *window = qobject_cast<QWindow *>(root);
    if (!window) {
        root->setProperty("visible", true);
        return;
    }
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        window->setPosition((area.width() - window->width()) / 2 + area.x(),
                            (area.height() - window->height()) / 2 + area.y());
    }
    window->show();
}

void ManagerStartup::openLog()
{
    const QString folder = FileSystemUtil::AppDataDir + QStringLiteral("/log");
    QDir().mkpath(folder);
    ManagerLog::open(ManagerLog::filePathIn(folder));
    ManagerLog::install();
}

// On a pool thread while the splash keeps turning. Offline the seed document
// (no service addresses) is the local copy.
bool ManagerStartup::loadDomainData()
{
    const bool online = m_deployment.online;
    const QString domain = m_deployment.domain;
    if (!online) {
        const QString local = StartupDocumentHandOff::managerDocumentPath();
        FileSystemUtil::writeToBinFile(
            local, FileSystemUtil::readFile(QDir(FileSystemUtil::InstallDataDir)
                                                .filePath(FileSystemUtil::DomainInfoFileName)));
    }
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([domain, online] {
        return SystemVars::GetInstance()->Load(domain, Enums::AppTypes::Sablonet, !online);
    }));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

void ManagerStartup::closeSplash()
{
    if (!m_engine->rootObjects().isEmpty())
        QMetaObject::invokeMethod(m_engine->rootObjects().first(), "closeWindow");
}

QString ManagerStartup::hardwareRefusal() const
{
    const HardwareGate::Machine machine = HardwareGate::measure(
        SystemVars::GetInstance()->cloudSession, m_arguments.skipHardwareCheck);
    qDebug() << "automate:" << m_arguments.automate;
    qDebug() << "cores: " << machine.threads;
    qDebug() << "ram: " << machine.memoryMiB;
    const HardwareGate::Minimums minimums{m_deployment.minimumThreads,
                                          m_deployment.minimumMemoryMiB};
    return HardwareGate::passes(machine, minimums) ? QString()
                                                   : HardwareGate::refusalText(machine);
}

int ManagerStartup::runController()
{
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString &argument : arguments)
        qDebug() << argument;
    m_arguments = StartupArguments::parse(arguments);
    const QString refusal = hardwareRefusal();
    if (!refusal.isEmpty()) {
        closeSplash();
        criticalBox(QCoreApplication::translate("Main", "Attention"), refusal);
        qDebug().noquote() << refusal;
        m_telemetry->send(Enums::TelemetryActionTypes::Close, refusal, QString(), true);
        return HardwareRefusedExitCode;
    }
    // Before the controller: an automated run starts while it is made.
    ManagerLog::setLoggingEnabled(m_configuration->logEnabled());
    auto controller = std::make_unique<QuillonController>(m_telemetry.data(), m_engine.get(),
                                                          m_session, m_configuration.data(),
                                                          m_arguments.automate);
    startUpdaters();
    const int result = QCoreApplication::exec();
    controller.reset();
    return result;
}

void ManagerStartup::startUpdaters()
{
    const QString sevenZip = sevenZipLibraryPath(QCoreApplication::applicationDirPath());
    const QUrl base(SystemVars::GetInstance()->content);
    const auto locations = [&sevenZip](const QString &kind) {
        return PackageLocations{FileSystemUtil::AppDataDir + QLatin1Char('/') + kind,
                                FileSystemUtil::InstallDataDir + QLatin1Char('/') + kind,
                                sevenZip};
    };
    auto *cookieConsent = new CookieConsentUpdater(locations(QStringLiteral("cookie-consent")),
                                                   base, m_app.get(), nullptr, UpdaterTimeoutMs);
    auto *socialMetadata = new SocialMetadataUpdater(locations(QStringLiteral("social-metadata")),
                                                     base, m_app.get(), nullptr, UpdaterTimeoutMs);
    QTimer::singleShot(0, cookieConsent, &PackageUpdater::start);
    QTimer::singleShot(0, socialMetadata, &PackageUpdater::start);
}

void ManagerStartup::criticalBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}
