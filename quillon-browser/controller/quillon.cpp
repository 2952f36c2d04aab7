// The controller as a whole: construction, destruction, the QML properties,
// the window slots and the page capture engine's callbacks.
#include "controller/quillon.h"
#include "controller/review/acquisitionreview.h"
#include "controller/capture/autoscrollfinish.h"
#include "controller/capture/capturereadiness.h"
#include "controller/screen/desktopscreenshot.h"
#include "controller/capture/enginecallbacks.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/downloads/evidencedownloadsequence.h"
#include "controller/profiles/renderercrashnotice.h"
#include "controller/review/reviewvideodurationprobe.h"
#include "controller/screen/screencapturetarget.h"
#include "controller/screen/screenrecorder.h"
#include "controller/end/sessionend.h"
#include "controller/review/securearchiveexport.h"
#include "controller/downloads/standalonedownload.h"
#include "controller/profiles/viewdiagnosticsregistry.h"
#include "controller/profiles/webprofiles.h"
#include "controller/base/controllerlog.h"

#include "custody/chain/chainofcustody.h"
#include "custody/eventlist/eventmodel.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "foundation/pathidentity.h"
#include "capture/social/socialinfomodel.h"
#include "process/startup/configuration.h"
#include "review/reviewweb/reviewwebmode.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "database/acquisitiondatabase.h"
#include "foundation/objectbase.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "session/uiactionaudit.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

namespace {

// Dynamic property on the controller that marks the action audit as installed, so that a second
// call of setWindow adds no second event filter.
const char ActionAuditInstalled[] = "_actionAuditInstalled";

Quillon *controllerOf(QObject *context)
{
    return qobject_cast<Quillon *>(context);
}

} // namespace

// A free function, so the controller travels as the context pointer. The update is dropped when
// the context is no Quillon; otherwise scrapCurrentPage adds the page address.
void onSourceUpdate(const QString &source, QObject *context)
{
    if (Quillon *controller = controllerOf(context))
        controller->scrapCurrentPage(source);
}

