// The full-page capture loop: a scroll-to-end pass that lets lazy content load,
// interleaved with and followed by a shooting pass of 3000-row steps.

#include "capture/vevovovir.h"

#include "capture/barcover.h"
#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/image.h"
#include "capture/workflow.h"
#include "enginebridge/webviewadapter.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Time given to the page after the view has been enlarged and before firstStep runs.
constexpr int FirstStepMs = 3000;
constexpr int ShotScrollMs = 3000;
constexpr int BottomRecheckMs = 1000;
constexpr int AfterWorkflowMs = 100;
constexpr int FacebookStepMs = 100;
// Rows counted as one page when no images are taken. Being far larger than an image step, it keeps
// the retry limit low: a height of 200000 makes 4 pages.
constexpr int PagesWithoutScreenshots = 50000;
const char FacebookWebHost[] = "www.facebook.com";
constexpr int ShotOverlap = 50; // rows an image repeats beyond what bars cover of it
// Bars leaving fewer rows than this between them cannot all be looked past.
constexpr int MinShotStep = 300;
// After 30 seconds without an answer measureBarCover gives up and the step is computed as if there
// were no bars.
constexpr int BarCoverBoundMs = 30000;

} // namespace

// The gate is given a callback and decides when to call it; calling it with true lets the capture
// begin. Without a gate, fullPageshot cancels itself unless it is only scrolling.
void Vevovovir::setCaptureStartGate(CaptureStartGate gate)
{
    _captureStartGate = std::move(gate);
}

// Must run before fullPageshot: it resets the capture context and then stores the options the loop
// reads. The reset comes first so that it cannot undo the values set after it.
void Vevovovir::setAutoScrollParameters(bool doScreenshots, bool doSource, bool doExpand,
                                        bool isDiv, bool doDownload, int scrollDirection)
{
    resetCaptureContext();
    _doDownload = doDownload;
    // With neither images nor source asked for there is no evidence to keep, and
    // restoreAfterPageShot then skips its last takeSource.
    setNoEvidence(!doScreenshots && !doSource);
    setContentLoadingSpinners(0);
    setDoScreenshots(doScreenshots);
    setDoSource(doSource);
    setDoExpand(doExpand);
    _expanderLastClickCount = 0;
    _imagesTaken = 0;
    _isDiv = isDiv;
    _shotLoading.positionBeforeShot = 0;
    _shotLoading.lastScroll = 0;
    _shotLoading.loadingChecks = 0;
    delete _shotLoading.token.data();
    setRendererCrashed(false);
    _scrollDirection = scrollDirection;
    initDivScroll();
}

