#pragma once

#include "foundation/enums.h"
#include "vevovovirlib_global.h"

// QQuickWebEngineView is declared only here in Qt 6.4 (see enginebridge/webviewadapter.h).
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

class AutoscrollGuard;
class BarCover;
class CookieExporter;
class DomainSettings;
class JSInterface;
class JsWaiter;
class QQmlWebChannel;
class QQuickItem;
class QQuickItemGrabResult;
class Scrapper;
class SessionInfo;
class Storage;
class Workflow;

// The page capture engine: drives the browser's web views, talks to the page
// through the web channel object "vevovovir" in script world 42, and turns a page
// into evidence (page and element shots, HTML snapshot and MHTML, downloads the
// page offers). Results leave only through the five callbacks given at
// construction, each with parent() as its last argument.
//
// Every capture runs in a context guarded by an epoch: each deferred step holds
// the epoch of its start and does nothing once it changed, and the finishing
// callback is sent exactly once per capture.
//
// GUI thread only; the waits are nested event loops bounded by timers.
class VEVOVOVIRLIB_EXPORT Vevovovir : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList webApps READ webApps CONSTANT)
    Q_PROPERTY(bool doSource READ doSource WRITE setDoSource NOTIFY doSourceChanged)
    Q_PROPERTY(bool noEvidence READ noEvidence WRITE setNoEvidence NOTIFY noEvidenceChanged)
    Q_PROPERTY(bool doScreenshots READ doScreenshots WRITE setDoScreenshots
                   NOTIFY doScreenshotsChanged)
    Q_PROPERTY(bool doExpand READ doExpand WRITE setDoExpand NOTIFY doExpandChanged)
    Q_PROPERTY(bool justScroll READ justScroll WRITE setJustScroll NOTIFY justScrollChanged)
    Q_PROPERTY(int expanderRetries READ expanderRetries WRITE setExpanderRetries
                   NOTIFY expanderRetriesChanged)
    Q_PROPERTY(int expanderRetriesMax READ expanderRetriesMax WRITE setExpanderRetriesMax
                   NOTIFY expanderRetriesMaxChanged)
    Q_PROPERTY(bool pageShotCancelled READ pageShotCancelled WRITE setPageShotCancelled
                   NOTIFY pageShotCancelledChanged)
    Q_PROPERTY(int pageShotSourceLength READ pageShotSourceLength WRITE setPageShotSourceLength
                   NOTIFY pageShotSourceLengthChanged)
    Q_PROPERTY(int pageShotContentLength READ pageShotContentLength
                   WRITE setPageShotContentLength NOTIFY pageShotContentLengthChanged)
    Q_PROPERTY(int imagesTaken READ imagesTaken WRITE setImagesTaken NOTIFY imagesTakenChanged)
    Q_PROPERTY(int pageShotRetries READ pageShotRetries WRITE setPageShotRetries
                   NOTIFY pageShotRetriesChanged)
    Q_PROPERTY(int pageShotRetriesMax READ pageShotRetriesMax WRITE setPageShotRetriesMax
                   NOTIFY pageShotRetriesMaxChanged)
    Q_PROPERTY(int contentLoadingSpinners READ contentLoadingSpinners
                   WRITE setContentLoadingSpinners NOTIFY contentLoadingSpinnersChanged)
    Q_PROPERTY(bool rendererCrashed READ rendererCrashed WRITE setRendererCrashed
                   NOTIFY rendererCrashedChanged)

    // The page channel object writes the reported scroll state straight into the
    // engine and calls the engine's channel handlers.
    friend class JSInterface;
    // Asks whether the capture of a step's epoch still runs.
    friend class CaptureStepGuard;

