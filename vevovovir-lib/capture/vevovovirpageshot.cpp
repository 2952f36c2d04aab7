#include "capture/vevovovir.h"

#include "capture/capturelog.h"
#include "capture/scroller.h"
#include "capture/workflow.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "video/video.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int ScreenHeight = 3000; // also the content height from which a page is tall
constexpr int ScreenOverlap = 50;  // rows a screen repeats beyond what bars cover of it
// Bars leaving fewer rows than this between them cannot all be looked past.
constexpr int MinScrollStep = 300;
constexpr int SettleMs = 3000;
constexpr int SettleCheckMs = 100;
// Scroll positions are fractional under device scaling: a screen within a
// pixel of its target is not the end of the page.
constexpr int EndOfPageTolerance = 1;

// Runs the loop, calling check every SettleCheckMs meanwhile.
void execChecking(QEventLoop &loop, const std::function<void()> &check)
{
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, check);
    timer.start(SettleCheckMs);
    loop.exec();
}

} // namespace

// One call of the page shot. The checked form (with a folder) re-checks the
// page before every step and watches the view; the plain form goes on whatever
// the page does, as long as the engine exists. The call owns its Scroller and
// Video, so that neither goes with the view or the engine while it still runs.
// Threads: the call runs on the GUI thread; the Video's download and finish
// run on a thread of their own, which alone touches the Video until it has
// ended (the GUI thread only sets the download's cancellation flag meanwhile).
class Vevovovir::PageShot
{
public:
    struct Options
    {
        Storage *storage = nullptr;
        CookieExporter *exporter = nullptr;
        Scrapper *scrapper = nullptr;
        double ratio = 1;
        bool downloadVideo = false;
        bool wait = false;
        bool checked = false;
        QString folder; // empty: the evidence folder
    };

    PageShot(Vevovovir *engine, const Options &options);
    void run();

private:
    bool canStart();
    bool proceed();
    QString pageUrl() const;

    void startVideo();
    void finishVideo();
    void waitForVideo();
    void settle();
    void runBeforePageShot();
    void takeMhtml();
    void takeSource();
    void startCollector();

    void capture();
    void captureScreen(bool grow);
    void captureTallPage();
    void measureStep();
    bool takeScreens(QImage &finalImage);
    void deliver(QImage &image, int index, bool last);
    void deliverFinal(QImage &image, int index);
    void cancelUnresponsive();

    void watchView();
    void stopCapture();
    double scrollY() const;
    void growView(int height);
    void restoreView();

    QPointer<Vevovovir> m_engine;
    Options m_options;
    QPointer<Storage> m_storage;
    QPointer<Scrapper> m_scrapper;
    QPointer<QQuickWebEngineView> m_view;
    quint64 m_epoch = 0;
    QUrl m_startUrl;
    QString m_stampUrl;
    QString m_folder; // of the PDF, the video and the collector's output
    QSizeF m_startSize;
    bool m_resized = false;
    bool m_stopped = false;
    int m_delivered = 0;
    int m_step = ScreenHeight - ScreenOverlap; // scroll from one screen to the next
    BarCover m_cover;                          // what bars hide of each screen
    std::unique_ptr<Video> m_video;
    Video::Cancellation m_videoCancel;
    std::unique_ptr<QThread> m_videoThread;
    bool m_videoEnded = false;          // set on this thread once m_videoThread has ended
    QEventLoop *m_videoWait = nullptr; // the wait for it, while one runs
    std::unique_ptr<Scroller> m_scroller;
    QObject m_watchers; // context of the call's connections: they end with it
};

Vevovovir::PageShot::PageShot(Vevovovir *engine, const Options &options)
    : m_engine(engine), m_options(options), m_storage(options.storage),
      m_scrapper(options.scrapper), m_view(engine->getWebView()),
      m_epoch(engine->_captureEpoch)
{
    if (m_view) {
        m_startUrl = m_view->url();
        m_startSize = m_view->size();
    }
    m_stampUrl = engine->url().toString();
}