// Prepares the state of a new run and asks the start gate. Actual work begins in
// fullPageshotPrepared, either directly for a plain scroll or once the gate approves.
void Vevovovir::fullPageshot(QVariant webLeft, QVariant webRight, QVariant window)
{
    const quint64 epoch = _captureEpoch;
    _endStatus = CompletedScroll;
    setWebViews(webLeft, webRight);
    _currentSide = Enums::SideTypes::NoSide;
    _pageShotFinalizing = false;
    _finalizeSent = false;
    setPageShotCancelled(false);
    setPageShotRetriesMax(_pageShotRetriesDefault);
    if (_justScroll) {
        fullPageshotPrepared(window);
        return;
    }
    if (preCaptureCallback)
        preCaptureCallback(parent());
    if (!_captureStartGate) {
        setPageShotCancelled(true);
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(window.value<QObject *>());
    QPointer<Vevovovir> self(this);
    // Approval can come much later. It is ignored if the object is gone, another capture has begun
    // or this one was cancelled in the meantime.
    _captureStartGate(item, [self, epoch, window](bool approved) {
        if (approved && self && self->_captureEpoch == epoch && !self->_pageShotCancelled)
            self->fullPageshotPrepared(window);
    });
}

void Vevovovir::fullPageshotPrepared(QVariant window)
{
    Q_UNUSED(window)
    const quint64 epoch = _captureEpoch;
    // The epoch is compared again right after the download call, so that a capture replaced during
    // it does not go on to set up the view.
    if (_doDownload)
        download(true);
    if (epoch != _captureEpoch)
        return;
    _captureTimer.start();
    m_fixedWaitMs = 0;
    resetCaptureCounters();
    _contentChanged = false;
    qDebug() << "CurrentSide" << _currentSide;
    const QUrl current = _autoScrollWebView ? _autoScrollWebView->url() : QUrl();
    // The host must match exactly, apart from case; subdomains other than www do not count. It
    // shortens the pause of steps taken without screenshots.
    _isFacebookHost = current.host().toLower() == QLatin1String(FacebookWebHost);
    addWebChannel();
    addScripts();
    // Kept before setViewHeight changes the view below, because restoreAfterPageShot gives the
    // view this size back.
    _savedViewSize = _autoScrollWebView ? _autoScrollWebView->size() : QSizeF();
    _sourceBuffer.clear();
    if (!beginCaptureGuard(false))
        return;
    qCInfo(lcBrowserCapture) << "pageshot getScrollAndHeight";
    // When measuring fails nothing further is scheduled from here. Only a cancelled capture is
    // closed by this branch.
    if (!getScrollAndHeight()) {
        if (_pageShotCancelled)
            finalizeScrollAndShot();
        return;
    }
    // Measured before the view is enlarged. scroll2End compares later heights with it to detect
    // change, and sizeViewForShot uses it to fit the view of a short page.
    initialContenSize = scaledContentSize(_scrollHeight);
    _lastScrollHeight = initialContenSize;
    setPageShotContentLength(int(initialContenSize));
    setViewHeight(_maxPageShotHeigth + _pageShotHeigthMargin);
    if (!_justScroll && !takeStartSources(epoch))
        return;
    scheduleCapture(FirstStepMs, [this] { firstStep(); });
}

// The step starts at the full image height and stays so until measureShotStep runs for the first
// image. It must not be zero, since doImageDuringScrollIfNeeded divides by it.
void Vevovovir::resetCaptureCounters()
{
    _shotStep = _maxPageShotHeigth;
    m_imagesNotShown.clear();
    setPageShotRetries(0);
    setPageShotContentLength(0);
    setPageShotSourceLength(0);
    setImagesTaken(0);
    setPageShotCancelled(false);
    setRendererCrashed(false);
}

// Takes the sources as they are before any scrolling. The epoch is checked after each call, and
// false tells the caller that another capture has taken over and nothing may be scheduled.
bool Vevovovir::takeStartSources(quint64 epoch)
{
    const QVariant left = QVariant::fromValue(_webViewLeft);
    const QVariant right = QVariant::fromValue(_webViewRight);
    takeMSHTML(_webViewLeft, Enums::MSHTMLRequestTypes::Start);
    if (epoch != _captureEpoch)
        return false;
    takeSource(left, right, false, true);
    if (epoch != _captureEpoch)
        return false;
    if (_doSource)
        takeSource(left, right, true, true);
    return epoch == _captureEpoch;
}

// Runs the page's workflow once before scrolling, if images are wanted, and leaves it a short
// pause. The guard and the cancellation are tested again afterwards, as both can change during the
// pause.
void Vevovovir::firstStep()
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page))
        return;
    if (_pageShotCancelled) {
        finalizeScrollAndShot();
        return;
    }
    if (_doScreenshots)
        _workflow->runBeforePageShot(url().toString(), _autoScrollWebView);
    scheduleCapture(AfterWorkflowMs, [this] {
        if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page))
            return;
        if (_pageShotCancelled)
            finalizeScrollAndShot();
        else
            scroll2End();
    });
}

// Refreshes the scroll position and height. On false the caller must simply return: a cancelled
// capture has already been sent to finalizeScrollAndShot.
bool Vevovovir::measureOrFinalize()
{
    if (getScrollAndHeight())
        return true;
    if (_pageShotCancelled)
        finalizeScrollAndShot();
    return false;
}