// Members are built in the order the class declares them, whatever the order of this list:
// m_services and m_neighbours stand before m_review there because its constructor is given both.
// The shared pointers are moved into m_services, so the body must ask it for the session and
// configuration; the parameters may be empty by then.
Quillon::Quillon(QSharedPointer<SessionInfo> session, QSharedPointer<Storage> storage,
                 QSharedPointer<Configuration> configuration, Telemetry *telemetry, Proxy *proxy,
                 QGuiApplication *application, WebUrlRequestInterceptor *interceptor,
                 const DnsMode &dnsMode, bool proxiedRoute,
                 std::unique_ptr<QQmlApplicationEngine> engine,
                 const BrowserNeighbours &neighbours, QObject *parent)
    : QObject(parent)
    , m_services(std::move(session), std::move(storage), std::move(configuration), telemetry,
                 proxy, interceptor, dnsMode, proxiedRoute)
    , m_neighbours(neighbours)
    , m_qml(application, std::move(engine))
    , m_review(m_services.storage(), m_neighbours)
{
    relayWindowState();
    connect(&m_review.durationProbe(), &ReviewVideoDurationProbe::probed, this,
            &Quillon::reviewVideoDurationProbed);
    connect(&m_review.secureExport(), &SecureArchiveExport::failed, this,
            &Quillon::secureDownloadExportFailed);
    const bool review = m_services.session()->isAcquisitionReview();
    if (review) {
        // Qt would otherwise quit the application with its last window, before endSession had run.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The zero timer lets the window's close handling return first; endSession then runs from
        // the event loop.
        if (m_qml.application())
            connect(m_qml.application(), &QGuiApplication::lastWindowClosed, this,
                    [this] { QTimer::singleShot(0, this, [this] { endSession(0); }); });
    }
    m_screenCaptureTarget = std::make_unique<ScreenCaptureTarget>();
    m_models.createSocialInfoModel();
    // A review gets no capture engine, which is why scrapCurrentPage tests for one. The gate and
    // the cancel handler connected inside use m_baselineCapture and m_standaloneDownload, made
    // further down, so neither may fire before those exist.
    if (!review)
        createCaptureEngine();
    m_sessionEnd = std::make_unique<SessionEnd>(*this, static_cast<SessionEndContext &>(*this));
    // Zero or a negative limit arms nothing. The minutes are widened before the multiplication:
    // 35792 minutes are 2147520000 ms, more than the 2147483647 a 32-bit int can hold.
    if (m_services.configuration()->maxAcquisitionTimeMinutes > 0)
        armMaximumTime(qint64(m_services.configuration()->maxAcquisitionTimeMinutes) * 60000);
    m_webProfiles = std::make_unique<WebProfiles>(*this, static_cast<WebProfilesContext &>(*this),
                                                  m_services.interceptor(), m_neighbours);
    m_readiness =
        std::make_unique<CaptureReadiness>(*this, static_cast<CaptureReadinessContext &>(*this));
    m_autoscrollFinish =
        std::make_unique<AutoscrollFinish>(*this, static_cast<AutoscrollFinishContext &>(*this));
    m_screenRecorder = std::make_unique<ScreenRecorder>(
        *this, static_cast<ScreenRecorderContext &>(*this), m_neighbours);
    m_desktopScreenshot =
        std::make_unique<DesktopScreenshot>(*this, static_cast<DesktopScreenshotContext &>(*this));
    connect(m_desktopScreenshot.get(), &DesktopScreenshot::snapshotCapturing, this,
            &Quillon::screenSnapshotCapturing);
    connect(m_desktopScreenshot.get(), &DesktopScreenshot::snapshotReady, this,
            &Quillon::screenSnapshotReady);
    connect(m_desktopScreenshot.get(), &DesktopScreenshot::snapshotFailed, this,
            &Quillon::screenSnapshotFailed);
    m_evidenceDownloads = std::make_unique<EvidenceDownloadSequence>(
        *this, static_cast<EvidenceDownloadSequenceContext &>(*this));
    m_baselineCapture = std::make_unique<EvidenceBaselineCapture>(
        *this, static_cast<EvidenceBaselineContext &>(*this), m_services.interceptor());
    m_standaloneDownload = std::make_unique<StandaloneDownload>(
        *this, static_cast<StandaloneDownloadContext &>(*this));
    // Tells the notice whether the controller is idle. It is evaluated at each call, so it sees
    // the state of that moment, and it dereferences m_sessionEnd and m_autoscrollFinish, which are
    // therefore made above.
    m_crashNotice = std::make_unique<RendererCrashNotice>(this, [this] {
        return !m_windowState.isBusy() && !m_sessionEnd->ending()
               && !m_autoscrollFinish->inProgress();
    });
    connect(m_crashNotice.get(), &RendererCrashNotice::noticeRequested, this,
            &Quillon::rendererCrashMessageRequested);
    m_viewDiagnostics = std::make_unique<ViewDiagnosticsRegistry>(m_services.session());
    connect(m_viewDiagnostics.get(), &ViewDiagnosticsRegistry::rendererTerminated, this,
            &Quillon::noteRendererCrash);
}

// Members go in reverse order of declaration, which would keep the engine in m_qml until the
// helpers, the window state and the models were gone. Hence the release by hand while they still
// exist.
Quillon::~Quillon()
{
    // A HAR capture still open is finalised while the database is still here.
    if (m_services.interceptor())
        m_services.interceptor()->stopHarCapture();
    // QML and its views go first: a view's last signals still reach the
    // controller's bookkeeping and the models it shows.
    m_qml.releaseEngine();
}

// The parts are created first because the connections below dereference them without a check. The
// interceptor may be null; then only its own two steps are skipped.
void Quillon::createCaptureEngine()
{
    m_captureParts.create(m_services.configuration()->dataFolder, m_services.session().data(),
                          this);
    if (m_services.interceptor())
        m_services.interceptor()->setController(this);
    m_captureParts.captureEngine()->setCaptureStartGate([this](QQuickItem *item,
                                                               std::function<void(bool)> done) {
        m_baselineCapture->prepareAutoscrollBaseline(item, std::move(done));
    });
    connect(m_captureParts.captureEngine(), &Vevovovir::pageShotCancelledChanged, this,
            &Quillon::onPageShotCancelled);
    if (m_services.interceptor())
        m_services.interceptor()->setAcquisitionDatabase(m_services.database());
    connect(m_captureParts.scrapper(), &Scrapper::metadataUnavailable, this,
            &Quillon::onSocialMetadataUnavailable);
    // The crawler only names the next address or the element to click; the QML root acts on it in
    // go2Url and crawlClicker. If either is renamed there, the crawl step is lost with no more
    // than a warning from invokeOnRoot.
    connect(m_captureParts.crawler(), &Crawler::onNext, this,
            [this](const QString &url) { invokeOnRoot("go2Url", {QVariant(url)}); });
    connect(m_captureParts.crawler(), &Crawler::onClick, this,
            [this](const QString &className, const QString &text) {
                invokeOnRoot("crawlClicker", {QVariant(className), QVariant(text)});
            });
    connect(m_captureParts.crawler(), &Crawler::isCrawlingChanged, this,
            &Quillon::onCrawlingChanged);
}