public:
    // Outcome of the last capture, read by the controller's evidence finalisation.
    // Fixed underlying type: a status read back from elsewhere may be any int.
    enum EndStatus : int {
        CompletedScroll = 0,
        JavaScriptUnresponsive = 1,
        RendererCrash = 2,
        UserCancellation = 3,
        LackOfSpace = 4,
        CaptureStopped = 5
    };
    Q_ENUM(EndStatus)

    using FinishCallback = void (*)(const QString &text, QObject *context);
    using PageSourceCallback = void (*)(const QString &html, const bool &isPageShot,
                                        const bool &isEvidence, const bool &isFullSource,
                                        QObject *context);
    using ImageCallback = void (*)(QImage &image, const Enums::EvidenceType &type,
                                   const int &index, const bool &last, QObject *context);
    using PreCaptureCallback = void (*)(QObject *context);
    using SourceUpdateCallback = void (*)(const QString &html, QObject *context);
    // Prepares the page for a capture and then answers whether it may start.
    using CaptureStartGate = std::function<void(QQuickItem *, std::function<void(bool)>)>;

    // dataFolder holds domains_settings.json and osint.user.json; both are read
    // once, here. parent is the acquisition controller, handed to every callback.
    Vevovovir(const QString &dataFolder, FinishCallback finishCallback,
              PageSourceCallback pageSourceCallback, ImageCallback imageCallback,
              PreCaptureCallback preCaptureCallback, SourceUpdateCallback sourceUpdateCallback,
              SessionInfo *sessionInfo, QObject *parent);
    ~Vevovovir() override;

    // Read directly by the browser's controller and download handler.
    Enums::SideTypes _currentSide = Enums::SideTypes::NoSide;
    Enums::MSHTMLRequestTypes _mshtmlRequestType = Enums::MSHTMLRequestTypes::None;
    bool _mhtmlDownloadRequested = false; // the save-page download of the request arrived

    // Properties.
    QStringList webApps() const;
    // The domains that get the engine's own, untrimmed user agent: the strings
    // of the "qtwebengine_full_user_agent" array of config.json, read at
    // construction.
    QStringList fullUserAgentDomains() const;
    bool doSource() const;
    void setDoSource(const bool &value);
    bool noEvidence() const;
    void setNoEvidence(const bool &value);
    bool doScreenshots() const;
    void setDoScreenshots(const bool &value);
    bool doExpand() const;
    void setDoExpand(const bool &value);
    int justScroll() const;
    void setJustScroll(const int &value);
    int expanderRetries() const;
    void setExpanderRetries(const int &value);
    int expanderRetriesMax() const;
    void setExpanderRetriesMax(const int &value);
    bool pageShotCancelled() const;
    void setPageShotCancelled(const bool &value);
    int pageShotSourceLength() const;
    void setPageShotSourceLength(const int &value);
    int pageShotContentLength() const;
    void setPageShotContentLength(const int &value);
    int imagesTaken() const;
    void setImagesTaken(const int &value);
    int pageShotRetries() const;
    void setPageShotRetries(const int &value);
    int pageShotRetriesMax() const;
    void setPageShotRetriesMax(const int &value);
    int contentLoadingSpinners() const;
    void setContentLoadingSpinners(const int &value);
    bool rendererCrashed() const;
    void setRendererCrashed(const bool &value);

    // Views. setWebViews makes the left view current; a variant that holds no
    // web view gives null.
    void setWebViews(const QVariant &left, const QVariant &right);
    void switchtWebView();
    QQuickWebEngineView *getWebView() const;
    QQuickWebEngineView *getWebViewLeft() const;
    QQuickWebEngineView *getWebViewRight() const;
    // Once a capture stopped, the URLs and titles recorded at its start.
    QUrl urlLeft() const;
    QUrl urlRight() const;
    QString pageTitleLeft() const;
    QString pageTitleRight() const;
    QUrl url() const;

    // Scripts at the start of a capture, on the current view.
    void addWebChannel();
    void addScripts();

    double scaledContentSize(const double &value) const;

    // Capture context.
    bool captureContextValid();
    quint64 captureEpoch() const;
    QString captureStopReason() const;
    void completeCaptureContext();
    void resetCaptureContext();
    EndStatus endStatus() const;
    void setEndStatus(const EndStatus &status);
    QString endStatusAsString() const;

    // Full-page capture.
    void setCaptureStartGate(CaptureStartGate gate);

    // Page source and MHTML.
    void justTakeSource(const bool &pageShot, const bool &isEvidence);
    void takeMSHTML(QQuickWebEngineView *view, const Enums::MSHTMLRequestTypes &type);

    // Second-generation page shot of the current view: optional video download,
    // settle time, the domain's before-page-shot script, MHTML and HTML source,
    // the social-list collector, then the whole page in 3000-pixel screens
    // through a Scroller, each delivered to the image callback (Pageshot, index
    // from 0, last only on the final one) and to the A4 PDF. ratio is the view's
    // device pixel ratio. Synchronous: every wait is a nested event loop. The
    // video download runs on a thread of its own (which uses exporter until the
    // call returns) and has ended, its records written, before the final image.
    void pageshot_v2(Storage *storage, CookieExporter *exporter, Scrapper *scrapper,
                     const double &ratio, const bool &downloadVideo, const bool &wait);
    // The same into folder (the evidence folder when empty) for the page shown at
    // the call: before every step the view, the epoch, the URL and the capture
    // must still hold, and a view that navigates, reloads, crashes or goes stops
    // the shot with CaptureStopped.
    void pageshot_v2(Storage *storage, CookieExporter *exporter, Scrapper *scrapper,
                     const double &ratio, const bool &downloadVideo, const bool &wait,
                     const QString &folder);

    // Page-initiated downloads.
    void downlaoded(const int &left, const bool &done);
    // The download a pass started has ended (stored or failed); kept until the
    // pass waits for it, as it may come in the same turn as the page's report.
    void downloadEnded();
    void endWait();
    bool doDownload() const;
    bool IsWaitingForDownload() const;
    int LeftDownloads() const;

    // Grabbing; a null image on any failure. The loading check asks the
    // domain's probe, then makes the images in view ready (BandImages).
    QImage getScreenShot(QQuickItem *item, const bool &withLoadingCheck);
    // The page's answer to the loading probe: its number of loading spinners.
    void isLoading(const int &spinners);
    // Time the current capture has spent in its fixed delays (after scrolls, in
    // loading-check steps), apart from the work it does; for measurements.
    qint64 fixedWaitMs() const;
    // The addresses of the page's images that were in a band when it was
    // grabbed and still not shown, in the page shots of the last capture.
    QStringList imagesNotShown() const;

    // Expander: the page's count of controls one pass clicked.
    void expand(const int &count);

    // Element capture: the page's reports.
    void initScrollDiv(const int &scrollTop, const int &scrollHeight, const int &clientHeight,
                       const int &scrollWidth, const int &clientWidth, const QString &text);
    void gotDirectionScrollDiv(bool upwards, const int &scrollTop, const int &scrollHeight,
                               const int &clientHeight, const QString &text);
    bool isDiv() const;