// One round of the loading pass: measure, adjust the retry limit, scroll on, then let settleCheck
// judge the result. The round continues through doImageDuringScrollIfNeeded, which comes back here
// or takes an image first.
void Vevovovir::scroll2End()
{
    qCInfo(lcBrowserCapture) << "scroll2End getScrollAndHeight";
    if (_pageShotCancelled) {
        finalizeScrollAndShot();
        return;
    }
    if (!measureOrFinalize())
        return;
    const double h = _scrollHeight;
    // Once set, it stays set for the rest of the capture; no step of this loop clears it.
    if (h != _lastScrollHeight)
        _contentChanged = true;
    if (_contentChanged && h >= _pageShotContentLength) {
        setPageShotContentLength(int(h));
        // A long page is allowed more retries. With 3000 rows per image, a height of 90000 gives
        // 30 pages; if that is above the default, the limit becomes 30 or _pageShotRetriesCap,
        // whichever is lower.
        const int pages = int(h / (_doScreenshots ? _maxPageShotHeigth : PagesWithoutScreenshots));
        if (pages > _pageShotRetriesDefault)
            setPageShotRetriesMax(qMin(pages, _pageShotRetriesCap));
    }
    // Growth means the page is still loading, so the count of fruitless rounds starts over.
    if (h > _lastScrollHeight)
        setPageShotRetries(0);
    _lastScrollHeight = h;
    qCInfo(lcBrowserCapture) << "scroll2End-1 getScrollAndHeight";
    if (!measureOrFinalize())
        return;
    const double viewHeight = _autoScrollWebView ? _autoScrollWebView->height() : 0;
    // Moves on by a tenth of the view, converted to page units. From position 1000.5, with a view
    // of 3200 at scale 2, the target is 1000 + 160 = 1160.
    double y = std::trunc(_scrollPositionY) + std::trunc(viewHeight / 10 / _contentScale);
    // At the bottom, odd retries aim slightly above the end and even ones at the end itself: for a
    // height of 9000 at scale 1, 8900 and then 9000. Asking for the same position twice would not
    // move the page.
    if (y > h || _pageShotRetries > 0)
        y = _pageShotRetries % 2 ? std::trunc(h - 100 / _contentScale) : std::trunc(h);
    scroll(y);
    scheduleCapture(_scrollSettleMs, [this, h] { settleCheck(h); });
}

// h is the height before the scroll. Comparing it with the new measurement shows whether the
// scroll made the page load more.
void Vevovovir::settleCheck(double h)
{
    qCInfo(lcBrowserCapture) << "scroll2End-3 getScrollAndHeight";
    if (!measureOrFinalize())
        return;
    if (_pageShotCancelled) {
        qDebug() << " finalizeScrollAndShot --> _pageShotCancelled";
        finalizeScrollAndShot();
        return;
    }
    // The limit itself is still allowed: with a maximum of 3, retries 0 to 3 go on and 4 ends the
    // loading pass.
    if (_pageShotRetries > _pageShotRetriesMax) {
        qDebug() << "finalizeScrollAndShot --> _pageShotRetries > _pageShotRetriesMax) --> "
                    "_pageShotCancelled"
                 << _pageShotRetries << _pageShotRetriesMax;
        finalizeScrollAndShot();
        return;
    }
    if (_doDownload)
        download(false);
    const double h2 = _scrollHeight;
    // An unchanged height may only mean slow loading, so the page is sent to its end and measured
    // once more in bottomCheck. While retries are running, this longer check is used even if the
    // height changed.
    if (h2 == h || _pageShotRetries > 0) {
        scroll(h2);
        scheduleCapture(BottomRecheckMs, [this, h] { bottomCheck(h); });
        return;
    }
    takeSourceOfBothViews();
    // Reached only with a changed height and no retries so far, so the counter becomes 0 or 1
    // here.
    setPageShotRetries(_contentChanged ? 0 : _pageShotRetries + 1);
    doImageDuringScrollIfNeeded();
}

void Vevovovir::bottomCheck(double h)
{
    qCInfo(lcBrowserCapture) << "scroll2End-4 getScrollAndHeight";
    if (_pageShotCancelled) {
        finalizeScrollAndShot();
        return;
    }
    if (!measureOrFinalize())
        return;
    const double height = scaledContentSize(_scrollHeight);
    if (h < height) {
        qDebug() << "                    takeSource(QVariant::fromValue(_webViewLeft),"
                    "QVariant::fromValue(_webViewRight), true, true);";
        takeSourceOfBothViews();
    }
    // Only an equal height counts as another fruitless round; a page that grew or shrank puts the
    // counter back to 0.
    setPageShotRetries(h == height ? _pageShotRetries + 1 : 0);
    doImageDuringScrollIfNeeded();
}