// The flag is read here rather than taken from the signal, so a change back to false ends at the
// first check. The scraper's initial run is cancelled before the standalone download.
void Quillon::onPageShotCancelled()
{
    // Each step re-reads the flag: an earlier step may have run the event loop.
    const auto cancelled = [this] {
        return m_captureParts.captureEngine()
               && m_captureParts.captureEngine()->pageShotCancelled();
    };
    if (!cancelled())
        return;
    m_captureParts.scrapper()->cancelInitScrap();
    if (cancelled())
        m_standaloneDownload->cancelRunning();
}

void Quillon::onSocialMetadataUnavailable(const QString &evidenceId, const QString &reason)
{
    qWarning() << "Social collection unavailable"
               << "acquisition" << m_services.session()->acquisitionId() << "evidence"
               << evidenceId << "route"
               << "hidden_scraper"
               << "reason" << reason;
    m_incompleteSocialEvidence.note(evidenceId);
}

// Busy and screenshot state are set before the progress window is opened or closed. The end of a
// crawl goes through setIsBusy, which also schedules the idle check; writing to m_windowState
// directly would skip that.
void Quillon::onCrawlingChanged()
{
    if (m_captureParts.crawler()->isCrawling()) {
        setIsBusy(true);
        setIsScreenshot(true);
        invokeOnRoot("openCrawlerProgress", {});
    } else {
        setIsBusy(false);
        setIsScreenshot(false);
        invokeOnRoot("closeCrawlerProgress", {});
    }
}

// Calls a function of the first loaded QML document by name, and does nothing while there is no
// such document. It takes up to two arguments: the last branch passes elements 0 and 1 and would
// ignore a third.
void Quillon::invokeOnRoot(const char *function, const QVariantList &arguments)
{
    QObject *root = m_qml.rootObject();
    if (!root)
        return;
    bool invoked = false;
    switch (arguments.size()) {
    case 0:
        invoked = QMetaObject::invokeMethod(root, function);
        break;
    case 1:
        // QML functions with untyped parameters appear to C++ as taking QVariant, so the arguments
        // go out under that type to match the signature.
        invoked = QMetaObject::invokeMethod(root, function, Q_ARG(QVariant, arguments.at(0)));
        break;
    default:
        invoked = QMetaObject::invokeMethod(root, function, Q_ARG(QVariant, arguments.at(0)),
                                            Q_ARG(QVariant, arguments.at(1)));
        break;
    }
    if (!invoked)
        qWarning() << "The container has no function" << function;
}

// QML binds to the controller's own NOTIFY signals, so each change of the window state is passed
// on signal to signal. A property added to BrowserWindowState needs its line here too, or its
// bindings go stale.
void Quillon::relayWindowState()
{
    const BrowserWindowState *state = &m_windowState;
    connect(state, &BrowserWindowState::isBusyChanged, this, &Quillon::isBusyChanged);
    connect(state, &BrowserWindowState::isScreenshotChanged, this, &Quillon::isScreenshotChanged);
    connect(state, &BrowserWindowState::autocloseChanged, this, &Quillon::autocloseChanged);
    connect(state, &BrowserWindowState::canNavigateChanged, this, &Quillon::canNavigateChanged);
    connect(state, &BrowserWindowState::isURLShownChanged, this, &Quillon::isURLShownChanged);
    connect(state, &BrowserWindowState::isUAShownChanged, this, &Quillon::isUAShownChanged);
    connect(state, &BrowserWindowState::isDualShownChanged, this, &Quillon::isDualShownChanged);
    connect(state, &BrowserWindowState::busyTextChanged, this, &Quillon::busyTextChanged);
    connect(state, &BrowserWindowState::reportChanged, this, &Quillon::reportChanged);
    connect(state, &BrowserWindowState::downloadProgressChanged, this,
            &Quillon::downloadProgressChanged);
    connect(state, &BrowserWindowState::evidenceCommentChanged, this,
            &Quillon::evidenceCommentChanged);
}

