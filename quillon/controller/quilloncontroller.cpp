#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/caseimportstate.h"
#include "controller/integrityruns.h"
#include "controller/reviewcleanup.h"
#include "controller/savedproxies.h"
#include "controller/screenlaunch.h"
#include "controller/selection.h"
#include "qml/elements/managerdatatypes.h"

#include "cases/casefiles/casefilesmodel.h"
#include "cases/integrity/integrityverifier.h"
#include "platform/settings/configuration.h"

#include "capture/osintedit.h"
#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/storage.h"
#include "video/ytdlpupdater.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QtQml>

#include <utility>

namespace {

const QString WelcomeDocument = QStringLiteral("qrc:/Welcome.qml");

} // namespace

QuillonController::QuillonController(Telemetry *telemetry, QQmlApplicationEngine *engine,
                                     QSharedPointer<SessionInfo> session,
                                     Configuration *configuration, const QString &automate,
                                     QObject *parent)
    : QObject(parent)
    , m_services{engine, std::move(session), configuration, telemetry, {}, nullptr, nullptr,
                 nullptr}
    , m_run(std::make_unique<BrowserRun>())
    , m_capture(configuration, m_services.session.data())
    , m_automate(automate)
{
    QElapsedTimer started;
    started.start();
    m_caseFiles = new CaseFilesModel(this);
    connectSelection();
    m_integrityRuns = new IntegrityRuns(
        QDir(FileSystemUtil::AppDataDir).filePath(QStringLiteral("integrity-status.json")), this);
    m_reviewCleanup = new ReviewCleanup(this);
    connect(m_reviewCleanup, &ReviewCleanup::inProgressChanged, this,
            &QuillonController::reviewCleanupInProgressChanged);
    connect(m_reviewCleanup, &ReviewCleanup::failed, this,
            &QuillonController::reportReviewCleanupFailure);
    connectCaseImport();
    m_screenLaunch = new ScreenLaunch(this);
    connect(m_screenLaunch, &ScreenLaunch::cleanupEnded, this,
            &QuillonController::failedScreenCleanupEnded);
    connect(m_services.configuration, &Configuration::displayTimeZoneChanged, this,
            &QuillonController::refreshForTimeZone);
    m_savedProxies =
        new SavedProxies(m_services.configuration,
                         FileSystemUtil::getUserFileName(FileSystemUtil::DatabaseFileName), this);
    connectCommandGate();
    connect(m_savedProxies, &SavedProxies::testExitNodeAcquired, this,
            &QuillonController::exitNodeAcquired);
    connect(m_savedProxies, &SavedProxies::proxiesChanged, this,
            &QuillonController::proxiesChanged);
    connect(m_savedProxies, &SavedProxies::useAllChanged, this,
            &QuillonController::useAllProxiesChanged);
    m_services.deviceManager = new DeviceManager(this);
    m_services.ytDlpUpdater = new YtDlpUpdater(this);
    m_services.ytDlpUpdater->setOnline(m_services.configuration->deployment().online);
    m_services.engine->rootContext()->setContextProperty(QStringLiteral("ZKQ_VIEWER"), false);
    registerTypes();
    m_services.configuration->loadProxy();
    QQmlContext *context = m_services.engine->rootContext();
    context->setContextProperty(QStringLiteral("configuration"), m_services.configuration);
    context->setContextProperty(QStringLiteral("proxy"), m_services.configuration->proxy());
    context->setContextProperty(QStringLiteral("session"), m_services.session.data());
    context->setContextProperty(QStringLiteral("controller"), this);
    context->setContextProperty(QStringLiteral("ytDlpUpdater"), m_services.ytDlpUpdater);
    auto *clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("timeNowClock"));
    connect(clock, &QTimer::timeout, this, &QuillonController::timeNowChanged);
    clock->start(1000);
    // Compiled on the engine's loader thread while the splash is held: once
    // the hold is over the main window only has to be made.
    const QQmlComponent welcome(m_services.engine, QUrl(WelcomeDocument),
                                QQmlComponent::Asynchronous);
    holdSplash(started);
    m_cache = QStringLiteral("%1%2%3").arg(FileSystemUtil::AppDataDir, QDir::separator(),
                                           QStringLiteral("cache"));
    qDebug() << "cache" << m_cache;
    QDir().mkpath(m_cache);
    if (m_services.configuration->proxy())
        connect(m_services.configuration->proxy(), &Proxy::exitNodeAcquired, this,
                &QuillonController::exitNodeAcquired);
    setCanCloseCase(false);
    m_guideAcqendPage = loadingIntro();
    m_services.osintEdit = new OsintEdit(QStringLiteral("%1%2config%2%3")
                                             .arg(FileSystemUtil::AppDataDir, QDir::separator(),
                                                  FileSystemUtil::ZKQOsintUserFileName),
                                         this);
    loadMainWindow();
    m_capture.checkInstalled();
    scheduleFirstLoad();
}