signals:
    void noEvidenceChanged();
    void expanderRetriesMaxChanged();
    void expanderRetriesChanged();
    void checkLoading();
    void restoreShotPosition();
    void mhtmlSourceSaved();
    void contentLoadingSpinnersChanged();
    void pageShotCancelledChanged();
    void pageShotSourceLengthChanged();
    void pageShotContentLengthChanged();
    void pageShotRetriesChanged();
    void pageShotRetriesMaxChanged();
    void imagesTakenChanged();
    void rendererCrashedChanged();
    void doSourceChanged();
    void doScreenshotsChanged();
    void doExpandChanged();
    void justScrollChanged();

public slots:
    void saveWebPage(QQuickWebEngineView *view);
    QString getWebAppUrlByIndex(int index, QString fallbeckurl);
    QString getWebAppUAByDomain(QString domain);
    void goScrollDiv(int index, QString clsName);
    QString getDivsScript();
    QString getScrollableDivFilterScript();
    QString getFacebookModalContextScript();
    bool canDownload(QString url);
    bool canExpandComment(QString url);
    // A DomainSettings, or null when the URL's host has none.
    QObject *getDomainSettings(QString url);
    void fullPageshot(QVariant webLeft, QVariant webRight, QVariant window);
    // Goes on with the capture after an expander pass or in its place.
    void expanderFinished();
    void setAutoScrollParameters(bool doScreenshots, bool doSource, bool doExpand, bool isDiv,
                                 bool doDownload, int scrollDirection);
    void takeSource(QVariant webLeft, QVariant webRight, bool pageShot, bool isEvidence);
    void setDivScrollInfo(QVariant webLeft, QVariant webRight, QVariant grid, QVariant window,
                          int x, int y, int w, int h);
    void scrollDiv(bool first, bool recursive, int scrollTop, int scrollHeight,
                   int clientHeight, QString innerHTML);
    void savePageSource(QString html, bool isPageShot, bool isEvidence, bool isFullSource);