void Vevovovir::PageShot::run()
{
    m_engine->m_imagesNotShown.clear();
    if (!canStart())
        return;
    qCInfo(lcBrowserCapture).noquote()
        << "Page shot started epoch" << m_epoch << "evidence"
        << m_engine->_sessionInfo->evidenceId() << (m_options.checked ? "checked" : "plain");
    if (m_options.checked)
        watchView();
    const std::function<void()> steps[] = {
        [this] { startVideo(); },    [this] { settle(); },      [this] { runBeforePageShot(); },
        [this] { takeMhtml(); },     [this] { takeSource(); },  [this] { startCollector(); },
        [this] { capture(); }};
    for (const auto &step : steps) {
        if (!proceed())
            break;
        step();
    }
    restoreView();
    finishVideo();
    if (m_engine && m_scroller)
        m_engine->noteImagesNotShown(m_scroller->imagesNotShown());
    if (m_engine)
        qCInfo(lcBrowserCapture).noquote()
            << "Page shot ended epoch" << m_epoch << "screens" << m_delivered << "cancelled"
            << m_engine->_pageShotCancelled;
}

// Without a view, a storage for the evidence folder or a session there is no
// page shot to take: the capture is cancelled before anything starts.
bool Vevovovir::PageShot::canStart()
{
    QString missing;
    if (!m_view)
        missing = QStringLiteral("no current view");
    else if (!m_engine->_sessionInfo)
        missing = QStringLiteral("no session");
    else if (!m_storage && m_options.folder.isEmpty())
        missing = QStringLiteral("no storage");
    if (missing.isEmpty()) {
        m_folder = m_options.folder.isEmpty() ? m_storage->EvidenceDirectory() : m_options.folder;
        return true;
    }
    qCWarning(lcBrowserCapture).noquote() << "Page shot not started:" << missing;
    m_engine->setPageShotCancelled(true);
    return false;
}

// Whether the next step may run. Once a checked shot failed this, every
// further step is skipped.
bool Vevovovir::PageShot::proceed()
{
    if (!m_engine)
        m_stopped = true;
    if (m_stopped || !m_options.checked)
        return !m_stopped;
    m_stopped = !m_view || m_engine->_captureEpoch != m_epoch || m_engine->_pageShotCancelled
                || m_view->url() != m_startUrl;
    return !m_stopped;
}

QString Vevovovir::PageShot::pageUrl() const
{
    if (m_options.checked)
        return m_startUrl.toString();
    return m_view ? m_view->url().toString() : QString();
}

// yt-dlp is started and waited for on a thread of its own, from the download
// to its records, so that the GUI thread goes on serving events meanwhile. The
// bound is the one the shot always gave yt-dlp, now counted from its start.
void Vevovovir::PageShot::startVideo()
{
    if (!m_options.downloadVideo)
        return;
    m_video = std::make_unique<Video>();
    m_videoCancel = std::make_shared<std::atomic<bool>>(false);
    m_video->setDownloadCancellation(m_videoCancel);
    m_video->setFinishTimeout(Video::GuiThreadFinishTimeoutMs);
    m_videoThread.reset(QThread::create(
        [video = m_video.get(), exporter = m_options.exporter, url = pageUrl(),
         folder = m_folder + QStringLiteral("/video")] {
            video->ytdDownload(exporter, url, folder);
            video->ytdFinish();
        }));
    // Connected before the start, so that the end is never missed.
    QObject::connect(m_videoThread.get(), &QThread::finished, &m_watchers, [this] {
        m_videoEnded = true;
        if (m_videoWait)
            m_videoWait->quit();
    });
    m_videoThread->start();
}

// The shot's evidence waits for the download and its records; a shot that was
// stopped, before or during the wait, ends yt-dlp rather than wait for it.
void Vevovovir::PageShot::finishVideo()
{
    if (!m_videoThread)
        return;
    waitForVideo();
    m_videoThread->wait();
    m_videoThread.reset();
    m_video.reset();
}

// A nested event loop like the shot's other waits, checking the shot as
// settle() does.
void Vevovovir::PageShot::waitForVideo()
{
    const auto cancelWhenStopped = [this] {
        if (!proceed())
            m_videoCancel->store(true);
    };
    cancelWhenStopped();
    if (m_videoEnded)
        return;
    QEventLoop loop;
    m_videoWait = &loop;
    execChecking(loop, cancelWhenStopped);
    m_videoWait = nullptr;
}