// Without a scraper or engine the source is dropped. Without a current view it is still scraped,
// with an empty address.
void Quillon::scrapCurrentPage(const QString &source)
{
    if (!m_captureParts.scrapper() || !m_captureParts.captureEngine())
        return;
    const QQuickWebEngineView *view = m_captureParts.captureEngine()->getWebView();
    m_captureParts.scrapper()->scrap(source, view ? view->url().toString() : QString());
}

bool Quillon::debug() const
{
    return m_windowState.debug();
}

QList<ObjectBase *> Quillon::videos() const
{
    return m_review.review().videos();
}

QString Quillon::support() const
{
    const QString page = SystemVars::GetInstance()->supportPage;
    qDebug() << "support" << page;
    return page;
}

// Returns a file URL, not a path, so that special characters are escaped: a # in the folder's name
// becomes %23 and does not start a fragment.
QString Quillon::loader() const
{
    // The program's own folder: the start-up works there, and tests elsewhere.
    return QUrl::fromLocalFile(
               QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("loader.gif")))
        .toString();
}

int Quillon::screen() const
{
    return m_services.configuration()->screenIndex;
}

TableViewModel *Quillon::rrModel() const
{
    return m_models.rrModel();
}

void Quillon::setRrModel(TableViewModel *model)
{
    if (m_models.setRrModel(model))
        emit rrModelChanged();
}

Crawler *Quillon::crawler() const
{
    return m_captureParts.crawler();
}

Vevovovir *Quillon::vevovovir() const
{
    return m_captureParts.captureEngine();
}

Scrapper *Quillon::scrapper() const
{
    return m_captureParts.scrapper();
}

Proxy *Quillon::proxy() const
{
    return m_services.proxy();
}

CookieExporter *Quillon::cookieExporter() const
{
    return m_webProfiles->cookieExporter();
}

MailController *Quillon::mailController() const
{
    return m_windowControllers.mail();
}

bool Quillon::canNavigate() const
{
    return m_windowState.canNavigate();
}

void Quillon::setCanNavigate(bool value)
{
    m_windowState.setCanNavigate(value);
}

// Read live from m_runningVideo. Neither this accessor nor the next notifies QML, so code that
// changes that state must see to videoDownloadStateChanged, which serves both properties.
bool Quillon::videoDownloadActive() const
{
    return m_runningVideo.downloading();
}

bool Quillon::videoDownloadCancelling() const
{
    return m_runningVideo.cancelling();
}

QString Quillon::report() const
{
    return m_windowState.report();
}

void Quillon::setReport(const QString &value)
{
    m_windowState.setReport(value);
}

bool Quillon::isURLShown() const
{
    return m_windowState.isURLShown();
}

void Quillon::setIsURLShown(bool value)
{
    m_windowState.setIsURLShown(value);
}

bool Quillon::isUAShown() const
{
    return m_windowState.isUAShown();
}

void Quillon::setIsUAShown(bool value)
{
    m_windowState.setIsUAShown(value);
}

bool Quillon::isDualShown() const
{
    return m_windowState.isDualShown();
}

void Quillon::setIsDualShown(bool value)
{
    m_windowState.setIsDualShown(value);
}

// This and the review models below are CONSTANT properties: QML gets no signal if a pointer
// changes, so a binding keeps the one it first read.
Acquisition *Quillon::reviewAcquisition() const
{
    return m_review.review().acquisition();
}

AcquisitionInformationModel *Quillon::acquisitionInformationModel() const
{
    return m_models.acquisitionInformationModel();
}

AcquisitionTimelineModel *Quillon::acquisitionTimelineModel() const
{
    return m_review.review().timelineModel();
}

CookieReviewModel *Quillon::cookieReviewModel() const
{
    return m_review.review().cookieModel();
}

TlsCertificateReviewModel *Quillon::tlsCertificateReviewModel() const
{
    return m_review.review().tlsCertificateModel();
}

HarReviewModel *Quillon::harReviewModel() const
{
    return m_review.review().harModel();
}