// Members go in reverse order of declaration; the browser, if it still runs,
// is killed by its process object, whose end must not reach a controller
// half taken apart.
QuillonController::~QuillonController()
{
    m_run->process().disconnect(this);
    m_run->disconnect(this);
}

void QuillonController::registerTypes()
{
    registerManagerDataTypes();
    QQmlContext *context = m_services.engine->rootContext();
    context->setContextProperty(QStringLiteral("acquisitionModel"), m_tables.acquisitions());
    context->setContextProperty(QStringLiteral("evidenceModel"), m_tables.evidence());
    LoadDataFolder(true);
    connectBrowserRun();
    connect(m_integrityRuns->verifier(), &IntegrityVerifier::finished, this,
            &QuillonController::updateIntegrityFlags);
    for (const auto changed : {&QuillonController::selectedCaseChanged,
                               &QuillonController::reviewCleanupInProgressChanged})
        connect(this, changed, this, &QuillonController::updateCaseFilesContext);
    connect(m_integrityRuns->verifier(), &IntegrityVerifier::busyChanged, this,
            &QuillonController::updateCaseFilesContext);
    connect(&m_run->process(), &QProcess::stateChanged, this,
            &QuillonController::updateCaseFilesContext);
}

void QuillonController::connectBrowserRun()
{
    connect(m_run.get(), &BrowserRun::finished, this, &QuillonController::BrowserFinished);
    connect(m_run.get(), &BrowserRun::heldExitReleased, this, &QuillonController::BrowserFinished);
    connect(m_run.get(), &BrowserRun::failed, this, &QuillonController::BrowserError);
    connect(m_run.get(), &BrowserRun::started, this, &QuillonController::onBrowserStarted);
    connect(m_run.get(), &BrowserRun::readyReceived, this, &QuillonController::acceptStartupReady);
    connect(m_run.get(), &BrowserRun::recordingReceived, this,
            &QuillonController::acceptStartupRecording);
    connect(m_run.get(), &BrowserRun::recordingTimedOut, this,
            &QuillonController::screenStartupTimedOut);
}

