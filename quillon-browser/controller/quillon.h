#pragma once

#include "capture/trace/autoscrolltrace.h"
#include "controller/capture/autoscrollfinishcontext.h"
#include "controller/browserwindowstate.h"
#include "controller/captureengineparts.h"
#include "controller/capture/capturereadinesscontext.h"
#include "controller/screen/desktopscreenshotcontext.h"
#include "controller/capture/evidencebaselinecontext.h"
#include "controller/downloads/evidencedownloadsequencecontext.h"
#include "controller/end/incompletesocialevidence.h"
#include "controller/qmlhost.h"
#include "controller/review/reviewservices.h"
#include "controller/video/runningvideoevidence.h"
#include "controller/screen/screenrecordercontext.h"
#include "controller/sessionservices.h"
#include "controller/end/sessionendcontext.h"
#include "controller/sessionmodels.h"
#include "controller/downloads/standalonedownloadcontext.h"
#include "controller/video/videoevidencecontext.h"
#include "controller/profiles/webprofilescontext.h"
#include "controller/screen/windowcontrollers.h"
#include "evidence/recorder/evidencecontroller.h"
#include "systemguard/acquisitionsystemguard.h"

#include "enginebridge/dnsmode.h"
#include "foundation/digestedfiles.h"
#include "foundation/enums.h"

#include <QJSValue>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Acquisition;
class AcquisitionDatabase;
class AcquisitionEvidence;
class AcquisitionInformationModel;
class AcquisitionTimelineModel;
class AutoscrollFinish;
class BrowserNeighbours;
class CaptureReadiness;
class ChainOfCustody;
class Configuration;
class CookieConsentController;
class CookieExporter;
class CookieReviewModel;
class CookieTimeline;
class Crawler;
class DesktopScreenshot;
class Event;
class EventModel;
class EncodedScreenshot;
class EvidenceBaseline;
class EvidenceBaselineCapture;
class EvidenceDownloadSequence;
class EvidenceFile;
class EvidenceReviewModel;
class HarReviewModel;
class MailController;
class ObjectBase;
class Proxy;
class QGuiApplication;
class QImage;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWebEngineDownloadRequest;
class QQuickWebEngineProfile;
class QQuickWebEngineView;
class QWindow;
class RecorderClient;
class RendererCrashNotice;
class ReviewDialogs;
class Scrapper;
class ScreenCaptureTarget;
class ScreenRecorder;
class SessionEnd;
class SessionInfo;
class SocialInfoModel;
class StandaloneDownload;
class Storage;
class SummaryTextPreviewModel;
class TableViewModel;
class Telemetry;
class TlsCertificateReviewModel;
class TlsCertificateTimeline;
class Vevovovir;
class VideoEvidenceScope;
class ViewDiagnosticsRegistry;
class ViewStartupDiagnostics;
class WebArchiveModel;
class WebProfiles;
class WebUrlRequestInterceptor;
class YtDlpEmbeddedResults;
struct YtDlpOutputFile;