void Vevovovir::takeSourceOfBothViews()
{
    takeSource(QVariant::fromValue(_webViewLeft), QVariant::fromValue(_webViewRight), true,
               true);
}

void Vevovovir::doImageDuringScrollIfNeeded()
{
    qCInfo(lcBrowserCapture) << "doImageDuringScrollIfNeeded getScrollAndHeight";
    if (_pageShotCancelled) {
        finalizeScrollAndShot();
        return;
    }
    if (!measureOrFinalize())
        return;
    if (_rendererCrashed)
        return;
    // Counts the full steps that have further content below them. With a step of 3000, a height of
    // 6000 gives 5999 / 3000 = 1 and 6001 gives 2, so the last stretch is left to the finalizing
    // pass.
    const int pages = (int(scaledContentSize(_scrollHeight)) - 1) / _shotStep;
    // Equal counts mean that every full step loaded so far has its image, so scrolling goes on.
    // Otherwise one image is taken before the next round.
    if (pages <= 0 || pages == _imagesTaken) {
        scroll2End();
        return;
    }
    // Both branches meet in expanderFinished(): expand() calls it itself when its passes are over.
    if (_doExpand)
        expand();
    else
        expanderFinished();
}

// Enters the finalizing pass and is called again for each image of it, so controls are expanded
// before every final image too. Once the finalize has been sent, further calls do nothing.
void Vevovovir::finalizeScrollAndShot()
{
    qDebug() << "_pageShotFinalizing = true --> finalizeScrollAndShot";
    if (_finalizeSent)
        return;
    _pageShotFinalizing = true;
    if (_pageShotCancelled || !_doExpand)
        expanderFinished();
    else
        expand();
}

// The junction after expanding. It chooses between the div capture, an image in the middle of
// loading, a final image and closing. The guard and _cancelClosePending keep a capture that is
// already ending from being carried on.
void Vevovovir::expanderFinished()
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture) || _cancelClosePending)
        return;
    qCInfo(lcBrowserCapture) << "expanderFinished";
    // A cancelled capture is treated as finalizing, which leads it to restoreAfterPageShot below
    // instead of another scroll round.
    if (_pageShotCancelled)
        _pageShotFinalizing = true;
    if (_isDiv) {
        qCInfo(lcBrowserCapture) << "expanderFinished _isDiv";
        continueDivCapture();
        return;
    }
    if (!_pageShotFinalizing) {
        if (_rendererCrashed)
            scroll2End();
        else
            autoScrollPageshot();
        return;
    }
    if (_pageShotCancelled) {
        restoreAfterPageShot();
    } else if (!_rendererCrashed) {
        autoScrollPageshot();
    } else {
        // After a renderer crash there is nothing left to shoot: the page is reloaded and the
        // capture closed with the images it has.
        if (_autoScrollWebView)
            _autoScrollWebView->reload();
        qDebug() << "_rendererCrashed --> restoreAfterPageShot";
        restoreAfterPageShot();
    }
}

void Vevovovir::restoreCancelled()
{
    _pageShotFinalizing = true;
    restoreAfterPageShot();
}

// Prepares one image: works out its position, sizes the view, scrolls, runs the workflow and hands
// over to takeShot. The waits between these steps give the page time to draw.
void Vevovovir::autoScrollPageshot()
{
    qCInfo(lcBrowserCapture) << "autoScrollPageshot getScrollAndHeight";
    if (_pageShotCancelled) {
        restoreCancelled();
        return;
    }
    if (!getScrollAndHeight()) {
        if (_pageShotCancelled)
            restoreCancelled();
        return;
    }
    // The position follows from the number of images, not from where the page is now. With a step
    // of 2850, 2 images taken and a scale of 1.5, it is 5700 / 1.5 = 3800.
    const double pos = std::trunc(double(_shotStep) * _imagesTaken / _contentScale);
    const double contentHeight = scaledContentSize(_scrollHeight);
    if (!_doScreenshots) {
        countStepWithoutScreenshot();
        return;
    }
    // Nothing of the document is left below the images taken.
    if (_pageShotFinalizing && pos >= contentHeight) {
        restoreAfterPageShot();
        return;
    }
    qCInfo(lcBrowserCapture) << "Pageshot @ " << pos << " total taken " << _imagesTaken
                      << "content height " << contentHeight << "pos"
                      << scaledContentSize(_scrollPositionY);
    // The view is sized before scrolling, because its height decides how far down the page can be
    // scrolled.
    sizeViewForShot(pos, contentHeight);
    scroll(pos);
    scheduleCapture(ShotScrollMs, [this, pos] {
        if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page))
            return;
        if (_pageShotCancelled) {
            restoreCancelled();
            return;
        }
        _workflow->runBeforePageShot(url().toString(), _autoScrollWebView);
        scheduleCapture(AfterWorkflowMs, [this, pos] { takeShot(pos); });
    });
}