EvidenceReviewModel *Quillon::evidenceReviewModel() const
{
    return m_review.review().evidenceModel();
}

SummaryTextPreviewModel *Quillon::summaryTextPreviewModel() const
{
    return m_review.review().summaryTextPreviewModel();
}

QObject *Quillon::socialInfoModel() const
{
    return m_models.socialInfoModel();
}

QString Quillon::applicationNetworkHarPath() const
{
    return m_services.storage() ? m_services.storage()->LatestApplicationHar() : QString();
}

// True only for a readable regular file with content that lies in the acquisition directory. A
// file of 0 bytes counts as absent, as does one outside that directory. applicationNetworkHarPath
// gives the path without these tests.
bool Quillon::applicationNetworkHarAvailable() const
{
    if (!m_services.storage())
        return false;
    const QFileInfo har(m_services.storage()->LatestApplicationHar());
    if (!har.exists() || !har.isFile() || !har.isReadable() || har.size() <= 0)
        return false;
    return isPathInsideRoot(har.filePath(), m_services.storage()->AcquisitionDirecotry());
}

bool Quillon::isBusy() const
{
    return m_windowState.isBusy();
}

// The idle check is scheduled on every false, even when the state was false already, and only
// after the new value is stored.
void Quillon::setIsBusy(bool value)
{
    m_windowState.setIsBusy(value);
    if (!value)
        scheduleIdleCheck();
}

bool Quillon::isScreenshot() const
{
    return m_windowState.isScreenshot();
}

void Quillon::setIsScreenshot(bool value)
{
    m_windowState.setIsScreenshot(value);
}

bool Quillon::autoclose() const
{
    return m_windowState.autoclose();
}

void Quillon::setAutoclose(bool value)
{
    m_windowState.setAutoclose(value);
}

QString Quillon::busyText() const
{
    return m_windowState.busyText();
}

void Quillon::setBusyText(const QString &value)
{
    m_windowState.setBusyText(value);
}

int Quillon::isWin() const
{
    return m_services.session()->isWin() ? 1 : 0;
}

QString Quillon::reviewAcquisitionPath() const
{
    return m_review.review().acquisitionPath();
}

int Quillon::downloadProgress() const
{
    return m_windowState.downloadProgress();
}

void Quillon::setDownloadProgress(int value)
{
    m_windowState.setDownloadProgress(value);
}

QString Quillon::evidenceComment() const
{
    return m_windowState.evidenceComment();
}

void Quillon::setEvidenceComment(const QString &value)
{
    m_windowState.setEvidenceComment(value);
}

QString Quillon::evidenceId() const
{
    return m_services.session()->evidenceId();
}

QString Quillon::logo() const
{
    const SystemVars::LogosEntryStruct &logo = SystemVars::GetInstance()->appLogo;
    return logo.header + logo.data;
}

EventModel *Quillon::eventModel() const
{
    return m_models.eventModel();
}

// EvidenceController is a base of its own beside QObject, so code that holds only that interface
// gets the object through this call.
QObject *Quillon::controllerObject()
{
    return this;
}

QSharedPointer<Storage> Quillon::storage() const
{
    return m_services.storage();
}

QSharedPointer<SessionInfo> Quillon::session() const
{
    return m_services.session();
}

QSharedPointer<Configuration> Quillon::configuration() const
{
    return m_services.configuration();
}

ChainOfCustody *Quillon::chainOfCustody() const
{
    return m_services.chainOfCustody().data();
}

QSharedPointer<AcquisitionDatabase> Quillon::acquisitionDatabase() const
{
    return m_services.database();
}

Telemetry *Quillon::telemetry() const
{
    return m_services.telemetry();
}

// Without an interceptor the list is empty, so a caller can't tell that case from one where no
// image was seen.
QList<ImageResource> Quillon::imageResources() const
{
    return m_services.interceptor() ? m_services.interceptor()->imageResources()
                                    : QList<ImageResource>();
}