// The controller of one browser session: one acquisition (web, mail, mobile,
// screen) or the review of a finished one. It owns the QML engine, publishes
// itself as `quillon`, opens the container window of the session's kind,
// records every chain-of-custody event of the session and ends it. One per
// process; everything runs on the GUI thread.
class Quillon : public QObject,
                public EvidenceController,
                private SessionEndContext,
                private CaptureReadinessContext,
                private AutoscrollFinishContext,
                private EvidenceDownloadSequenceContext,
                private StandaloneDownloadContext,
                private DesktopScreenshotContext,
                private WebProfilesContext,
                private VideoEvidenceContext,
                private EvidenceBaselineContext,
                private ScreenRecorderContext
{
    Q_OBJECT
    // The metatypes of the pointer properties need the complete classes.
    Q_MOC_INCLUDE("foundation/objectbase.h")
    Q_MOC_INCLUDE("foundation/proxy.h")
    Q_MOC_INCLUDE("session/acquisition.h")
    Q_MOC_INCLUDE("capture/crawler.h")
    Q_MOC_INCLUDE("capture/vevovovir.h")
    Q_MOC_INCLUDE("osint/scrapper.h")
    Q_MOC_INCLUDE("video/cookieexporter.h")
    Q_MOC_INCLUDE("traffic/interception/tableviewmodel.h")
    Q_MOC_INCLUDE("acquisitionkinds/mailcontroller.h")
    Q_MOC_INCLUDE("review/acquisitioninfo/acquisitioninformationmodel.h")
    Q_MOC_INCLUDE("review/models/acquisitiontimelinemodel.h")
    Q_MOC_INCLUDE("review/models/cookiereviewmodel.h")
    Q_MOC_INCLUDE("review/models/tlscertificatereviewmodel.h")
    Q_MOC_INCLUDE("review/models/evidencereviewmodel.h")
    Q_MOC_INCLUDE("review/models/summarytextpreviewmodel.h")
    Q_MOC_INCLUDE("traffic/har/harreviewmodel.h")
    Q_PROPERTY(bool debug READ debug CONSTANT)
    Q_PROPERTY(QList<ObjectBase *> videos READ videos CONSTANT)
    Q_PROPERTY(QString support READ support CONSTANT)
    Q_PROPERTY(QString loader READ loader CONSTANT)
    // Why this web acquisition captures no request or response body, as the
    // chain of custody records it; empty when bodies are captured.
    Q_PROPERTY(QString bodyCaptureNotice READ bodyCaptureNotice CONSTANT)
    Q_PROPERTY(int screen READ screen CONSTANT)
    Q_PROPERTY(TableViewModel *rrModel READ rrModel WRITE setRrModel NOTIFY rrModelChanged)
    Q_PROPERTY(Crawler *crawler READ crawler CONSTANT)
    Q_PROPERTY(Vevovovir *vevovovir READ vevovovir CONSTANT)
    Q_PROPERTY(Scrapper *scrapper READ scrapper CONSTANT)
    Q_PROPERTY(Proxy *proxy READ proxy CONSTANT)
    Q_PROPERTY(CookieExporter *cookieExporter READ cookieExporter CONSTANT)
    Q_PROPERTY(MailController *mailController READ mailController CONSTANT)
    Q_PROPERTY(bool canNavigate READ canNavigate WRITE setCanNavigate NOTIFY canNavigateChanged)
    Q_PROPERTY(bool videoDownloadActive READ videoDownloadActive NOTIFY videoDownloadStateChanged)
    Q_PROPERTY(
        bool videoDownloadCancelling READ videoDownloadCancelling NOTIFY videoDownloadStateChanged)
    Q_PROPERTY(QString report READ report WRITE setReport NOTIFY reportChanged)
    Q_PROPERTY(bool isURLShown READ isURLShown WRITE setIsURLShown NOTIFY isURLShownChanged)
    Q_PROPERTY(bool isUAShown READ isUAShown WRITE setIsUAShown NOTIFY isUAShownChanged)
    Q_PROPERTY(bool isDualShown READ isDualShown WRITE setIsDualShown NOTIFY isDualShownChanged)
    Q_PROPERTY(Acquisition *reviewAcquisition READ reviewAcquisition CONSTANT)
    Q_PROPERTY(AcquisitionInformationModel *acquisitionInformationModel READ
                   acquisitionInformationModel CONSTANT)
    Q_PROPERTY(
        AcquisitionTimelineModel *acquisitionTimelineModel READ acquisitionTimelineModel CONSTANT)
    Q_PROPERTY(CookieReviewModel *cookieReviewModel READ cookieReviewModel CONSTANT)
    Q_PROPERTY(TlsCertificateReviewModel *tlsCertificateReviewModel READ tlsCertificateReviewModel
                   CONSTANT)
    Q_PROPERTY(HarReviewModel *harReviewModel READ harReviewModel CONSTANT)
    Q_PROPERTY(EvidenceReviewModel *evidenceReviewModel READ evidenceReviewModel CONSTANT)
    Q_PROPERTY(
        SummaryTextPreviewModel *summaryTextPreviewModel READ summaryTextPreviewModel CONSTANT)
    Q_PROPERTY(QObject *socialInfoModel READ socialInfoModel CONSTANT)
    Q_PROPERTY(QString applicationNetworkHarPath READ applicationNetworkHarPath CONSTANT)
    Q_PROPERTY(bool applicationNetworkHarAvailable READ applicationNetworkHarAvailable CONSTANT)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(
        bool isScreenshot READ isScreenshot WRITE setIsScreenshot NOTIFY isScreenshotChanged)
    Q_PROPERTY(bool autoclose READ autoclose WRITE setAutoclose NOTIFY autocloseChanged)
    Q_PROPERTY(QString busyText READ busyText WRITE setBusyText NOTIFY busyTextChanged)
    Q_PROPERTY(int isWin READ isWin CONSTANT)
    Q_PROPERTY(QString reviewAcquisitionPath READ reviewAcquisitionPath CONSTANT)
    Q_PROPERTY(int downloadProgress READ downloadProgress WRITE setDownloadProgress NOTIFY
                   downloadProgressChanged)
    Q_PROPERTY(QString evidenceComment READ evidenceComment WRITE setEvidenceComment NOTIFY
                   evidenceCommentChanged)
    Q_PROPERTY(QString EvidenceId READ evidenceId CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)

public:
    // Throws std::runtime_error when the acquisition database cannot be opened.
    // proxiedRoute: whether the acquisition's route leaves through the proxy.
    // neighbours makes the objects the session drives; it outlives the controller.
    Quillon(QSharedPointer<SessionInfo> session, QSharedPointer<Storage> storage,
            QSharedPointer<Configuration> configuration, Telemetry *telemetry, Proxy *proxy,
            QGuiApplication *application, WebUrlRequestInterceptor *interceptor,
            const DnsMode &dnsMode, bool proxiedRoute,
            std::unique_ptr<QQmlApplicationEngine> engine, const BrowserNeighbours &neighbours,
            QObject *parent = nullptr);
    ~Quillon() override;

    // Publishes the context properties and loads the container of the session's
    // kind; throws what startBrowser throws. Once, before the event loop.
    void openQml(const bool &debug);
    // Connects a review to the case manager's review-close channel; onClose
    // runs once on its close line. Nothing when not enabled or unnamed.
    void connectReviewCloseChannel(bool enabled, QObject *owner, std::function<void()> onClose);
    // Replaces the save dialogs and message boxes (tests answer them).
    void setReviewDialogs(std::unique_ptr<ReviewDialogs> dialogs);
    // The page capture engine's source update: the social scraper reads the
    // source with the engine's current page address.
    void scrapCurrentPage(const QString &source);
    // SIGTERM or SIGINT: the investigator's Stop, recorded with the signal's
    // name (quillonendsession.cpp).
    void endSessionOnSignal(int signalNumber);

    // Property accessors.
    bool debug() const;
    QList<ObjectBase *> videos() const;
    QString support() const;
    QString loader() const;
    QString bodyCaptureNotice() const;
    int screen() const;
    TableViewModel *rrModel() const;
    void setRrModel(TableViewModel *model);
    Crawler *crawler() const override;
    Vevovovir *vevovovir() const override;
    Scrapper *scrapper() const override;
    Proxy *proxy() const;
    CookieExporter *cookieExporter() const;
    MailController *mailController() const;
    bool canNavigate() const override;
    void setCanNavigate(bool value) override;
    bool videoDownloadActive() const;
    bool videoDownloadCancelling() const;
    QString report() const;
    void setReport(const QString &value);
    bool isURLShown() const;
    void setIsURLShown(bool value);
    bool isUAShown() const;
    void setIsUAShown(bool value);
    bool isDualShown() const;
    void setIsDualShown(bool value);
    Acquisition *reviewAcquisition() const;
    AcquisitionInformationModel *acquisitionInformationModel() const;
    AcquisitionTimelineModel *acquisitionTimelineModel() const;
    CookieReviewModel *cookieReviewModel() const;
    TlsCertificateReviewModel *tlsCertificateReviewModel() const;
    HarReviewModel *harReviewModel() const;
    EvidenceReviewModel *evidenceReviewModel() const;
    SummaryTextPreviewModel *summaryTextPreviewModel() const;
    QObject *socialInfoModel() const;
    QString applicationNetworkHarPath() const;
    bool applicationNetworkHarAvailable() const;
    bool isBusy() const override;
    void setIsBusy(bool value) override;
    bool isScreenshot() const;
    void setIsScreenshot(bool value) override;
    bool autoclose() const override;
    void setAutoclose(bool value);
    QString busyText() const override;
    void setBusyText(const QString &value) override;
    int isWin() const;
    QString reviewAcquisitionPath() const;
    int downloadProgress() const;
    void setDownloadProgress(int value);
    QString evidenceComment() const override;
    void setEvidenceComment(const QString &value) override;
    QString evidenceId() const;
    QString logo() const;

    // Capture state shared by every capture (quilloncapturestate.cpp).
    // The device pixel ratio the captures of a window are taken at (quilloncapturestate.cpp).
    static double windowDevicePixelRatio(QWindow *window);
    bool isCaptureCurrent(const QString &evidenceId, qint64 generation) const override;
    // The baseline's capture is the current one.
    bool isBaselineCurrent(const EvidenceBaseline &baseline) const override;
    // The stored baseline of the session's evidence; null without one or a recorder.
    QSharedPointer<const EvidenceBaseline> currentEvidenceBaseline() const override;
    bool finalizeCurrentEvidence() override;
    void storeEvidenceComment() override;
    void recordCrashNoticeOutcome(const EvidenceBaseline &baseline, bool finalized) override;
    void scheduleIdleCheck() override;
    void closePageShotProgress() override;
    bool verifyWrittenFile(const QString &path, const QString &label) const override;
    void releaseCapture() override;
    void cancelCapture() override;
    // The page sources of a capture stopped before it was sealed go, files
    // and index rows, as those of a stopped video or download do; the chain
    // of custody keeps its rows.
    void discardStoppedPageSources(const QString &evidenceId);
    // The view's MHTML, then the page source of the views unless the capture
    // was stopped in the MHTML wait; false once goOn no longer holds after
    // either (each runs a nested event loop).
    bool takePageSources(QQuickWebEngineView *view, const QVariant &left, const QVariant &right,
                         const std::function<bool()> &goOn) override;

    // The page capture engine's results (its callbacks land here).
    // Finishing step of an autoscroll run (quillonfinalize.cpp).
    void finalize(const QString &text);
    // One image of the engine's scrolled page shot (quillonengineimages.cpp): true
    // when it is taken, to be saved once encoded; the last one is saved, and its
    // evidence finalised, when this returns.
    bool addScreenshot(QImage &image, const Enums::EvidenceType &type, const int &index,
                       const bool &last);
    // A page source, as evidence or as a background copy (quillonpagesource.cpp).
    bool savePageSource(const QString &source, const bool &autoscroll, const bool &evidence,
                        const bool &fullPage) override;
    // The engine's pre-capture notice (quilloncapturestate.cpp).
    void captureStarting();

    // Downloads of the web profiles (quillondownloads.cpp): every new request
    // of a profile arrives here with the profile's split flag and capture item.
    void routeDownloadRequest(QQuickWebEngineDownloadRequest *request, bool split,
                              QQuickWebEngineProfile *profile, QQuickItem *item) override;
    void handleDownloadRequest(QQuickWebEngineDownloadRequest *request,
                               QQuickWebEngineProfile *profile, QQuickItem *item,
                               const bool &asPartOfEvidence, const bool &split);
    // Packages the files of the session evidence's video folder (quillonvideo.cpp);
    // noVideo, when given, tells whether no video was kept. The files digested
    // ahead are not read again.
    bool addDownloadedVideos(bool required, bool *noVideo = nullptr,
                             const DigestedFiles &digested = DigestedFiles());

    // Evidence baseline tests (quilloncapturestate.cpp).
    bool isBaselineStillValid(const QSharedPointer<const EvidenceBaseline> &baseline) const;

    // Start-up diagnostics of a view, made on first use (quillondiagnostics.cpp).
    QSharedPointer<ViewStartupDiagnostics> startupDiagnosticsFor(QObject *view) override;

    // The crash notice of a view's renderer (quillonrenderer.cpp).
    void noteRendererCrash(QQuickWebEngineView *view, int status);

    // The event model; null before startBrowser and in a review.
    EventModel *eventModel() const override;

    // What the evidence recorder reaches of the session.
    QObject *controllerObject() override;
    QSharedPointer<Storage> storage() const override;
    QSharedPointer<SessionInfo> session() const override;
    QSharedPointer<Configuration> configuration() const override;
    ChainOfCustody *chainOfCustody() const override;
    QSharedPointer<AcquisitionDatabase> acquisitionDatabase() const override;
    Telemetry *telemetry() const override;
    QList<ImageResource> imageResources() const override;
    bool importDownloadedVideos(const DigestedFiles &digested) override;

public slots:
    // Window (quillon.cpp).
    void setWindow(QVariant obj);
    void hideWindowFromTaskbar();
    void requestWindowUpdate();
    void showMessage(QString msg) override;
    void openFile(QString msg);
    void exitNodeAcquired(bool success);
    // Start-up diagnostics and operator actions (quillondiagnostics.cpp).
    void logBrowserStartup(QVariant view, QString stage, QString requestedUrl = QString());
    void userAction(QString controlName, QVariant web, QVariant web2);
    // Web profiles and navigation (quillonprofiles.cpp).
    void initBrowser(QVariant view, QVariant window, bool isSplit);
    // Loads the URL in the view once the traffic capture observes its page; the chain
    // of custody says why when it does not within its bound.
    void loadWhenObserved(QVariant view, QString url);
    void navigationChanged(QString url, bool isSplit, QString pt, bool user);
    // The idle page source copy comes from the side's view that shows the address.
    void loadSucceeded(QString url, bool isSplit, QString pt);
    // As above, the copy taken from the view that loaded.
    void loadSucceeded(QString url, bool isSplit, QString pt, QVariant view);
    // End of session (quillonendsession.cpp).
    void endSession(int reason) override;
    // Autoscroll diagnostics trace and review tree tests (quillontrace.cpp).
    void traceElementAutoscroll(QString stage, qlonglong attempt, QVariantMap state) override;
    void recordAutoscrollOptions(QVariant webLeft, QVariant webRight, bool elementScroll,
                                 bool scrollOnly, bool pageshot, bool source, bool expand,
                                 bool download, int scrollDir);
    bool needExpandTree(QString path);
    bool isTreeNodeVisible(QString path);
    // Capture readiness and the scroll-only run (quillonreadiness.cpp).
    void preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback);
    void preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback,
                            qlonglong diagnosticAttempt) override;
    void justScroll(QVariant web, bool expand);
    // Autoscroll capture preparation (quilloncapturestate.cpp).
    void prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                  QJSValue callback);
    void prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                  QJSValue callback, qlonglong diagnosticAttempt);
    // The content gave up a capture before the engine started it, after the
    // preparation or after it made the window busy itself: the window is
    // released as a cancelled capture is. False, and nothing done, while
    // another capture owns the state (a preparation, a finishing run, a
    // crawl, the session's end).
    Q_INVOKABLE bool releaseUnstartedCapture();
    // Web captures (quillonwebcaptures.cpp, quillonpageshot.cpp).
    void screenshot(QVariant window, QVariant webLeft, QVariant webRight, int testIndex);
    void manualScreenshot(QVariant window, int x, int y, int width, int height);
    void manualScreenshotWeb(QVariant window, QVariant web, int x, int y, int width, int height);
    void pageshot(QVariant webLeft, QVariant webRight, QVariant window, int type, bool automated);
    void source(QVariant window, QVariant webLeft, QVariant webRight, QString url);

    // Video evidence (quillonvideo.cpp).
    void downloadVideo(QVariant control, QVariant web, QVariant web2);
    void cancelVideoDownload();
    // Session header and recorder (quillonrecording.cpp).
    void startRecording(QVariant window, int left, int top);
    void pauseRecording();
    void resumeRecording();
    void endScreenAcquisition(int reason = 0);
    // Desktop, mail and mobile screenshots (quillonscreenshots.cpp).
    void screenshotScreen(bool region, QRect selectedRegion = QRect());
    void finishScreenScreenshot(QRect region = QRect());
    void screenshotMail(QVariant window);
    void screenshotMobile(QVariant window);
    // The screen-capture target, read afresh at each call (quillonscreenslots.cpp).
    bool screenCaptureAvailable();
    QString screenCaptureTitle();
    QRectF screenRecordingRegion();
    QRectF screenScreenshotRegion();
    QSize screenRecordingRegionPixelSize() override;
    int screenRecordingRegionScreen();
    bool excludeCaptureWindow(QVariant window);
    // Review files, the application HAR, the video duration probe and the
    // save operations (quillonreview.cpp).
    QString reviewFileUrl(QString file) const;
    QString reviewFileDisplayName(QString filePath) const;
    bool fileExist(QString file);
    QString fixFileForWebEngine(QString file);
    QString mailForWebEngine(QString path, bool html);
    void loadApplicationNetworkHarForReview();
    void probeReviewVideoDuration(QString sourceUrl);
    void saveFileAs(QString path);
    void saveRR(int index);
    void saveHarRawResponse(int visibleRow);
    // The unencrypted export of secure download archives (quillonreview.cpp).
    bool canDownloadUnencrypted(QString path) const;
    void saveUnencryptedFileAs(QString path, QString password);

