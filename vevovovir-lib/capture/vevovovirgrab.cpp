// Screenshot grabbing: the grab of a view, the loading check before it and the
// acceptance of a grabbed image by the running capture.

#include "capture/vevovovir.h"

#include "capture/autoscrollguard.h"
#include "capture/bandimages.h"
#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/domainsettings.h"
#include "capture/itemgrab.h"
#include "capture/jswaiter.h"
#include "foundation/filesystemutil.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>

namespace {

// Takes a screenshot of a view and decides whether the running capture may use it. getScreenShot
// can first wait in a nested event loop while timed steps probe the page for spinners, scroll it
// and bring it back to the position to be grabbed; the steps hand over to each other by signals
// and share _shotLoading. The token in _shotLoading marks the current wait, and a step that finds
// it gone or replaced does nothing. Events are served during these waits, so the code checks again
// afterwards that the engine, page and capture epoch still hold. Element shots build on the same
// grab, but repeat it until the geometry is equal before and after the frame.
constexpr int ShotLoadingBoundMs = 300000;
constexpr int GrabBoundMs = 10000;
constexpr int LoadingStepMs = 1000;
// The counter is compared before it is raised, so 2 allows three passes back at the shot position
// (counter 0, 1 and 2) before the check gives up at 3.
constexpr int MaxStuckLoadingChecks = 2;
constexpr int ElementGrabAttempts = 3;

} // namespace

// Gives a null image on every failure. A grab that cannot start or brings no frame also stops the
// capture, if its guard is active; a shot that is no longer current just returns.
QImage Vevovovir::getScreenShot(QQuickItem *item, const bool &withLoadingCheck)
{
    const CaptureStepGuard step(this);
    // A shot begun after finalizing goes on despite a cancellation; one begun before ends with it.
    // The value is taken once, so finalizing during the shot does not change the rule midway.
    const bool finalizedAtStart = _finalizeSent;
    const auto stillCurrent = [&step, this, finalizedAtStart] {
        return step.holds(CaptureStepGuard::Epoch) && (finalizedAtStart || !_pageShotCancelled);
    };
    if (!step.holds(CaptureStepGuard::Page) || !stillCurrent())
        return QImage();
    if (withLoadingCheck && !waitForShotLoading(stillCurrent))
        return QImage();
    // The item can be destroyed while later steps wait. The pointer then turns null, no grab is
    // started, and the shot ends as frame-unavailable.
    QPointer<QQuickItem> target(item);
    if (auto *view = qobject_cast<QQuickWebEngineView *>(item); view && withLoadingCheck) {
        noteImagesNotShown(BandImages::settle(view, stillCurrent));
        if (!stillCurrent() || !step.holds(CaptureStepGuard::Page))
            return QImage();
    }
    QSharedPointer<QQuickItemGrabResult> result;
    if (target)
        result = ItemGrab::start(target, target->size().toSize());
    if (!result) {
        stopWithActiveGuard(QStringLiteral("frame-unavailable"));
        return QImage();
    }
    waitForGrab(result, target, finalizedAtStart);
    // The wait also ends on timeout, cancellation or a destroyed item, so its return alone does
    // not mean that there is a frame to use.
    if (!stillCurrent() || !step.holds(CaptureStepGuard::Page))
        return QImage();
    const QImage image = result->image();
    if (image.isNull())
        stopWithActiveGuard(QStringLiteral("frame-unavailable"));
    return image;
}