// Stands in for an image when only scrolling is wanted. It still raises _imagesTaken, since
// doImageDuringScrollIfNeeded compares that number with the pages loaded. When finalizing, a
// single step is enough to end the capture.
void Vevovovir::countStepWithoutScreenshot()
{
    scheduleCapture(_isFacebookHost ? FacebookStepMs : ShotScrollMs, [this] {
        if (_pageShotCancelled) {
            restoreCancelled();
            return;
        }
        setImagesTaken(_imagesTaken + 1);
        if (!_pageShotFinalizing) {
            scroll2End();
            return;
        }
        qDebug() << "autoScrollPageshot !_doScreenshots & _pageShotFinalizing --> "
                    "restoreAfterPageShot "
                 << _pageShotFinalizing;
        restoreAfterPageShot();
    });
}

void Vevovovir::sizeViewForShot(double pos, double contentHeight)
{
    const int viewHeight = _autoScrollWebView ? int(_autoScrollWebView->height()) : 0;
    const int shotHeight = _maxPageShotHeigth + _pageShotHeigthMargin;
    qDebug() << "viewHeight" << viewHeight << "_contentChanged" << _contentChanged
             << "viewHeight > _maxPageShotHeigth + _pageShotHeigthMargin"
             << (viewHeight > shotHeight);
    if (!_contentChanged) {
        qDebug() << "!contentChanged";
        // A page that did not change and fits in one image gets a view of exactly its own height,
        // leaving no empty rows below it.
        if (initialContenSize <= _maxPageShotHeigth) {
            qDebug() << "initialContenSize <= maxPageShotHeigth"
                     << "autoScrollWebView setHeight initialContenSize";
            setViewHeight(initialContenSize);
        } else {
            qDebug() << "initialContenSize > maxPageShotHeigth"
                     << "autoScrollWebView setHeight maxPageShotHeigth + pageShotHeigthMargin";
            setViewHeight(shotHeight);
        }
    } else if (viewHeight != shotHeight) {
        qDebug() << "viewHeight != maxPageShotHeigth+ pageShotHeigthMargin"
                 << "autoScrollWebView setHeight maxPageShotHeigth+pageShotHeigthMargin";
        setViewHeight(shotHeight);
    }
    // A view taller than what is left below the step cannot scroll to it: the
    // page would clamp the scroll and the image would repeat rows of the one
    // before, out of place. The last step's view ends with the document.
    const double height = _autoScrollWebView ? _autoScrollWebView->height() : 0;
    // With scale 1, content of 7000, a position of 6000 and a view of 3200, the view would end at
    // 9200, so it is cut to the remaining 1000. Less than one row left is ignored, as it would
    // truncate to a view of height zero.
    if (pos + height > contentHeight && contentHeight - pos >= 1) {
        qDebug() << "scroll + viewHeight > contentHeight"
                 << "autoScrollWebView setHeight contentHeight - scroll" << pos << height
                 << contentHeight;
        setViewHeight(std::trunc(contentHeight - pos));
    }
}

// Enlarges the view when it is too short for this step. A resize can move the page, so the scroll
// has to settle again, and false comes only from that second wait.
bool Vevovovir::coverStep(double pos)
{
    // The document may have grown since the view was sized: the image must reach
    // the next step, or the end of the document.
    const double needed = qMin(scaledContentSize(_scrollHeight) - pos,
                               double(_maxPageShotHeigth + _pageShotHeigthMargin));
    if (!_autoScrollWebView || _autoScrollWebView->height() >= std::trunc(needed))
        return true;
    qDebug() << "autoScrollWebView setHeight to cover the step" << needed;
    setViewHeight(std::trunc(needed));
    return settleScroll(pos);
}

