/*
 * Holds the state that tells a live capture from a stopped or finished one: an epoch counter, a
 * stop reason, an end status and a page guard. Cancellation, a changed page and a crashed renderer
 * arrive here, and the closing work a stop queues runs in a later event loop turn, after
 * rechecking that state. The finishing text is handed over at most once until the sent flag is
 * cleared for a new capture.
 */
#include "capture/vevovovir.h"

#include "capture/autoscrollguard.h"
#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/jswaiter.h"
#include "enginebridge/webviewadapter.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QMetaEnum>
#include <QTimer>

// A recorded stop reason answers first, and without an active guard there is nothing to compare,
// so the context counts as valid. Only after that is the page itself asked.
bool Vevovovir::captureContextValid()
{
    if (!_captureStopReason.isEmpty())
        return false;
    if (!_guard || !_guard->isActive())
        return true;
    if (!_guard->stopReason().isEmpty())
        return false;
    return _guard->evaluate(
        QStringLiteral("window.__zkqAutoscrollGuard ? window.__zkqAutoscrollGuard.status() : null"),
        QStringLiteral("status"));
}

quint64 Vevovovir::captureEpoch() const { return _captureEpoch; }

QString Vevovovir::captureStopReason() const { return _captureStopReason; }

// Raising the epoch retires queued work: a finishing step queued at epoch 4 finds 5 and returns.
// The stop reason and end status stay readable afterwards.
void Vevovovir::completeCaptureContext()
{
    ++_captureEpoch;
    m_captureOpen = false;
    if (_guard)
        _guard->dispose();
    _pageShotFinalizing = false;
}

void Vevovovir::resetCaptureContext()
{
    ++_captureEpoch;
    m_captureOpen = false;
    if (_guard)
        _guard->dispose();
    _captureStopReason.clear();
    _sourceBuffer.clear();
    // Passing false also clears a pending cancel close and emits the signal, but leaves the end
    // status as it was.
    setPageShotCancelled(false);
}

Vevovovir::EndStatus Vevovovir::endStatus() const { return _endStatus; }

void Vevovovir::setEndStatus(const EndStatus &status) { _endStatus = status; }

QString Vevovovir::endStatusAsString() const
{
    switch (_endStatus) {
    case CompletedScroll:
        return tr("Completed Scroll: The evidence collection concluded successfully after "
                  "scrolling to the end of the page.");
    case JavaScriptUnresponsive:
        return tr("JavaScript Unresponsive: The JavaScript execution became unresponsive, "
                  "leading to termination.");
    case RendererCrash:
        return tr("Renderer Crash: The rendering engine encountered an unexpected error and "
                  "crashed.");
    case UserCancellation:
        return tr("User Cancellation: The user manually stopped the evidence collection "
                  "process.");
    case LackOfSpace:
        return tr("Lack of space: Sablonet, to preserve the evidence, stopped the acquisition "
                  "due to limited disk space available");
    case CaptureStopped:
        // The untranslated reason is appended, so a closed view ends the text with
        // [view-destroyed].
        return tr("Capture stopped: the original page or selected content changed or could "
                  "not be verified. Only previously captured data was preserved.")
            + QStringLiteral(" [%1]").arg(_captureStopReason);
    }
    return QStringLiteral("UNKNOWN");
}

// Cancelling writes UserCancellation, so a caller with another cause must set the end status after
// this call.
void Vevovovir::setPageShotCancelled(const bool &value)
{
    _pageShotCancelled = value;
    if (value) {
        qDebug() << "setPageShotCancelled";
        _endStatus = UserCancellation;
        // A closing step is queued only while a guard request is outstanding and nothing else has
        // begun to close the capture.
        if (_captureStopReason.isEmpty() && !_finalizeSent && !_cancelClosePending && _guard
            && _guard->isActive() && _guard->hasPendingRequest()) {
            scheduleClosingStep();
        }
        _jsWaiter->ok = false;
        _jsWaiter->end();
        _shotLoading.waiter->ok = false;
        _shotLoading.waiter->end();
    } else {
        _cancelClosePending = false;
    }
    emit pageShotCancelledChanged();
}

void Vevovovir::scheduleClosingStep()
{
    // The engine is blocked inside the guard's wait: disposing releases it with
    // false, and the capture is closed by one later step, not inside this call.
    _cancelClosePending = true;
    // The pending flag must already be set: a grab that fails through this release sees it in
    // endAfterFailedGrab() and leaves the closing to the step queued below.
    _guard->dispose();
    QPointer<Vevovovir> self(this);
    scheduleCapture(0, [self] {
        if (!self || self->_finalizeSent || !self->_captureStopReason.isEmpty()
            || !self->_pageShotCancelled)
            return;
        self->_cancelClosePending = false;
        self->expanderFinished();
    });
}

