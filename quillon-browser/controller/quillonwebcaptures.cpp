// Screenshots of the acquisition window, region shots and page sources.
#include "controller/quillon.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/end/sessionend.h"
#include "controller/capture/webviewvariant.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "database/evidence.h"
#include "foundation/uniquestamp.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>

// What the steps after the baseline take their snapshots from.
struct Quillon::WebCaptureViews
{
    // The view of the MHTML snapshot.
    QPointer<QQuickWebEngineView> snapshot;
    // The views handed to the engine for the page source.
    QPointer<QQuickWebEngineView> sourceLeft;
    QPointer<QQuickWebEngineView> sourceRight;
    // A region over one view: the scraper reads that view rather than the
    // engine's current one, and the side is set again before it.
    bool selectedView = false;
    Enums::SideTypes side = Enums::SideTypes::NoSide;
};

namespace {

constexpr int ScreenshotSettlingMs = 100;
constexpr int TestRunSettlingMs = 3000;
constexpr int NoTestRun = -1;

QQuickItem *itemOf(const QVariant &value)
{
    return qobject_cast<QQuickItem *>(value.value<QObject *>());
}

bool usesSplitProfile(QQuickWebEngineView *view)
{
    return view && view->profile() && view->profile()->property("sablonetSplitProfile").toBool();
}

// The logical rectangle in the window's device pixels, truncated toward zero.
QRect devicePixels(int x, int y, int width, int height, double ratio)
{
    return QRect(int(x * ratio), int(y * ratio), int(width * ratio), int(height * ratio));
}

// The grab of the window's content in device pixels, as the region is given:
// a grab at the logical size would be cut at the wrong scale, or refused
// where the region reaches past the logical size.
QSize deviceGrabSize(const QQuickWindow *window, double ratio)
{
    return window ? window->size() * ratio : QSize();
}

} // namespace

void Quillon::screenshot(QVariant window, QVariant webLeft, QVariant webRight, int testIndex)
{
    takeViewCapture(window, webLeft, webRight, Enums::EvidenceType::Screenshot,
                    tr("Taking\nScreenshot"),
                    testIndex == NoTestRun ? ScreenshotSettlingMs : TestRunSettlingMs,
                    [this, testIndex](WebCaptureEnd end) {
                        // The automatic test run loads its next address.
                        if (end == WebCaptureEnd::Finalized && testIndex != NoTestRun)
                            invokeOnRoot("nextTest", {});
                    });
}

void Quillon::source(QVariant window, QVariant webLeft, QVariant webRight, QString)
{
    takeViewCapture(window, webLeft, webRight, Enums::EvidenceType::PageSource,
                    tr("Taking\nSource Code"), 0, [](WebCaptureEnd) {});
}

// The captures of the window with its views: the left view is the engine's
// current one and gives the snapshot and the page source.
void Quillon::takeViewCapture(const QVariant &window, const QVariant &webLeft,
                              const QVariant &webRight, Enums::EvidenceType type,
                              const QString &busyText, int settlingMs,
                              std::function<void(WebCaptureEnd)> ended)
{
    if (webCaptureRefused())
        return;
    QQuickWebEngineView *left = webViewOf(webLeft);
    QQuickWebEngineView *right = webViewOf(webRight);
    m_captureParts.captureEngine()->resetCaptureContext();
    m_captureParts.captureEngine()->setWebViews(webLeft, webRight);
    beginWebCapture(Enums::SideTypes::NoSide, type, busyText, true);
    const WebCaptureViews views{left, left, right};
    BaselineCaptureRequest request;
    request.item = itemOf(window);
    request.left = left;
    request.right = right;
    request.settlingMs = settlingMs;
    m_baselineCapture->prepare(request, [this, views, ended](bool ready) {
        if (ready)
            ended(takeWebEvidence(views));
    });
}

void Quillon::manualScreenshot(QVariant, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || m_sessionEnd->ending() || m_windowState.isBusy()
        || !m_services.acquisitionEvidence())
        return;
    beginWebCapture(Enums::SideTypes::NoSide, Enums::EvidenceType::Regionshot,
                    tr("Taking\nScreenshot"), false);
    auto *window = qobject_cast<QQuickWindow *>(m_qml.window());
    const double ratio = windowDevicePixelRatio(m_qml.window());
    BaselineCaptureRequest request;
    request.item = window ? window->contentItem() : nullptr;
    request.region = devicePixels(x, y, width, height, ratio);
    request.grabSize = deviceGrabSize(window, ratio);
    m_baselineCapture->prepare(request, [this](bool ready) { finishRegionCapture(ready); });
}