// Fixed and sticky bars are drawn over the top and the bottom rows of every
// image: the step leaves them and the overlap's margin between two images
// (never more than the usual step, whose view is taller by a margin).
void Vevovovir::measureShotStep()
{
    const BarCover cover = measureBarCover();
    const int shotHeight = _maxPageShotHeigth + _pageShotHeigthMargin;
    // With 3000 rows per image and a margin of 200, bars covering 120 rows give 3200 - 120 - 50 =
    // 3030, held to 3000; bars covering 400 give 2750. The clamp needs _maxPageShotHeigth to be at
    // least MinShotStep.
    _shotStep = std::clamp(shotHeight - cover.rows() - ShotOverlap, MinShotStep,
                           _maxPageShotHeigth);
    qCInfo(lcBrowserCapture) << "Pageshot bar cover" << cover.top << cover.bottom << "step"
                             << _shotStep;
    if (_shotStep == MinShotStep)
        qCWarning(lcBrowserCapture) << "Pageshot: the bars leave too few rows between them;"
                                       " images may not show every row";
}

// Bounded like every page wait; no cover when the page does not answer.
BarCover Vevovovir::measureBarCover()
{
    // Without a usable page the default BarCover is returned, which counts as no bars at all.
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page | CaptureStepGuard::View)
        || !_autoScrollWebView)
        return {};
    QEventLoop loop;
    QTimer::singleShot(BarCoverBoundMs, &loop, &QEventLoop::quit);
    connect(_autoScrollWebView, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The answer may come after the wait has timed out and this function has returned. Shared
    // ownership keeps its target alive, and the guarded loop pointer is null by then, so a late
    // answer changes nothing.
    const auto cover = std::make_shared<std::optional<BarCover>>();
    const QPointer<QEventLoop> waiting(&loop);
    WebViewAdapter::forView(_autoScrollWebView)
        ->runJavaScript(BarCover::script(), 0, [cover, waiting](const QVariant &result) {
            *cover = BarCover::fromResult(result);
            if (waiting)
                waiting->quit();
        });
    loop.exec();
    // An empty optional means no answer came before the timeout or the closing of the view, which
    // is different from an answer reporting no bars.
    if (!cover->has_value())
        qCWarning(lcBrowserCapture) << "Pageshot: the page did not tell what its bars cover;"
                                       " rows under them may be in no image";
    return cover->value_or(BarCover());
}

void Vevovovir::setViewHeight(double height)
{
    if (_autoScrollWebView)
        _autoScrollWebView->setHeight(height);
}

// Grabs the image for one step. The order matters: the first image fixes the step, then the page
// must come to rest and the view be tall enough, and only then are the rows grabbed.
void Vevovovir::takeShot(double pos)
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page))
        return;
    qCInfo(lcBrowserCapture) << "autoScrollPageshot-1 getScrollAndHeight";
    if (_pageShotCancelled) {
        restoreCancelled();
        return;
    }
    // Measured in the view the first image is grabbed from; the checks below
    // see what went in the wait.
    if (_imagesTaken == 0)
        measureShotStep();
    // The page may still be moving (a page that scrolls smoothly by itself):
    // the image and the end test need the position it comes to rest at.
    if (!settleScroll(pos) || !coverStep(pos)) {
        if (_pageShotCancelled)
            restoreCancelled();
        return;
    }
    // _scrollPositionY is in scaled units, hence the multiplication. A difference above 1 is only
    // logged; the image is taken where the page rests, and handOverShot uses that real position
    // for its end test.
    if (std::abs(_scrollPositionY - _contentScale * pos) > 1)
        qWarning() << "Pageshot: the page rests at" << _scrollPositionY << "instead of"
                   << _contentScale * pos << "and is shot there";
    qCInfo(lcBrowserCapture) << "autoScrollWebView heigth during screenshot  "
                      << (_autoScrollWebView ? _autoScrollWebView->height() : 0)
                      << _pageShotFinalizing << _lastPageReached;
    const quint64 epoch = _captureEpoch;
    QPointer<Vevovovir> self(this);
    QImage image = getScreenShot(_autoScrollWebView, true);
    // self is tested first, because the object may be destroyed while the screenshot is taken. An
    // image from a replaced capture or a crashed renderer is dropped.
    if (!self || !acceptScreenshot(image, epoch) || _rendererCrashed)
        return;
    // The previous image already reached the end of the document, so this one would only repeat
    // rows and is discarded.
    if (_pageShotFinalizing && _lastPageReached) {
        // The bottom is already in the last image.
        _lastPageReached = false;
        restoreAfterPageShot();
        return;
    }
    handOverShot(image);
    continueAfterShot();
}