// The splash is the engine's first document; events go on meanwhile, so it
// keeps turning.
void QuillonController::holdSplash(const QElapsedTimer &started)
{
    // A precise timer: a coarse one may fire a little early.
    while (!started.hasExpired(SplashMinimumMs - 1)) {
        QEventLoop loop;
        QTimer::singleShot(int(qMin<qint64>(100, SplashMinimumMs - started.elapsed())),
                           Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QList<QObject *> roots = m_services.engine->rootObjects();
    if (!roots.isEmpty())
        QMetaObject::invokeMethod(roots.first(), "closeWindow");
}

// The document calls setWindow while it loads; a document that failed leaves
// no second root, and the commands then run without a window.
void QuillonController::loadMainWindow()
{
    m_services.engine->load(QUrl(WelcomeDocument));
    const QList<QObject *> roots = m_services.engine->rootObjects();
    if (roots.size() > 1)
        m_window.setDocument(roots.at(1));
    else
        qWarning() << "The main window could not be loaded";
}

void QuillonController::scheduleFirstLoad()
{
    if (m_services.session->isKasm() || !m_automate.isEmpty()) {
        startAutomation();
        return;
    }
    QTimer::singleShot(100, this, [this] { LoadDataFolder(false); });
}

// A screen acquisition records the desktop: the manager's window leaves it.
void QuillonController::onBrowserStarted()
{
    if (m_run->review() || !m_run->acquisition() || m_run->acquisition()->type() != 3)
        return;
    m_window.leaveDesktop();
}

void QuillonController::refreshForTimeZone()
{
    m_tables.refreshAll();
    m_selection->announceCase();
    m_selection->announceAcquisition();
    m_selection->announceEvidence();
}

void QuillonController::callWindow(const char *function, const QStringList &arguments) const
{
    m_window.call(function, arguments);
}

// The owners of the work each check reads outlive the gate: they are created
// before it and the browser's run is a member.
void QuillonController::connectCommandGate()
{
    m_gate = new CommandGate(
        {[this] { return m_integrityRuns->busy(); }, [this] { return m_run->captureStarting(); },
         [this] { return m_caseFiles->busy(); }, [this] { return m_reviewCleanup->inProgress(); },
         [this] { return m_run->process().state() != QProcess::NotRunning; }},
        this);
    connect(m_gate, &CommandGate::evidenceExportRunningChanged, this,
            &QuillonController::evidenceExportInProgressChanged);
    for (const auto changed :
         {&CommandGate::evidenceExportRunningChanged, &CommandGate::caseOperationRunningChanged})
        connect(m_gate, changed, this, &QuillonController::updateCaseFilesContext);
}

bool QuillonController::evidenceExportInProgress() const
{
    return m_gate->evidenceExportRunning();
}

QScopeGuard<std::function<void()>> QuillonController::holdCaseOperation()
{
    return m_gate->holdCaseOperation();
}

bool QuillonController::rejectIfBusy(const char *caller)
{
    return tellRefusal(m_gate->refuse(caller));
}

bool QuillonController::rejectIfReviewCleanupRunning(const char *caller)
{
    return tellRefusal(m_gate->refuseDuringReviewCleanup(caller));
}

// The refusals a person is waiting on are shown; the others only logged.
bool QuillonController::tellRefusal(CommandGate::Refusal refusal)
{
    switch (refusal) {
    case CommandGate::Refusal::None:
        return false;
    case CommandGate::Refusal::CaseFileOperation:
        callWindow("closeSpinner");
        callWindow("showMessage",
                   {tr("PLEASE WAIT"),
                    tr("Please wait for the case file operation to finish, or cancel it first.")});
        break;
    case CommandGate::Refusal::ReviewCleanup:
        setStatus(tr("Finishing Acquisition Review"));
        callWindow("closeSpinner");
        callWindow("showMessage",
                   {tr("PLEASE WAIT"),
                    tr("Acquisition review cleanup is still in progress. Please try again "
                       "shortly.")});
        break;
    case CommandGate::Refusal::EvidenceExport:
    case CommandGate::Refusal::IntegrityRun:
    case CommandGate::Refusal::CaptureStartup:
        break;
    }
    return true;
}

QString QuillonController::support() const
{
    return SystemVars::GetInstance()->supportPage;
}

QString QuillonController::timeNow() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

QString QuillonController::machineUniqueId() const
{
    return QString::fromUtf8(QSysInfo::machineUniqueId());
}

QString QuillonController::operatingSystem() const
{
    return QSysInfo::prettyProductName();
}

QString QuillonController::version() const
{
    return m_services.session->version();
}

QString QuillonController::resolution() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return QString();
    const QRect geometry = screens.first()->geometry();
    return QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height());
}

void QuillonController::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void QuillonController::setStatusLater(const QString &text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { setStatus(text); }, Qt::QueuedConnection);
}

void QuillonController::setGuideAcqendPage(const QString &guideAcqendPage)
{
    m_guideAcqendPage = guideAcqendPage;
    emit guideAcqendPageChanged();
}

void QuillonController::setCanCloseCase(bool canCloseCase)
{
    if (canCloseCase == m_canCloseCase)
        return;
    m_canCloseCase = canCloseCase;
    emit canCloseCaseChanged();
}

void QuillonController::setImportError(const QString &importError)
{
    m_caseImport->setError(importError);
}

void QuillonController::setImportErrorTitle(const QString &importErrorTitle)
{
    m_caseImport->setErrorTitle(importErrorTitle);
}

void QuillonController::setImportNeedPassword(bool importNeedPassword)
{
    m_caseImport->setNeedPassword(importNeedPassword);
}

void QuillonController::setConnectionStatus(int connectionStatus)
{
    if (connectionStatus == m_connectionStatus)
        return;
    m_connectionStatus = connectionStatus;
    emit connectionStatusChanged();
}

void QuillonController::setSelectedCaseRow(int row)
{
    m_selection->setCaseRow(row);
}

void QuillonController::setSelectedAcqRow(int row)
{
    m_selection->setAcquisitionRow(row);
}

void QuillonController::startNetworkDump(Storage *storage, Acquisition *acquisition)
{
    m_capture.start(storage, acquisition);
}

void QuillonController::releaseNetworkDump()
{
    m_capture.release();
}