private slots:
    // Ends the session after remainingMs; a limit above the timer's range is
    // reached in steps (quillonendsession.cpp).
    void armMaximumTime(qint64 remainingMs);

signals:
    void canNavigateChanged();
    void isURLShownChanged();
    void isUAShownChanged();
    void isDualShownChanged();
    void isScreenshotChanged();
    void isBusyChanged();
    void reportChanged();
    void rrModelChanged();
    void busyTextChanged();
    void autocloseChanged();
    void downloadProgressChanged();
    void evidenceCommentChanged();
    void videoDownloadStateChanged();
    void rendererCrashMessageRequested(QString message);
    void pageCapturePreparationFailed(QString message);
    // A view's first load was not started: its traffic could not be captured.
    void pageLoadRefused(QVariant view, QString message);
    void videoEvidenceFailed(QString message);
    void screenSnapshotCapturing(bool active);
    void screenSnapshotReady(QUrl url);
    void screenSnapshotFailed();
    // Once for every probe started; 0 when no duration was found.
    void reviewVideoDurationProbed(QString sourceUrl, qlonglong durationMs);
    void secureDownloadExportFailed(QString message);

private:
    // Construction and the engine's companions (quillon.cpp).
    void relayWindowState();
    void createCaptureEngine();
    void onPageShotCancelled();
    void onSocialMetadataUnavailable(const QString &evidenceId, const QString &reason);
    void onCrawlingChanged();
    void invokeOnRoot(const char *function, const QVariantList &arguments);
    // What the video recorder asks of the session (quillonrecording.cpp).
    void recordSystemEvent(const QString &description) override;
    void callWindow(const char *function) override;
    void recordExitCountry();
    // Whether a review may hand the URL to the desktop.
    bool isReviewedPdf(const QUrl &url) const;
    // Container start-up (quillonstartbrowser.cpp).
    void startBrowser();
    void startReview();
    void startAcquisition();
    void startWebAcquisition();
    void recordOpeningEvents();
    void recordBodyCaptureFailure();
    void recordConsentClick(const QUrl &url, const QString &rule, const QString &action,
                            const QString &selector, const QString &userAgent);
    // Loads a container document; throws when it creates no object.
    void loadContainer(const QUrl &document);
    // Records one chain-of-custody event through the event list (quillonevents.cpp).
    bool recordEvent(Enums::EventType type, const QString &description,
                     Enums::EvidenceType evidenceType = Enums::EvidenceType::Unknown) override;
    bool recordEvent(Event *event, bool addHistory = false) override;
    // Navigation records (quillonprofiles.cpp).
    void recordPageEvent(Enums::EventType type, const QString &description, const QString &url,
                         bool isSplit, const QString &title);
    // The renderer crash notice (quillonrenderer.cpp).
    QString capturedEvidenceShowing(QQuickWebEngineView *view) const;
    // The acquisition's time limit (quillonendsession.cpp).
    void maximumTimeReached();
    // Engine images (quillonengineimages.cpp): the save of an encoded image, the
    // end of a single-view engine page shot and the disk-space guard of long ones.
    void saveEngineImage(const EncodedScreenshot &encoded,
                         const QSharedPointer<const EvidenceBaseline> &baseline,
                         Enums::EvidenceType type, int index, bool last, bool oneView);
    void finishEnginePageshot(const EvidenceBaseline &baseline);
    bool stillCapturing(const EvidenceBaseline &baseline) const;
    void guardCaptureDiskSpace(const EvidenceBaseline &baseline);
    void stopForDiskSpace(const QString &evidenceId);
    // Page sources (quillonpagesource.cpp).
    // The background copy of the page the view has loaded, when idle. Asked of the engine
    // without waiting for it: nothing of the capture engine's own state takes part.
    void takeBackgroundSource(QQuickWebEngineView *view);
    void saveBackgroundSource(const QString &html, const QString &error);
    // The newest view of the side given to initBrowser that shows the address.
    QQuickWebEngineView *sideViewShowing(bool isSplit, const QUrl &url) const;
    QString backgroundSourceBase() const;
    bool writePageSourceFile(const QString &path, const QByteArray &bytes) const;
    Event *pageSourceEvent(const QString &description, EvidenceFile *file) const;
    bool recordPageSourceSummary(EvidenceFile *file, const QString &basePath,
                                 const QString &domain);
    void scrapAndDump(const QString &source);
    // Shared step of the capture preparations.
    void stopCrawl() override;

    // A capture given up before it was sealed (stopped, its view or page
    // gone, its print failed, or prepared and released): its baseline, index
    // rows and files go, the files through the audited removal; the chain of
    // custody stays, and a sealed evidence keeps everything.
    void discardAbandonedCapture(const QString &evidenceId) override;
    // The same for a capture that lost the capture state before it was handed
    // to finalisation, unless its id is still the session's: a newer
    // preparation of that evidence, or the session end, owns what it stored.
    void discardSupersededCapture(const QString &evidenceId);

    // Steps of the screenshots, region shots and page sources (quillonwebcaptures.cpp).
    enum class WebCaptureEnd { Superseded, Released, Finalized };
    struct WebCaptureViews;
    bool webCaptureRefused() const;
    void takeViewCapture(const QVariant &window, const QVariant &webLeft, const QVariant &webRight,
                         Enums::EvidenceType type, const QString &busyText, int settlingMs,
                         std::function<void(WebCaptureEnd)> ended);
    void beginWebCapture(Enums::SideTypes side, Enums::EvidenceType type, const QString &busyText,
                         bool blockNavigation);
    WebCaptureEnd takeWebEvidence(const WebCaptureViews &views);
    // The MHTML and, unless the capture was stopped in its wait, the page
    // source; false once the capture is no longer current.
    bool takeViewSources(const WebCaptureViews &views, const std::function<bool()> &current);
    void finishRegionCapture(bool ready);

    // The page shot after its preparation (quillonpageshot.cpp).
    void runPageshot(QPointer<QQuickWebEngineView> left, QPointer<QQuickWebEngineView> right,
                     QPointer<QQuickItem> window, int type);
    // Steps of the page shot (quillonpageshot.cpp).
    enum class PrintOutcome { Printed, Failed, Superseded };
    void preparePageshotReadiness(QPointer<QQuickWebEngineView> left,
                                  QPointer<QQuickWebEngineView> right, QPointer<QQuickItem> window,
                                  int type);
    void runEnginePageshot(const EvidenceBaseline &baseline);
    void takeEnginePageshotSide();
    void runPrintedPageshot(QPointer<QQuickWebEngineView> left,
                            QPointer<QQuickWebEngineView> right, const EvidenceBaseline &baseline);
    PrintOutcome printPageshotView(QPointer<QQuickWebEngineView> view, int position, int count,
                                   const EvidenceBaseline &baseline);
    void removeVideoCookieFile();

    // The routing of every download of the profiles (quillondownloads.cpp).
    void skipCrawledDownload(QQuickWebEngineDownloadRequest *request);
    // Page saves (quillonpagesaves.cpp).
    void handlePageSave(QQuickWebEngineDownloadRequest *request, bool split);
    // Steps of the page saves (quillonpagesaves.cpp).
    struct PageSaveJob;
    void onPageSaveStateChanged(const std::shared_ptr<PageSaveJob> &job, int state);
    bool recordPageSave(const PageSaveJob &job);
    // The event of a file of the running evidence with the page of its side;
    // returns the file once its event is added, else null (quillonpagesaves.cpp).
    EvidenceFile *recordSideFile(const QString &path, Enums::EvidenceType type,
                                 const QString &description, const QString &url, bool split,
                                 QString *domain = nullptr) override;

    // The video evidence (quillonvideo.cpp): the download step after the
    // baseline, yt-dlp on the global thread pool and the packaging of what it
    // left; videoevidencescope.h holds the finishing step that every path ends in.
    bool videoEvidenceRefused() const;
    void runVideoDownloadStep(bool ok, const QVariant &web, const QVariant &web2,
                              const std::shared_ptr<VideoEvidenceScope> &scope);
    bool collectVideoPageData(const EvidenceBaseline &baseline, const QVariant &web,
                              const QVariant &web2);
    void startVideoDownload(const QSharedPointer<const EvidenceBaseline> &baseline,
                            const std::shared_ptr<VideoEvidenceScope> &scope);
    void videoDownloadEnded(const QSharedPointer<const EvidenceBaseline> &baseline,
                            const std::shared_ptr<VideoEvidenceScope> &scope,
                            const DigestedFiles &digested);
    void packageVideoEvidence(const EvidenceBaseline &baseline, const DigestedFiles &digested);
    void recordVideoEvidenceFailure(const EvidenceBaseline &baseline, const QString &text);
    // Sets the cancellation flag, audited once; later requests do nothing.
    void requestVideoCancellation();
    // Packaging of one downloaded video (quillonvideopackaging.cpp).
    bool packageDownloadedVideo(const YtDlpOutputFile &video, const QStringList &candidates,
                                const QString &sourceUrl, const DigestedFiles &digested,
                                YtDlpEmbeddedResults *embedded);
    EvidenceFile *adoptVideoEvidenceFile(const QString &path, Enums::EvidenceType type,
                                         const DigestedFiles &digested);
    Event *videoEvidenceEvent(const QString &description, EvidenceFile *file) const;

    // The autoscroll trace (quillontrace.cpp): the rate-limited sink and the
    // controller state each record carries.
    AutoscrollTrace::Flags autoscrollTraceFlags() const;
    AutoscrollTrace m_autoscrollTrace;

    // Session inputs and services.
    SessionServices m_services;
    const BrowserNeighbours &m_neighbours;
    QmlHost m_qml;
    AcquisitionSystemGuard m_guard;

    // Children of the controller.
    // The capture engine with its scraper, crawler and cookie consent.
    CaptureEngineParts m_captureParts;
    WindowControllers m_windowControllers;
    // The models the windows show.
    SessionModels m_models{this};

    // What the window shows and sets; its signals are relayed as the controller's.
    BrowserWindowState m_windowState;

    // The views of each side (main, split) as given to initBrowser, oldest first,
    // whose loads leave background copies of their pages.
    QList<QPointer<QQuickWebEngineView>> m_sideViews[2];

    // Capture bookkeeping.
    qint64 m_captureGeneration = 0;

    // Session header (quillonrecording.cpp), mail and mobile screenshots
    // (quillonscreenshots.cpp).
    void writeSessionHeader();
    // The DNS-over-HTTPS mode the case manager asked for; none when it asked for none.
    std::optional<DnsMode> requestedDnsMode() const;
    // Whether the engine applied that mode, into the acquisition's metadata rows.
    void recordDnsOverHttpsOutcome() override;
    // take writes and stores the image at the evidence path; false when the
    // capture stopped being current, which leaves the state to its new owner.
    using WindowShot =
        std::function<bool(const QString &evidencePath, const std::function<bool()> &current)>;
    void startWindowScreenshot(const WindowShot &take);
    bool takeMailScreenshot(QPointer<QQuickItem> item, const QString &evidencePath,
                            const std::function<bool()> &current);
    bool takeMobileScreenshot(const QString &evidencePath, const std::function<bool()> &current);
    // startRecording has written the header (and started the recorder): once a session.
    bool m_recordingStarted = false;

    // Review services (quillonreview.cpp).
    bool confirmPartialHarResponse();
    ReviewServices m_review;

    // What the end of the session asks of the controller (quillonendsession.cpp).
    WebUrlRequestInterceptor *interceptor() const override;
    bool videoEvidenceRunning() const override;
    void cancelVideoEvidenceDownload() override;
    void cancelRunningCaptures() override;
    void shutDownWaitingWork() override;
    void closeReview() override;
    RecorderClient *windowRecorder() const override;
    void disconnectMobileDevice() override;
    CookieTimeline *cookieTimeline() const override;
    TlsCertificateTimeline *tlsTimeline() const override;
    void saveIncompleteSocialWarning() override;
    // What the readiness run asks of the controller (quillonreadiness.cpp).
    void openPageShotProgress() override;
    void reportCapturePreparationFailure(const QString &message) override;
    // What several capabilities ask of the session (quilloncapabilities.cpp).
    qint64 captureGeneration() const override;
    AcquisitionEvidence *acquisitionEvidence() const override;
    bool sessionEnding() const override;
    CookieConsentController *cookieConsent() const override;
    void prepareDownloadBaseline(QQuickItem *item, QQuickWebEngineView *view, bool split,
                                 std::function<void(bool)> done) override;
    void cancelBaselinePreparation(const QString &reason) override;
    bool recordCustodyEvent(Event *event) override;
    void forgetIncompleteSocialEvidence(const QString &evidenceId) override;
    RunningVideoEvidence &runningVideo() override;
    void announceVideoDownloadState() override;
    int takeDeferredEndReason() override;
    qint64 advanceCaptureGeneration() override;
    void cancelStandaloneDownload() override;
    QWindow *captureWindow() const override;
    QQuickWebEngineProfile *mainProfile() const override;
    void noteIncompleteSocialEvidence(const QString &evidenceId) override;
    void autoscrollStarted(const QString &evidenceId) override;
    qint64 activeAutoscrollAttempt() const override;
    bool autoscrollInProgress() const override;
    void whenCaptureReady(const QVariant &left, const QVariant &right,
                          std::function<void(bool)> done) override;

    // The capabilities that own their state; what is above delegates to
    // them. Last, so that they go before the services and children they use.
    // The end of the session, first: the others still ask whether it began.
    std::unique_ptr<SessionEnd> m_sessionEnd;
    // The web profiles with their cookie exporter and timelines.
    std::unique_ptr<WebProfiles> m_webProfiles;
    // Web views: the start-up diagnostics and renderer memory of each.
    std::unique_ptr<ViewDiagnosticsRegistry> m_viewDiagnostics;
    // The finishing step of the engine's autoscroll runs.
    std::unique_ptr<AutoscrollFinish> m_autoscrollFinish;
    // The readiness run before a capture: consent settled, views at 100% zoom.
    std::unique_ptr<CaptureReadiness> m_readiness;
    // The notice of a crashed renderer, shown once the controller is idle.
    std::unique_ptr<RendererCrashNotice> m_crashNotice;
    // The evidence baseline of every capture and the engine's autoscroll gate.
    std::unique_ptr<EvidenceBaselineCapture> m_baselineCapture;
    // A download started while idle, as an evidence of its own.
    std::unique_ptr<StandaloneDownload> m_standaloneDownload;
    // The downloads the engine awaits during a running evidence.
    std::unique_ptr<EvidenceDownloadSequence> m_evidenceDownloads;
    // The video recorder of the acquisition window.
    std::unique_ptr<ScreenRecorder> m_screenRecorder;
    // The desktop screenshot of a screen acquisition and the end that waits for it.
    std::unique_ptr<DesktopScreenshot> m_desktopScreenshot;
    // What the screen acquisition panel asks of its target.
    std::unique_ptr<ScreenCaptureTarget> m_screenCaptureTarget;
    // The evidences whose social metadata is incomplete, named in a debug warning.
    IncompleteSocialEvidence m_incompleteSocialEvidence;
    // The video evidence that runs, if one does.
    RunningVideoEvidence m_runningVideo;
};