// The host first turns the variant into a QWindow or null, and the guard is then given that
// result. Both are told at every call, while the audit is made once.
void Quillon::setWindow(QVariant obj)
{
    m_qml.setWindow(obj);
    m_guard.setWindow(m_qml.window());
    if (!property(ActionAuditInstalled).toBool()) {
        setProperty(ActionAuditInstalled, true);
        const QSharedPointer<SessionInfo> session = m_services.session();
        // The function holds its own share of the session and reads the ids whenever it is called,
        // so an evidence started after the installation appears under its current id.
        auto *audit = new UiActionAudit(
            [session] {
                return QJsonObject{{QStringLiteral("application"), QStringLiteral("browser")},
                                   {QStringLiteral("caseId"), session->caseId()},
                                   {QStringLiteral("acquisitionId"), session->acquisitionId()},
                                   {QStringLiteral("evidenceId"), session->evidenceId()}};
            },
            this);
        // A filter on the application object sees the events of the other objects in its thread,
        // not just those of this window. Without an application the audit is made but not
        // installed.
        if (m_qml.application())
            m_qml.application()->installEventFilter(audit);
    }
    // Deferred to the event loop, since the platform handle may not exist yet while QML is naming
    // the window; hideWindowFromTaskbar returns at once without one.
    QTimer::singleShot(0, this, &Quillon::hideWindowFromTaskbar);
}

// The window type decides the taskbar entry here: a tool window has none
// (the X11 platform marks it skip-taskbar), a normal window has one.
void Quillon::hideWindowFromTaskbar()
{
    if (!m_qml.window() || !m_qml.window()->handle())
        return;
    const Qt::WindowFlags flags = m_qml.window()->flags();
    // The type bits are compared as a whole: Qt::Tool is 0xb and shares bits with Qt::Popup (0x9)
    // and Qt::Dialog (0x3), so a test of single bits would match those too.
    if ((flags & Qt::WindowType_Mask) != Qt::Tool)
        return;
    // Swaps the type and keeps the hints: 0x80b, a frameless tool window, becomes 0x801, a
    // frameless normal window.
    m_qml.window()->setFlags((flags & ~Qt::WindowType_Mask) | Qt::Window);
}

// A QQuickWindow is asked through update(), which schedules a frame even when the scene has not
// changed; another kind of window gets requestUpdate(). Without a window nothing happens.
void Quillon::requestWindowUpdate()
{
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(m_qml.window()))
        quickWindow->update();
    else if (m_qml.window())
        m_qml.window()->requestUpdate();
}

// Uses the review's dialogs in an acquisition too, so a replacement given to setReviewDialogs
// receives these messages as well.
void Quillon::showMessage(QString msg)
{
    m_review.dialogs().showMessage(msg);
}

void Quillon::setReviewDialogs(std::unique_ptr<ReviewDialogs> dialogs)
{
    m_review.setDialogs(std::move(dialogs));
}

// In a review the text comes from a web view that shows reviewed content:
// the desktop gets only a PDF of the acquisition or its report, never a
// link of the page nor a file elsewhere.
void Quillon::openFile(QString msg)
{
    // Tested on the raw text and with case: report.pdf passes, while report.PDF and
    // report.pdf?page=2 are ignored without a message.
    if (!msg.endsWith(QLatin1String(".pdf")))
        return;
    const QUrl url(msg);
    if (m_services.session()->isAcquisitionReview() && !isReviewedPdf(url)) {
        // A user name or password carried in the URL is left out of the log.
        qCWarning(lcController).noquote()
            << "Not opened outside the review:" << url.toDisplayString(QUrl::RemoveUserInfo);
        return;
    }
    QDesktopServices::openUrl(url);
}

// Without a web mode for the engine the answer is no. isLocalFile looks at the scheme alone, so
// the host is tested separately: a file URL that names a server is refused. The path must then be
// an existing file that the mode's policy allows.
bool Quillon::isReviewedPdf(const QUrl &url) const
{
    const ReviewWebMode *mode = ReviewWebMode::of(m_qml.engine());
    if (!mode || !url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString path = url.toLocalFile();
    return QFileInfo(path).isFile() && mode->policy().allowsPage(path);
}

void Quillon::exitNodeAcquired(bool success)
{
    qDebug() << "exitNodeAcquired";
    if (success)
        recordExitCountry();
}

// Does nothing without a proxy. The two-value arg() fills both places in one pass, so a %2 within
// the country text would stay as text; chained calls would replace it.
void Quillon::recordExitCountry()
{
    if (!m_services.proxy())
        return;
    recordEvent(Enums::EventType::System,
                tr("Exit Country: %1: %2")
                    .arg(m_services.proxy()->country(), m_services.proxy()->publicIP()));
}