// Returns no outcome: the caller must check the shot and the image itself. The loop is the
// receiver or context of every connection and of the timer, so none of them outlives this call.
void Vevovovir::waitForGrab(const QSharedPointer<QQuickItemGrabResult> &result,
                            const QPointer<QQuickItem> &item, bool finalizedAtStart)
{
    QEventLoop loop;
    connect(result.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
    QTimer::singleShot(GrabBoundMs, &loop, &QEventLoop::quit);
    // A view closed during the grab never delivers its frame.
    if (item)
        connect(item.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(this, &Vevovovir::pageShotCancelledChanged, &loop,
            [this, &loop, finalizedAtStart] {
                // The signal reports any change of the flag, so its value is checked too. The
                // exception for finalized shots matches the one in getScreenShot.
                if (_pageShotCancelled && !finalizedAtStart)
                    loop.quit();
            });
    // A grab that finished before the connections were made will not signal again; without this
    // test the loop would sit out the full ten seconds.
    if (result->image().isNull())
        loop.exec();
}

// True means only that the shot is still current, not that the spinners have gone: a page that
// stays busy is grabbed as it is.
bool Vevovovir::waitForShotLoading(const std::function<bool()> &stillCurrent)
{
    qCInfo(lcBrowserCapture) << "getScreenShot getScrollAndHeight";
    if (!getScrollAndHeight() || !stillCurrent())
        return false;
    // Kept in the units scroll() takes, while _scrollPositionY is in view units.
    // verifyShotPosition multiplies by _contentScale to compare the two.
    _shotLoading.positionBeforeShot = scaledContentSize(_scrollPositionY);
    // At the top only a domain's probe can tell: the view was enlarged for the
    // capture, so content below the first screen may only now be loading.
    if (_shotLoading.positionBeforeShot == 0 && !loadingProbeSettings())
        return true;
    // Destroying the old token drops its pending timers and quits a loop that still waits on it,
    // so two loading checks never run side by side.
    delete _shotLoading.token.data();
    QPointer<QObject> token = new QObject(this);
    _shotLoading.token = token;
    // Stands for no earlier reading, so that the first look in verifyShotPosition does not take
    // the page for stuck.
    _shotLoading.lastRestoredScroll = -1;
    {
        QEventLoop loop;
        connect(token.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        connect(_shotLoading.waiter, &JsWaiter::done, &loop, [this, &loop] {
            // Cleared before the loop quits, while the token object itself still lives. This is
            // why later steps compare the tokens as well as testing that theirs is alive.
            _shotLoading.token.clear();
            loop.quit();
        });
        _shotLoading.waiter->start(ShotLoadingBoundMs);
        // Needs the token set above: without one, scheduleShotLoading returns without starting a
        // timer.
        scheduleShotLoading(LoadingStepMs, [this] { isLoading(); });
        qDebug() << "waiting ISLOADING waiter";
        loop.exec();
    }
    // Drops the timers still pending for this wait. If the token's own destruction ended the loop,
    // the pointer is null and the delete does nothing.
    delete token.data();
    if (!stillCurrent())
        return false;
    qDebug() << "Vevovovir::getscreenshot ISLOADING waiter passtrough";
    return true;
}

QStringList Vevovovir::imagesNotShown() const
{
    return m_imagesNotShown;
}

void Vevovovir::noteImagesNotShown(const QStringList &addresses)
{
    BandImages::merge(m_imagesNotShown, addresses);
}

// Runs fn after ms, provided the same wait, epoch and uncancelled capture still hold. A dropped
// step schedules no successor, so the chain of checks ends there.
void Vevovovir::scheduleShotLoading(int ms, std::function<void()> fn)
{
    QObject *token = _shotLoading.token.data();
    if (!token)
        return;
    const quint64 epoch = _captureEpoch;
    QPointer<Vevovovir> self(this);
    QPointer<QObject> tokenGuard(token);
    // With the token as context, Qt discards the timer when the token is destroyed. The tests
    // inside cover a token that is alive but no longer the current one.
    QTimer::singleShot(ms, token, [self, tokenGuard, ms, epoch, fn = std::move(fn)] {
        if (!self || !tokenGuard || self->_shotLoading.token != tokenGuard
            || self->_captureEpoch != epoch || self->_finalizeSent || self->_pageShotCancelled)
            return;
        // Counted only when the step really runs, so dropped waits do not add to the total.
        self->m_fixedWaitMs += ms;
        fn();
    });
}

void Vevovovir::isLoading()
{
    if (_pageShotCancelled) {
        qDebug() << "Vevovovir::isLoading canceled restoreShotPosition";
        emit restoreShotPosition();
        return;
    }
    if (!loadingProbeSettings()) {
        qDebug() << "Vevovovir::isLoading restoreShotPosition";
        emit restoreShotPosition();
        return;
    }
    qDebug() << "Vevovovir::isLoading runJavaScript";
    runPageScript(QStringLiteral(":/isloading.js"));
}

// Null means that the page's domain has no probe: either its settings are of another type or their
// loading script is empty.
DomainSettings *Vevovovir::loadingProbeSettings()
{
    auto *settings = qobject_cast<DomainSettings *>(getDomainSettings(url().toString()));
    return settings && !settings->isPageLoadingScript().isEmpty() ? settings : nullptr;
}

void Vevovovir::runPageScript(const QString &resource, const QString &argument)
{
    QString script = QString::fromUtf8(FileSystemUtil::readFile(resource));
    // Null and empty differ here: a null argument leaves the script as it was read, while an empty
    // one still replaces its placeholder.
    if (!argument.isNull())
        script = script.arg(argument);
    runScript(script);
}

// An answer that comes after the wait has ended is ignored. A positive count leads to another
// check; zero or less goes back to the shot position.
void Vevovovir::isLoading(const int &spinners)
{
    if (!_shotLoading.token)
        return;
    qCInfo(lcBrowserCapture) << "isLoading " << spinners;
    setContentLoadingSpinners(spinners);
    if (spinners > 0) {
        emit checkLoading();
        return;
    }
    qDebug() << "Vevovovir::isLoading(res) restoreShotPosition";
    emit restoreShotPosition();
}

// Example: with lastScroll 0, y 1200, view height 800, content height 5000 and scale 2, the page
// is scrolled to 1000 and lastScroll becomes 1200. If the next check finds y at 1200 again, the
// page counts as stuck; three such checks raise loadingChecks to 3, and the one after gives up.
void Vevovovir::onCheckLoading()
{
    QPointer<QObject> token = _shotLoading.token;
    if (!token)
        return;
    QPointer<Vevovovir> self(this);
    qDebug() << "checkLoading getScrollAndHeight";
    const bool measured = getScrollAndHeight();
    // Measuring may outlast the engine or the wait, so both are tested before any member is
    // touched.
    if (!self || !token)
        return;
    if (!measured) {
        _shotLoading.waiter->end();
        return;
    }
    const double y = _scrollPositionY;
    const double viewHeight = _autoScrollWebView ? _autoScrollWebView->height() : 0;
    // Forward while the page lets us; once stuck, only back to the shot position,
    // so that a page showing spinners for ever is left after a bounded number of
    // steps.
    if (_shotLoading.loadingChecks == 0 && y + viewHeight < _scrollHeight
        && y != _shotLoading.lastScroll) {
        const double forward = std::trunc((y + viewHeight) / _contentScale);
        qDebug() << "in cheloading curret scroll fwd " << y << "setting to " << forward;
        scroll(forward);
    } else if (_shotLoading.loadingChecks <= MaxStuckLoadingChecks) {
        ++_shotLoading.loadingChecks;
        qDebug() << "in cheloading curret plus height is more than content or stuck";
        scroll(_shotLoading.positionBeforeShot);
    } else {
        qCDebug(lcBrowserCapture) << "checkLoading stuck quiting... " << y << _scrollHeight
                                  << _shotLoading.loadingChecks;
        emit restoreShotPosition();
        return;
    }
    // This is the position measured before the scroll above, so the next check can tell whether
    // the page still stands where this one found it.
    _shotLoading.lastScroll = y;
    // Ask the page again, back at the band to be grabbed: the probe counts the
    // spinners in view, and a band further down that has loaded says nothing
    // of the one the grab takes.
    scheduleShotLoading(LoadingStepMs, [this] {
        scroll(_shotLoading.positionBeforeShot);
        isLoading();
    });
}

void Vevovovir::onRestoreShotPosition()
{
    QPointer<QObject> token = _shotLoading.token;
    if (!token)
        return;
    QPointer<Vevovovir> self(this);
    // Both are reset for the next loading check. lastRestoredScroll is left alone, because
    // verifyShotPosition compares it across repeated restores.
    _shotLoading.lastScroll = 0;
    _shotLoading.loadingChecks = 0;
    setContentLoadingSpinners(0);
    qCInfo(lcBrowserCapture) << "in restoreShotPosition setting"
                             << _shotLoading.positionBeforeShot;
    scroll(_shotLoading.positionBeforeShot);
    const bool measured = getScrollAndHeight();
    if (!self || !token || _shotLoading.token != token)
        return;
    if (!measured) {
        _shotLoading.waiter->end();
        return;
    }
    scheduleShotLoading(LoadingStepMs, [this] { verifyShotPosition(); });
}

// Ends the wait when the page is in place or has stopped moving, and otherwise asks for another
// restore.
void Vevovovir::verifyShotPosition()
{
    QPointer<QObject> token = _shotLoading.token;
    QPointer<Vevovovir> self(this);
    qCInfo(lcBrowserCapture) << "in restoreShotPosition timer getScrollAndHeight";
    const bool measured = getScrollAndHeight();
    if (!self || !token || _shotLoading.token != token)
        return;
    if (!measured) {
        _shotLoading.waiter->end();
        return;
    }
    // Back in view units: position 600 at scale 2 gives 1200, so a reading of 1199.5 is accepted
    // and 1198 is not.
    const double wanted = _shotLoading.positionBeforeShot * _contentScale;
    if (std::abs(_scrollPositionY - wanted) <= 1) {
        qDebug() << "in restoreShotPosition done " << _scrollPositionY;
        _shotLoading.waiter->end();
        return;
    }
    // A page that does not move when scrolled would otherwise be asked again
    // every second until the check's bound.
    if (_scrollPositionY == _shotLoading.lastRestoredScroll) {
        qWarning() << "restoreShotPosition: the page does not move from" << _scrollPositionY
                   << "to" << wanted << "; grabbing where it is";
        _shotLoading.waiter->end();
        return;
    }
    // A page held at 900 is stored here on the first pass and found unchanged on the second, which
    // ends the wait. One that went on to 1100 gets another try.
    _shotLoading.lastRestoredScroll = _scrollPositionY;
    qCDebug(lcBrowserCapture)
        << "in restoreShotPosition  repaeating crollPositionY != _positionBeforeShot"
        << _scrollPositionY << _shotLoading.positionBeforeShot;
    emit restoreShotPosition();
}

// The epoch is the caller's, taken before the grab, so a frame from an earlier capture is refused
// without closing the present one.
bool Vevovovir::acceptScreenshot(const QImage &image, quint64 epoch)
{
    const CaptureStepGuard step(this, epoch);
    if (!step.holds(CaptureStepGuard::Capture))
        return false;
    // Tested before the null image, so that a cancelled capture is closed even when its grab
    // brought nothing.
    if (_pageShotCancelled) {
        expanderFinished();
        return false;
    }
    if (image.isNull())
        return false;
    const CaptureStepGuard::Outcome outcome =
        step.check(CaptureStepGuard::Capture | CaptureStepGuard::Page);
    if (outcome == CaptureStepGuard::CaptureGone)
        return false;
    // A cancellation during the page's answer closes the capture, whatever the answer.
    if (_pageShotCancelled) {
        expanderFinished();
        return false;
    }
    return outcome == CaptureStepGuard::Holds;
}

// Without an active guard nothing is stopped, and the caller sees only the null image.
void Vevovovir::stopWithActiveGuard(const QString &reason)
{
    if (_guard && _guard->isActive())
        stopChangedCapture(reason);
}

QImage Vevovovir::getElementScreenShot()
{
    // Taken once for all attempts: a capture that begins between two of them cannot receive this
    // one's frame.
    const quint64 epoch = _captureEpoch;
    for (int attempt = 1; attempt <= ElementGrabAttempts; ++attempt) {
        bool stable = false;
        QImage image = grabElementAttempt(attempt, epoch, &stable);
        // A null image ends the grab at once, since that attempt has already failed. Only a frame
        // with changed geometry is tried again.
        if (stable || image.isNull())
            return image;
    }
    if (epoch == _captureEpoch)
        stopChangedCapture(QStringLiteral("selected-region-geometry-unstable"));
    return QImage();
}

// One grab of the current view, cropped to the guard's element geometry. A null
// image ends the element grab; *stable tells whether the geometry held still.
QImage Vevovovir::grabElementAttempt(int attempt, quint64 epoch, bool *stable)
{
    const CaptureStepGuard step(this, epoch);
    QPointer<QQuickWebEngineView> view = _autoScrollWebView;
    if (!step.holds(CaptureStepGuard::Page | CaptureStepGuard::Epoch) || !view)
        return QImage();
    if (!_guard || !_guard->isActive())
        return QImage();
    // A snapshot from before the grab. It is compared afterwards with the guard's values, as are
    // view size, zoom and pixel ratio, because the crop fits the frame only if none of them moved.
    const QVariantMap geometry = _guard->geometry();
    if (geometry.isEmpty()) {
        stopChangedCapture(QStringLiteral("selected-region-geometry-unavailable"));
        return QImage();
    }
    const QSizeF size = view->size();
    const qreal zoom = view->zoomFactor();
    const qreal ratio = view->window() ? view->window()->devicePixelRatio() : 1.0;
    const QImage frame = getScreenShot(view, false);
    // The order matters: acceptScreenshot is a member call, so the engine must be known to be
    // alive first.
    if (!step.engineAlive() || !view || !acceptScreenshot(frame, epoch))
        return QImage();
    *stable = _guard && _guard->geometry() == geometry
        && qFuzzyCompare(view->width(), size.width())
        && qFuzzyCompare(view->height(), size.height()) && view->zoomFactor() == zoom
        && (view->window() ? view->window()->devicePixelRatio() : 1.0) == ratio;
    if (!*stable) {
        qCInfo(lcBrowserCapture) << "Element capture geometry changed during frame; retry"
                                 << attempt << "page=" << _imagesTaken;
        // The uncropped frame only tells the caller to retry, as it is not null;
        // getElementScreenShot does not pass it on.
        return frame;
    }
    const double viewportWidth = geometry.value(QStringLiteral("viewportWidth")).toDouble();
    const double viewportHeight = geometry.value(QStringLiteral("viewportHeight")).toDouble();
    QRect crop;
    if (viewportWidth > 0 && viewportHeight > 0) {
        // Scales from viewport units to frame pixels. A frame 2000 wide over a viewport of 1000
        // gives 2, so x 10.3 and width 100 span 20.6 to 220.6, which toAlignedRect widens to 20 to
        // 221.
        const double sx = frame.width() / viewportWidth;
        const double sy = frame.height() / viewportHeight;
        crop = QRectF(sx * geometry.value(QStringLiteral("x")).toDouble(),
                      sy * geometry.value(QStringLiteral("y")).toDouble(),
                      sx * geometry.value(QStringLiteral("width")).toDouble(),
                      sy * geometry.value(QStringLiteral("height")).toDouble())
                   .toAlignedRect()
                   .intersected(frame.rect());
    }
    // Also reached when the viewport size is missing or zero, as the crop then stays empty, and
    // when the element lies wholly outside the frame.
    if (crop.isEmpty()) {
        stopChangedCapture(QStringLiteral("selected-region-geometry-unstable"));
        return QImage();
    }
    if (crop != _divScrollInfo.rect)
        qCInfo(lcBrowserCapture) << "Element capture geometry refreshed"
                                 << "page=" << _imagesTaken << "previous=" << _divScrollInfo.rect
                                 << "current=" << crop << "frame=" << frame.size()
                                 << "zoom=" << zoom << "dpr=" << ratio;
    _divScrollInfo.rect = crop;
    return frame.copy(crop);
}