void Quillon::manualScreenshotWeb(QVariant window, QVariant web, int x, int y, int width,
                                  int height)
{
    Q_UNUSED(window);
    if (width <= 0 || height <= 0 || m_sessionEnd->ending() || m_windowState.isBusy()
        || !m_services.acquisitionEvidence())
        return;
    QQuickWebEngineView *view = webViewOf(web);
    const bool split = usesSplitProfile(view);
    const Enums::SideTypes side = split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    m_captureParts.captureEngine()->resetCaptureContext();
    m_captureParts.captureEngine()->setWebViews(split ? QVariant() : variantOf(view),
                                                split ? variantOf(view) : QVariant());
    beginWebCapture(side, Enums::EvidenceType::Regionshot, tr("Taking\nScreenshot"), true);
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_qml.window());
    const double ratio = windowDevicePixelRatio(m_qml.window());
    const WebCaptureViews views{view, view, nullptr, true, side};
    BaselineCaptureRequest request;
    request.item = quickWindow ? quickWindow->contentItem() : nullptr;
    request.left = view;
    request.region = devicePixels(x, y, width, height, ratio);
    request.grabSize = deviceGrabSize(quickWindow, ratio);
    request.primaryIsSplit = split;
    m_baselineCapture->prepare(request, [this, views](bool ready) {
        if (ready)
            takeWebEvidence(views);
    });
}

// screenshot, pageshot and source: a crawl starts its captures while the
// controller is still busy.
bool Quillon::webCaptureRefused() const
{
    const bool crawling = m_captureParts.crawler() && m_captureParts.crawler()->isCrawling();
    return m_sessionEnd->ending() || (m_windowState.isBusy() && !crawling)
           || !m_services.acquisitionEvidence();
}

void Quillon::beginWebCapture(Enums::SideTypes side, Enums::EvidenceType type,
                              const QString &busyText, bool blockNavigation)
{
    m_captureParts.captureEngine()->_currentSide = side;
    m_services.session()->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    m_services.session()->setEvidenceType(type);
    setIsScreenshot(true);
    setIsBusy(true);
    if (blockNavigation)
        setCanNavigate(false);
    setBusyText(busyText);
}

// MHTML snapshot, page source and the scrape, then the evidence goes to
// finalisation. Each nested wait may have handed the capture state to a newer
// capture or to the session end: then nothing more is written or released.
Quillon::WebCaptureEnd Quillon::takeWebEvidence(const WebCaptureViews &views)
{
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (!baseline)
        return WebCaptureEnd::Superseded;
    const QString evidenceId = baseline->evidenceId;
    const qint64 generation = qint64(baseline->generation);
    const auto current = [this, evidenceId, generation] {
        return isCaptureCurrent(evidenceId, generation);
    };
    // A region's view that went leaves nothing more to take; the capture still ends.
    const auto viewGone = [&views] { return views.selectedView && !views.snapshot; };
    if (!viewGone() && !takeViewSources(views, current)) {
        discardSupersededCapture(evidenceId);
        return WebCaptureEnd::Superseded;
    }
    bool finalized = false;
    if (viewGone() || m_captureParts.captureEngine()->pageShotCancelled()) {
        discardAbandonedCapture(evidenceId);
    } else {
        QQuickWebEngineView *scraped = views.selectedView
                                           ? views.snapshot.data()
                                           : m_captureParts.captureEngine()->getWebView();
        m_captureParts.scrapper()->initScrap(
            m_services.storage()->EvidenceDirectory() + QLatin1Char('/') + evidenceId, scraped);
        if (!current()) {
            discardSupersededCapture(evidenceId);
            return WebCaptureEnd::Superseded;
        }
        finalized = finalizeCurrentEvidence();
        if (finalized)
            storeEvidenceComment();
    }
    if (!current())
        return WebCaptureEnd::Superseded;
    releaseCapture();
    return finalized ? WebCaptureEnd::Finalized : WebCaptureEnd::Released;
}

bool Quillon::takeViewSources(const WebCaptureViews &views, const std::function<bool()> &current)
{
    if (!takePageSources(views.snapshot, variantOf(views.sourceLeft), variantOf(views.sourceRight),
                         current))
        return false;
    if (views.selectedView)
        m_captureParts.captureEngine()->_currentSide = views.side;
    return true;
}

// The region shot of a window without web views: only the grabbed image.
void Quillon::finishRegionCapture(bool ready)
{
    const QSharedPointer<const EvidenceBaseline> baseline =
        ready ? currentEvidenceBaseline() : nullptr;
    if (!baseline || !isBaselineCurrent(*baseline))
        return;
    if (finalizeCurrentEvidence())
        storeEvidenceComment();
    if (!isBaselineCurrent(*baseline))
        return;
    // Navigation stays as it was; clearing busy queues the idle check.
    setIsScreenshot(false);
    setIsBusy(false);
}