// The page settles with the event loop running; a checked shot stops waiting
// as soon as the page no longer holds.
void Vevovovir::PageShot::settle()
{
    if (!m_options.wait)
        return;
    QEventLoop loop;
    QTimer::singleShot(SettleMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    execChecking(loop, [this, &loop] {
        if (!proceed())
            loop.quit();
    });
}

void Vevovovir::PageShot::runBeforePageShot()
{
    m_engine->_workflow->runBeforePageShot(pageUrl(), m_view);
}

void Vevovovir::PageShot::takeMhtml()
{
    m_engine->takeMSHTML(m_view, Enums::MSHTMLRequestTypes::Start);
}

// A failed snapshot cancels the capture it belongs to; the plain shot still
// takes its screens.
void Vevovovir::PageShot::takeSource()
{
    QString html;
    if (m_engine->takeNativeHtml(html)) {
        m_engine->savePageSource(html, false, true, false);
        return;
    }
    if (m_engine && !m_engine->_pageShotCancelled)
        cancelUnresponsive();
}

void Vevovovir::PageShot::startCollector()
{
    if (!m_scrapper)
        return;
    m_scrapper->initScrap(m_folder + QLatin1Char('/') + m_engine->_sessionInfo->evidenceId(),
                          m_view);
}

void Vevovovir::PageShot::capture()
{
    // The Scroller makes only the PDF folder inside it.
    QDir().mkpath(m_folder);
    m_scroller = std::make_unique<Scroller>(m_storage, m_engine->_sessionInfo, m_view, nullptr,
                                            m_folder, false);
    if (!proceed())
        return;
    m_scroller->initialize();
    m_scroller->scroll(0);
    if (!proceed())
        return;
    const int content = m_scroller->contentHeight();
    const int viewHeight = m_view ? int(m_view->height()) : 0;
    qDebug() << "contentsSize" << content << "web.height" << viewHeight << "ratio"
             << m_options.ratio;
    const bool timedOut = m_scroller->waitTimedOut();
    if (timedOut && m_options.checked)
        cancelUnresponsive();
    else if (timedOut || viewHeight >= content || content < ScreenHeight)
        captureScreen(!timedOut && viewHeight < content);
    else
        captureTallPage();
}

// The whole page in one screen; a view shorter than the page grows to the
// content height for one stable grab.
void Vevovovir::PageShot::captureScreen(bool grow)
{
    if (grow)
        growView(m_scroller->contentHeight());
    QImage image = m_scroller->take(-1, grow, m_stampUrl, true, -1);
    restoreView();
    m_scroller->waitForFinished();
    finishVideo();
    deliverFinal(image, 0);
}

void Vevovovir::PageShot::captureTallPage()
{
    QElapsedTimer elapsed;
    elapsed.start();
    growView(ScreenHeight);
    measureStep();
    QImage finalImage;
    if (!takeScreens(finalImage))
        return;
    restoreView();
    m_scroller->waitForFinished();
    if (!m_options.checked)
        qDebug() << "Pageshot Scrolling Time " << elapsed.elapsed() << "milliseconds";
    finishVideo();
    deliverFinal(finalImage, m_delivered);
}

// Fixed and sticky bars are drawn over the top and the bottom rows of every
// screen: the screens overlap by their height too, so that no row goes unseen.
void Vevovovir::PageShot::measureStep()
{
    m_cover = m_scroller->measureCover();
    m_step = std::max(MinScrollStep, ScreenHeight - ScreenOverlap - m_cover.rows());
    qCInfo(lcBrowserCapture) << "Page shot bar cover" << m_cover.top << m_cover.bottom
                             << "scroll step" << m_step;
    if (m_step == MinScrollStep)
        qCWarning(lcBrowserCapture) << "Page shot: the bars leave too few rows between them;"
                                       " screens may not show every row";
}

// Screen after screen until a scroll falls short of its target (the end of the
// page), then the bottom rows not yet covered. False when the shot ends here.
bool Vevovovir::PageShot::takeScreens(QImage &finalImage)
{
    for (bool lastPass = false; !lastPass;) {
        QImage image = m_scroller->take(m_delivered - 1, true, m_stampUrl, false, -1);
        if (!proceed())
            return false;
        if (image.isNull()) {
            cancelUnresponsive();
            return false;
        }
        const int target = int(scrollY() + m_step);
        m_scroller->scroll(target);
        if (!proceed())
            return false;
        if (m_scroller->waitTimedOut()) {
            if (m_options.checked) {
                cancelUnresponsive();
                return false;
            }
            // The plain shot keeps what it has: this screen ends it, uncropped.
            finalImage = image;
            return true;
        }
        const int reached = int(scrollY());
        if (std::abs(reached - target) > EndOfPageTolerance) {
            qDebug() << "Finisheng pageshot scroll ended at " << reached << "instead of"
                     << target << "content" << m_scroller->contentHeight();
            lastPass = true;
        }
        deliver(image, m_delivered++, false);
    }
    // The last screen keeps only the rows below what the one before showed
    // above its bottom bars. A page that ended with that screen and has no
    // bottom bars leaves none: its bottom row alone ends the shot.
    const int content = m_scroller->contentHeight();
    const int remainder = std::max(
        1, content - (m_delivered - 1) * m_step - ScreenHeight + m_cover.bottom);
    qDebug() << "remainder" << remainder << content << m_step << m_delivered - 1
             << ScreenHeight;
    const int rows = int(std::lround(remainder * m_options.ratio));
    finalImage = m_scroller->take(m_delivered - 1, true, m_stampUrl, true, rows);
    return proceed();
}

void Vevovovir::PageShot::deliver(QImage &image, int index, bool last)
{
    if (m_engine->imageCallback)
        m_engine->imageCallback(image, Enums::EvidenceType::Pageshot, index, last,
                                m_engine->parent());
}

// A null final image is never evidence; the checked shot also wants the
// Scroller to have finished in time and its PDF written.
void Vevovovir::PageShot::deliverFinal(QImage &image, int index)
{
    if (!proceed())
        return;
    const bool usable = !image.isNull()
        && (!m_options.checked || (!m_scroller->waitTimedOut() && m_scroller->pdfSucceeded()));
    if (!usable) {
        cancelUnresponsive();
        return;
    }
    deliver(image, index, true);
    ++m_delivered;
}

void Vevovovir::PageShot::cancelUnresponsive()
{
    if (!m_engine || m_engine->_captureEpoch != m_epoch)
        return;
    m_engine->setPageShotCancelled(true);
    m_engine->_endStatus = JavaScriptUnresponsive;
}

// For the duration of the call: anything that replaces or ends the page stops
// the shot, and a cancelled capture cancels the Scroller's waits.
void Vevovovir::PageShot::watchView()
{
    QQuickWebEngineView *view = m_view;
    const auto stop = [this] { stopCapture(); };
    QObject::connect(view, &QObject::destroyed, &m_watchers, stop);
    QObject::connect(view, &QQuickWebEngineView::urlChanged, &m_watchers, stop);
    QObject::connect(view, &QQuickWebEngineView::renderProcessTerminated, &m_watchers, stop);
    QObject::connect(view, &QQuickWebEngineView::loadingChanged, &m_watchers,
                     [this](const QWebEngineLoadingInfo &info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                             stopCapture();
                     });
    QObject::connect(view, &QQuickWebEngineView::navigationRequested, &m_watchers,
                     [this](QWebEngineNavigationRequest *request) {
                         if (!request->isMainFrame())
                             return;
                         request->reject();
                         stopCapture();
                     });
    QObject::connect(m_engine, &Vevovovir::pageShotCancelledChanged, &m_watchers, [this] {
        if (m_scroller && m_engine->_pageShotCancelled && m_engine->_captureEpoch == m_epoch)
            m_scroller->cancel();
    });
}

void Vevovovir::PageShot::stopCapture()
{
    if (!m_engine || m_engine->_captureEpoch != m_epoch)
        return;
    m_engine->setPageShotCancelled(true);
    m_engine->_endStatus = CaptureStopped;
}

double Vevovovir::PageShot::scrollY() const
{
    if (m_scroller)
        return m_scroller->position();
    return m_view ? m_view->scrollPosition().y() : -1;
}

void Vevovovir::PageShot::growView(int height)
{
    m_resized = true;
    m_scroller->setHeight(height);
}

void Vevovovir::PageShot::restoreView()
{
    if (!m_resized || !m_view)
        return;
    m_view->setSize(m_startSize);
    m_resized = false;
}

void Vevovovir::pageshot_v2(Storage *storage, CookieExporter *exporter, Scrapper *scrapper,
                            const double &ratio, const bool &downloadVideo, const bool &wait)
{
    PageShot(this, {storage, exporter, scrapper, ratio, downloadVideo, wait, false, QString()})
        .run();
}

void Vevovovir::pageshot_v2(Storage *storage, CookieExporter *exporter, Scrapper *scrapper,
                            const double &ratio, const bool &downloadVideo, const bool &wait,
                            const QString &folder)
{
    PageShot(this, {storage, exporter, scrapper, ratio, downloadVideo, wait, true, folder}).run();
}