// Stamps the image, passes it to the callback and notes whether it reached the end of the
// document. _lastPageReached is cleared first so that it describes this image alone.
void Vevovovir::handOverShot(QImage &image)
{
    _lastPageReached = false;
    const double position = scaledContentSize(_scrollPositionY);
    // Used for the end test below: an image of 1000 rows at position 6000 reaches a height of 7000
    // and sets _lastPageReached.
    const double height = scaledContentSize(_scrollHeight);
    qCInfo(lcBrowserCapture) << "AutoScrollPageshot AddScreenshot pageShotFinalizing Pageshot "
                         "imagesTaken false"
                      << _imagesTaken << _pageShotFinalizing;
    qCInfo(lcBrowserCapture) << "screenshot heigth " << image.height() << "scroll pos" << position
                      << "content height" << height;
    qCInfo(lcBrowserCapture) << "taking Pageshot in autoScrollPageshot " << _imagesTaken;
    const QString pageUrl =
        (_currentSide == Enums::SideTypes::Right ? urlRight() : urlLeft()).toString();
    QImage stamped = Image::addImageMeta(image, false, _imagesTaken, _sessionInfo, pageUrl);
    if (imageCallback)
        imageCallback(stamped, Enums::EvidenceType::Pageshot, _imagesTaken, false, parent());
    // The grabbed height, not the stamped one: the header is not page content.
    if (image.height() + position >= height)
        _lastPageReached = true;
    // Raised after the callback, so images are numbered from 0 and the next position is computed
    // from the new count.
    setImagesTaken(_imagesTaken + 1);
}

// During loading, goes back to scrolling. When finalizing, it either closes the capture or asks
// for another image.
void Vevovovir::continueAfterShot()
{
    if (!_pageShotFinalizing) {
        scroll2End();
        return;
    }
    const double height = scaledContentSize(_scrollHeight);
    // Any one of the three ends the pass. With a step of 3000 and 3 images, 9000 covers a height
    // of 8500; with a smaller step the last image may reach the end before the product does.
    if (double(_shotStep) * _imagesTaken >= height || _lastPageReached
        || _pageShotCancelled) {
        qDebug() << "restoreAfterPageShot --> imagesTaken * _maxPageShotHeigth >= "
                    "scaledContentSize(_autoScrollWebView->contentsSize; restoreAfterPageShot"
                 << _imagesTaken << height;
        restoreAfterPageShot();
        return;
    }
    qDebug() << "finalizeScrollAndShot --> _imagesTaken * _maxPageShotHeigth >= "
                "scaledContentSize(ScrollHeight) "
             << _imagesTaken << height;
    finalizeScrollAndShot();
}

// The common end of finished, cancelled and crashed captures. It takes a last source where that
// still makes sense, gives the view its size back and sends the finalize.
void Vevovovir::restoreAfterPageShot()
{
    const CaptureStepGuard step(this);
    qDebug() << "restoreAfterPageShot";
    if (!step.holds(CaptureStepGuard::Capture))
        return;
    if (_doSource && !_rendererCrashed && !_noEvidence && !_pageShotCancelled)
        takeSource(QVariant::fromValue(_autoScrollWebView), QVariant(), true, true);
    // Checked again because another capture may have started during takeSource, and its view must
    // not be resized nor its finalize sent from here.
    if (!step.holds(CaptureStepGuard::Epoch))
        return;
    qDebug() << "restoreAfterPageShot " << _sourceBuffer.length();
    if (_autoScrollWebView)
        _autoScrollWebView->setSize(_savedViewSize);
    // Sent last, when the view already has its former size and the source buffer has received its
    // final content.
    sendFinalizeCallback(_sourceBuffer);
}