private:
    // Element capture state.
    struct DivScrollInfo
    {
        QVariant grid;              // the item handed to the capture start gate
        int scrollTop = 0;
        int scrollHeight = 0;
        int clientHeight = 0;
        int previousScrollTop = -1; // of the last step that produced a shot
        bool first = false;
        QRect rect;                 // in the view, device pixels
        double savedWidth = 0;      // view width before the capture widened it
        QString source;             // latest HTML snapshot of the element
    };

    // What the views showed as the guarded capture began: a stopped capture's
    // evidence names these, whatever the views show since.
    struct PagesAtStart
    {
        QUrl urlLeft;
        QUrl urlRight;
        QString titleLeft;
        QString titleRight;
    };

    // The loading check before a page shot: forward steps while the page shows
    // spinners, then back to the shot position.
    struct ShotLoadingCheck
    {
        JsWaiter *waiter = nullptr; // ends the check
        QPointer<QObject> token;    // set while a check runs
        double positionBeforeShot = 0;
        double lastScroll = 0;          // of the previous loading step
        int loadingChecks = 0;          // steps back since the page got stuck
        double lastRestoredScroll = -1; // position after the previous restore attempt
    };

    // Construction and scripts.
    void readSettings(const QString &dataFolder);
    DomainSettings *domainSettingsFor(const QString &url) const;
    QString expanderSelectorsScript(const QString &selectors) const;
    void runScript(const QString &script);

    // Capture context.
    bool beginCaptureGuard(bool elementMode);
    void stopChangedCapture(const QString &reason);
    void sendFinalizeCallback(const QString &text);
    void renderProcessTerminated(QQuickWebEngineView::RenderProcessTerminationStatus status,
                                 int exitCode);
    void watchRenderProcess();
    void scheduleClosingStep();
    void restoreViewSize();

    // Full-page capture.
    void fullPageshotPrepared(QVariant window);
    void scroll2End();
    void doImageDuringScrollIfNeeded();
    void finalizeScrollAndShot();
    void autoScrollPageshot();
    void restoreAfterPageShot();
    bool getScrollAndHeight();
    void scroll(double y);
    void scheduleCapture(int ms, std::function<void()> fn);

    // Expander.
    void expand();
    void runExpanderPhase(const QString &phase, const QString &script, std::function<void()> next);

    // Element capture.
    void goScrollDivPrepared(const int &index, QString clsName);
    void scrollDiv();
    void initDivScroll();
    void continueDivCapture(); // the element branch of expanderFinished

    // Page source and MHTML.
    bool takeNativeHtml(QString &html);

    // One call of the second-generation page shot (vevovovirpageshot.cpp).
    class PageShot;

    // Page-initiated downloads.
    void download(const bool &click);
    // Page-initiated downloads: the steps of the protocol.
    void clickDownloads(const QString &script);
    void fetchDownloads();
    bool downloadPass();
    void waitForPageReply(int timeoutMs, const QString &script);

    // Grabbing.
    QImage getElementScreenShot();
    bool acceptScreenshot(const QImage &image, quint64 epoch);
    void scheduleShotLoading(int ms, std::function<void()> fn);
    void isLoading();
    void onCheckLoading();
    void onRestoreShotPosition();

    // Configuration, set by the constructor.
    FinishCallback finishCallback = nullptr;
    PageSourceCallback pageSourceCallback = nullptr;
    ImageCallback imageCallback = nullptr;
    PreCaptureCallback preCaptureCallback = nullptr;
    SourceUpdateCallback sourceUpdateCallback = nullptr;
    SessionInfo *_sessionInfo = nullptr;
    QQmlWebChannel *_webChannel = nullptr;
    JSInterface *_jsInterface = nullptr;
    QString _webChannelScript;
    JsWaiter *_jsWaiter = nullptr;          // scroll, source and download replies
    Workflow *_workflow = nullptr;
    QMap<QString, DomainSettings *> _domainSettings;
    QStringList _fullUserAgentDomains;
    QString _genericExpanderScript;
    const int _scriptWorldId = 42;
    const int _maxPageShotHeigth = 3000;
    const int _pageShotHeigthMargin = 200;
    const int _pageShotRetriesCap = 60;
    const int _scrollSettleMs = 3000;
    const int _pageShotRetriesDefault = 15;
    const double _contentScale = 1.0;

    // Views.
    // Guarded: a view the browser closes during a capture reads as null.
    QPointer<QQuickWebEngineView> _webViewLeft;
    QPointer<QQuickWebEngineView> _webViewRight;
    QPointer<QQuickWebEngineView> _autoScrollWebView;
    QList<QMetaObject::Connection> m_viewConnections; // render-process watch of both views

    // Options and counters behind the properties.
    bool _doScreenshots = false;
    bool _doSource = false;
    bool _doExpand = false;
    bool _noEvidence = false;
    bool _justScroll = false;
    bool _pageShotCancelled = false;
    bool _rendererCrashed = false;
    int _imagesTaken = 0;
    int _pageShotRetries = 0;
    int _pageShotRetriesMax = 0;
    int _pageShotSourceLength = 0;
    int _pageShotContentLength = 0;
    int _contentLoadingSpinners = 0;
    int _expanderRetries = 0;
    int _expanderRetriesMax = 0;
    bool _isDiv = false;
    EndStatus _endStatus = CompletedScroll;

    // Capture context.
    quint64 _captureEpoch = 0;
    QString _captureStopReason;
    bool _cancelClosePending = false;
    PagesAtStart _pagesAtStart;
    AutoscrollGuard *_guard = nullptr;
    // A guarded capture began and has not finished: only then does a renderer
    // death outside the guard close a capture.
    bool m_captureOpen = false;

    // Full-page loop state.
    double _scrollPositionY = 0;
    double _scrollHeight = 0;
    double initialContenSize = 0;
    double _lastScrollHeight = 0;
    bool _pageShotFinalizing = false;
    bool _contentChanged = false;
    bool _lastPageReached = false;
    int _shotStep = _maxPageShotHeigth; // document rows between the tops of two images
    bool _isFacebookHost = false;
    bool _finalizeSent = false;
    QString _sourceBuffer; // longest source of the capture; its finishing text
    QSizeF _savedViewSize;
    QElapsedTimer _captureTimer;
    CaptureStartGate _captureStartGate;
    int _scrollDirection = 0;

    // Expander.
    int _expanderLastClickCount = 0;

    // Element capture.
    DivScrollInfo _divScrollInfo;
    DivScrollInfo _divScrollInfoAtShot;
    int _selectedDivIndex = 0;
    int _divLastHeight = 0;
    int _divLastTop = 0;
    const int _divRetriesDefault = 5;

    // Page-initiated downloads.
    bool _doDownload = false;
    int _leftDownloads = 0;
    bool _downloadDone = false;
    bool _downloadEnded = false;
    bool _waitingForDownload = false;

    // Grabbing and the pre-shot loading check.
    ShotLoadingCheck _shotLoading;

    // Full-page loop and grab steps
    void runPageScript(const QString &resource, const QString &argument = QString());
    bool settleScroll(double y);
    bool measureOrFinalize();
    void resetCaptureCounters();
    bool takeStartSources(quint64 epoch);
    void firstStep();
    void settleCheck(double h);
    void bottomCheck(double h);
    void takeSourceOfBothViews();
    void restoreCancelled();
    void countStepWithoutScreenshot();
    void sizeViewForShot(double pos, double contentHeight);
    void setViewHeight(double height);
    void takeShot(double pos);
    bool coverStep(double pos);
    void measureShotStep();
    BarCover measureBarCover();
    void handOverShot(QImage &image);
    void continueAfterShot();
    bool waitForShotLoading(const std::function<bool()> &stillCurrent);
    void waitForGrab(const QSharedPointer<QQuickItemGrabResult> &result,
                     const QPointer<QQuickItem> &item, bool finalizedAtStart);
    void verifyShotPosition();
    DomainSettings *loadingProbeSettings(); // null when the domain has no loading probe
    void stopWithActiveGuard(const QString &reason);
    QImage grabElementAttempt(int attempt, quint64 epoch, bool *stable);
    qint64 m_fixedWaitMs = 0;
    void noteImagesNotShown(const QStringList &addresses);
    QStringList m_imagesNotShown;

    // Expander passes and element capture steps
    static QString pageScript(const QString &resource);
    bool captureLive(quint64 epoch) const;
    // An element step that must not go on: the capture ended, or was cancelled
    // and is closed here.
    bool elementStepEnds();
    bool waitForPageReport(const QString &script);
    void runExpanderPass(const QString &script);
    void advanceExpander(const std::function<void()> &next);
    void runElementScript(const QString &script, const std::function<void()> &onFailure);
    void failElementSetup();
    void takeElementShot();
    void finishElementCapture();
    void endAfterFailedGrab(quint64 epoch);
    void deliverElementImage(QImage &image, bool last);
    void watchElementView(quint64 epoch);
    bool m_elementReported = false; // the selected element's first report arrived
    QMetaObject::Connection m_elementViewWatch; // until then, the view's closing
};
