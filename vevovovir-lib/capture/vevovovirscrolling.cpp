// Page measure and scrolling of the capture loop: the page's scroll position and
// document height over the channel, scrolls, and the loop's timed steps.

#include "capture/vevovovir.h"

#include "capture/autoscrollguard.h"
#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/jswaiter.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace {

constexpr int MeasureBoundMs = 60000;
constexpr int MaxMeasureFailures = 5;
constexpr int PositionPollMs = 100;
// The page channel hands a measure to the engine this long after the page sent it.
constexpr int MeasureDeliveryMs = 100;
constexpr int MaxPositionPolls = 100;

} // namespace

void Vevovovir::scheduleCapture(int ms, std::function<void()> fn)
{
    const quint64 epoch = _captureEpoch;
    QTimer::singleShot(ms, this, [this, ms, epoch, fn = std::move(fn)] {
        if (_captureEpoch != epoch || _finalizeSent)
            return;
        m_fixedWaitMs += ms;
        fn();
    });
}

qint64 Vevovovir::fixedWaitMs() const
{
    return m_fixedWaitMs;
}

bool Vevovovir::getScrollAndHeight()
{
    const CaptureStepGuard step(this);
    const CaptureStepGuard::Outcome outcome =
        step.check(CaptureStepGuard::Page | CaptureStepGuard::View);
    // Without a view no page can answer: failing now beats six waits of a minute.
    if (outcome == CaptureStepGuard::ViewGone)
        qCWarning(lcBrowserCapture) << "Vevovovir::getScrollAndHeight without a view";
    if (outcome != CaptureStepGuard::Holds)
        return false;
    qDebug() << "Vevovovir::getScrollAndHeight";
    {
        QEventLoop loop;
        connect(_jsWaiter, &JsWaiter::done, &loop, &QEventLoop::quit);
        _jsWaiter->start(MeasureBoundMs);
        runPageScript(QStringLiteral(":/scrollandheight.js"));
        loop.exec();
    }
    if (!step.engineAlive())
        return false;
    qDebug() << "Vevovovir::getscrollandheiight waiter passtrough";
    if (!step.holds(CaptureStepGuard::Epoch) || _pageShotCancelled)
        return false;
    if (_jsWaiter->ok) {
        m_fixedWaitMs += MeasureDeliveryMs;
        return true;
    }
    if (_jsWaiter->consecutiveFailures <= MaxMeasureFailures)
        return getScrollAndHeight();
    qCritical() << "JS FAIL on scroll";
    if (_guard && _guard->isActive()) {
        stopChangedCapture(QStringLiteral("scroll-state-unavailable"));
    } else {
        _endStatus = JavaScriptUnresponsive;
        if (_autoScrollWebView)
            _autoScrollWebView->reload();
        restoreAfterPageShot();
    }
    return false;
}

void Vevovovir::scroll(double y)
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page))
        return;
    // Full precision: a document taller than a million rows must not scroll to
    // a rounded position.
    runPageScript(QStringLiteral(":/scrollto.js"),
                     QString::number(_contentScale * y, 'f', 2));
}

bool Vevovovir::settleScroll(double y)
{
    const double wanted = _contentScale * y;
    double previous = -1;
    for (int poll = 0; poll < MaxPositionPolls; ++poll) {
        if (!getScrollAndHeight())
            return false;
        // Arrived, or the page does not move (clamped at its end, or refusing):
        // either way the position is final, not an intermediate one.
        if (std::abs(_scrollPositionY - wanted) <= 1 || _scrollPositionY == previous)
            return true;
        previous = _scrollPositionY;
        QEventLoop loop;
        QTimer::singleShot(PositionPollMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_fixedWaitMs += PositionPollMs;
    }
    return getScrollAndHeight();
}