bool Vevovovir::beginCaptureGuard(bool elementMode)
{
    _pagesAtStart.urlLeft = _webViewLeft ? _webViewLeft->url() : QUrl();
    _pagesAtStart.urlRight = _webViewRight ? _webViewRight->url() : QUrl();
    _pagesAtStart.titleLeft = _webViewLeft ? _webViewLeft->title() : QString();
    _pagesAtStart.titleRight = _webViewRight ? _webViewRight->title() : QString();
    // Cleared before begin(), so a reason reported while the guard starts is not wiped.
    _captureStopReason.clear();
    m_captureOpen = true;
    if (!_guard)
        _guard = new AutoscrollGuard(this);
    QPointer<Vevovovir> self(this);
    const bool ready = _guard->begin(_autoScrollWebView, elementMode, [self](QString reason) {
        if (self)
            self->stopChangedCapture(reason);
    });
    const QString acquisitionId = _sessionInfo ? _sessionInfo->acquisitionId() : QString();
    const QString evidenceId =
        _sessionInfo && !_justScroll ? _sessionInfo->evidenceId() : QString();
    qCInfo(lcBrowserCapture).noquote()
        << "Autoscroll capture run=" + _guard->runId << "acquisition=" + acquisitionId
        << "evidence=" + evidenceId
        << (elementMode ? QStringLiteral("mode=element") : QStringLiteral("mode=page"))
        << (ready ? QStringLiteral("ready=true") : QStringLiteral("ready=false"));
    return ready;
}

void Vevovovir::stopChangedCapture(const QString &reason)
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture))
        return;
    // Recorded before the cancel below, whose test for an empty reason then queues no second
    // closing step.
    _captureStopReason = reason;
    if (reason == QLatin1String("view-destroyed")) {
        QQuickWebEngineView *gone = _autoScrollWebView;
        if (_webViewLeft == gone)
            _webViewLeft = nullptr;
        if (_webViewRight == gone)
            _webViewRight = nullptr;
        _autoScrollWebView = nullptr;
    }
    setPageShotCancelled(true);
    // Overrides the UserCancellation that the cancel has just written.
    _endStatus = CaptureStopped;
    _pageShotFinalizing = true;
    const quint64 epoch = _captureEpoch;
    // Finishing waits for the event loop, so code still on the stack unwinds first; a new epoch or
    // an already sent callback makes the step do nothing.
    QTimer::singleShot(0, this, [this, epoch] {
        if (epoch != _captureEpoch || _finalizeSent)
            return;
        restoreViewSize();
        sendFinalizeCallback(_sourceBuffer);
    });
}

void Vevovovir::restoreViewSize()
{
    if (!_autoScrollWebView)
        return;
    // An element capture widens the view but keeps its height, so only the width is put back;
    // otherwise the whole saved size is, if it is valid.
    if (_isDiv) {
        _autoScrollWebView->setWidth(_divScrollInfo.savedWidth);
    } else if (_savedViewSize.isValid()) {
        _autoScrollWebView->setSize(_savedViewSize);
    }
}

void Vevovovir::sendFinalizeCallback(const QString &text)
{
    if (_finalizeSent)
        return;
    // Set before the callback runs, so a nested call from it returns at once.
    _finalizeSent = true;
    m_captureOpen = false;
    if (_guard)
        _guard->dispose();
    if (finishCallback)
        finishCallback(text, parent());
}

void Vevovovir::watchRenderProcess()
{
    // Old connections go first, so calling this again does not report one crash twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_viewConnections))
        disconnect(connection);
    m_viewConnections.clear();
    for (QQuickWebEngineView *view : {_webViewLeft.data(), _webViewRight.data()}) {
        if (!view)
            continue;
        m_viewConnections.append(connect(
            view, &QQuickWebEngineView::renderProcessTerminated, this,
            [this, view](QQuickWebEngineView::RenderProcessTerminationStatus status,
                         int exitCode) {
                // Compared when the signal arrives, because the scrolled view can change after
                // connecting; a crash in the other view is ignored.
                if (view == _autoScrollWebView)
                    renderProcessTerminated(status, exitCode);
            }));
    }
}

void Vevovovir::renderProcessTerminated(
    QQuickWebEngineView::RenderProcessTerminationStatus status, int exitCode)
{
    const char *name = QMetaEnum::fromType<QQuickWebEngineView::RenderProcessTerminationStatus>()
                           .valueToKey(status);
    qCritical() << "renderProcessTerminated" << (name ? name : "unknown") << exitCode;
    // An active guard turns the crash into a recorded stop that finishes with the buffered source;
    // the view is then not reloaded here.
    if (_guard && _guard->isActive()) {
        stopChangedCapture(QStringLiteral("renderer-terminated"));
        return;
    }
    setRendererCrashed(true);
    if (_autoScrollWebView)
        _autoScrollWebView->reload();
    // Outside a capture there is nothing to close: a finishing callback would
    // make the controller record a capture that never ran.
    if (m_captureOpen)
        restoreAfterPageShot();
}
