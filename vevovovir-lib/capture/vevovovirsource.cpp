/*
 * Fetches a page's HTML or saves it as MHTML, holding the caller in a nested event loop until the
 * result arrives, the capture is cancelled or a time bound passes. HTML runs from takeSource
 * through justTakeSource and takeNativeHtml to savePageSource, which merges it into _sourceBuffer
 * and ends _jsWaiter. MHTML runs from takeMSHTML through a queued call to saveWebPage, and
 * mhtmlSourceSaved ends that wait. While a nested loop runs, the engine or view can be destroyed
 * and another capture can begin, so the code tests again what it relies on before going on.
 */
#include "capture/vevovovir.h"

#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/jswaiter.h"
#include "enginebridge/htmlsnapshotservice.h"
#include "enginebridge/webviewadapter.h"

#include <QtWebEngineQuick/private/qquickwebengineaction_p.h>

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace {

constexpr int SnapshotTimeoutMs = 300000;
// Bounds both the wait in takeMSHTML and the life of the watch in watchDirectSave.
constexpr int MhtmlTimeoutMs = 30000;

// The snapshot's answer, shared by the waiting call and the engine's callback.
struct SnapshotResult
{
    QString html;
    QString error;
    // Stays false when the wait ends without an answer, so the failure log can tell a cancel or
    // timeout from an error the engine reported.
    bool done = false;
};

void failWait(JsWaiter *waiter)
{
    // The result must stand before end() wakes the loop that reads it.
    waiter->ok = false;
    waiter->end();
}

// Ends a waiting takeMSHTML as soon as a direct save has written its file,
// rather than at the wait's bound; a save that never starts leaves the watch
// to a bound of its own.
void watchDirectSave(Vevovovir *engine, WebViewAdapter *adapter, const QString &path)
{
    // The signal's path is compared as text, so a relative path is made absolute first; otherwise
    // the saved file would not be recognised.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    // The watch is the connection's context object: deleting it, by the timer, after a match or
    // with the engine, also drops the connection.
    auto *watch = new QObject(engine);
    QTimer::singleShot(MhtmlTimeoutMs, watch, &QObject::deleteLater);
    QObject::connect(adapter, &WebViewAdapter::pageSaved, watch,
                     [engine, watch, wanted](const QString &filePath, bool ok,
                                             const QString &error) {
                         if (filePath != wanted)
                             return;
                         watch->deleteLater();
                         if (!ok)
                             qWarning() << "Vevovovir::saveWebPage MHTML not saved" << error;
                         // Emitted after a failed save too, because the waiting call needs an end,
                         // not a success.
                         emit engine->mhtmlSourceSaved();
                     });
}

} // namespace

// Turns the engine's asynchronous snapshot into a blocking call. It returns true and writes html
// only for an error-free answer that belongs to the epoch in which the call began; otherwise html
// is left untouched.
bool Vevovovir::takeNativeHtml(QString &html)
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Page | CaptureStepGuard::View))
        return false;
    const QPointer<Vevovovir> self(this);
    const QPointer<QQuickWebEngineView> view(_autoScrollWebView);
    const quint64 epoch = _captureEpoch;
    // Shared ownership lets an answer that arrives after this function has returned still read the
    // flag and see that nobody waits.
    const auto alive = std::make_shared<bool>(true);
    const auto result = std::make_shared<SnapshotResult>();
    JsWaiter waiter;
    const QPointer<JsWaiter> waiterRef(&waiter);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(this, &Vevovovir::pageShotCancelledChanged, &waiter, [this, &waiter] {
        if (_pageShotCancelled)
            failWait(&waiter);
    });
    // A destroyed view can no longer answer, so the wait fails at once instead of lasting the full
    // five minutes.
    connect(view, &QObject::destroyed, &waiter, [&waiter] { failWait(&waiter); });
    connect(&waiter, &JsWaiter::done, &loop, [alive, &loop] {
        *alive = false;
        loop.quit();
    });
    waiter.start(SnapshotTimeoutMs);
    qCInfo(lcBrowserCapture).noquote() << "Native HTML snapshot started epoch" << epoch;
    // The engine may answer on another thread: the answer moves to the waiter's.
    const quint64 ticket = HtmlSnapshotService::forView(view)->fetchHtmlSnapshot(
        [self, waiterRef, alive, result, epoch](const QString &text, const QString &error) {
            if (!self || !waiterRef)
                return;
            QTimer::singleShot(0, waiterRef, [self, waiterRef, alive, result, epoch, text,
                                              error] {
                // The first end of the wait clears the flag, so an answer queued behind a cancel
                // or timeout is dropped and cannot overwrite the outcome.
                if (!*alive || !self || self->_captureEpoch != epoch)
                    return;
                result->done = true;
                result->html = text;
                result->error = error;
                waiterRef->ok = error.isEmpty();
                waiterRef->end();
            });
        });
    loop.exec();
    waiter.disconnect();
    *alive = false;
    // Reached however the wait ended, so after a timeout or cancel the request is not left pending
    // in the service.
    if (view)
        HtmlSnapshotService::forView(view)->cancelHtmlSnapshot(ticket);
    // The order matters: _captureEpoch is a member and may be read only once self shows that the
    // engine still exists.
    if (!self || _captureEpoch != epoch)
        return false;
    if (result->done && result->error.isEmpty() && waiter.ok) {
        html = result->html;
        qCInfo(lcBrowserCapture).noquote() << "Native HTML snapshot verified epoch" << epoch
                                           << "codeUnits" << html.size();
        return true;
    }
    qCWarning(lcBrowserCapture).noquote()
        << "Native HTML snapshot failed epoch" << epoch << "reason"
        << (result->done ? result->error : QStringLiteral("wait-interrupted-or-timeout"));
    return false;
}

// Merges one source into the buffer and reports it. A page shot records only the length and keeps
// the buffer, while any other request hands the buffer to pageSourceCallback and then empties it
// for the next one.
void Vevovovir::savePageSource(QString html, bool isPageShot, bool isEvidence, bool isFullSource)
{
    const CaptureStepGuard::Outcome outcome =
        CaptureStepGuard(this).check(CaptureStepGuard::Page | CaptureStepGuard::Epoch);
    if (outcome == CaptureStepGuard::CaptureGone)
        return;
    if (outcome == CaptureStepGuard::PageRefused) {
        _jsWaiter->end(); // whoever waits for this source goes on
        return;
    }
    // The buffer keeps the longest source of the capture: a shorter one that
    // comes later never replaces it.
    if (html.size() > _sourceBuffer.size())
        _sourceBuffer = html;
    if (isEvidence && sourceUpdateCallback)
        sourceUpdateCallback(_sourceBuffer, parent());
    if (isPageShot) {
        qDebug() << "setPageShotSourceLength " << _sourceBuffer.size();
        setPageShotSourceLength(int(_sourceBuffer.size()));
        qInfo() << "Vevovovir::savepagesoyrce endWait ";
        _jsWaiter->end();
        qDebug() << "savePageSource return";
        return;
    }
    qDebug() << "Vevovovir::savePageSource " << isFullSource;
    if (pageSourceCallback)
        pageSourceCallback(_sourceBuffer, isPageShot, isEvidence, isFullSource, parent());
    qDebug() << "Vevovovir::savePageSource end";
    _sourceBuffer.clear();
    qInfo() << "Vevovovir::savepagesoyrce-1 endWait ";
    // Ended last, so that whoever waits goes on only after the callback has run and the buffer is
    // empty.
    _jsWaiter->end();
}

void Vevovovir::justTakeSource(const bool &pageShot, const bool &isEvidence)
{
    const QPointer<Vevovovir> self(this);
    const quint64 epoch = _captureEpoch;
    const bool wanted = pageShot || isEvidence;
    QString html;
    if (takeNativeHtml(html)) {
        savePageSource(html, pageShot, isEvidence, false);
        return;
    }
    // A capture that began meanwhile is not the one that failed.
    if (self && epoch == _captureEpoch && wanted && !_pageShotCancelled) {
        setPageShotCancelled(true);
        _endStatus = JavaScriptUnresponsive;
    }
}

void Vevovovir::takeSource(QVariant webLeft, QVariant webRight, bool pageShot, bool isEvidence)
{
    if (_noEvidence)
        return;
    // A new source request is not refused by the stop of a capture already closed.
    if (!isEvidence && _finalizeSent && !_pageShotFinalizing && !_captureStopReason.isEmpty())
        resetCaptureContext();
    qDebug() << "takeSource setWebViews";
    setWebViews(webLeft, webRight);
    justTakeSource(pageShot, isEvidence);
}

void Vevovovir::saveWebPage(QQuickWebEngineView *view)
{
    const QPointer<QQuickWebEngineView> target(view);
    const CaptureStepGuard::Outcome outcome = CaptureStepGuard(this).check(CaptureStepGuard::Page);
    if (outcome == CaptureStepGuard::CaptureGone)
        return;
    if (outcome == CaptureStepGuard::PageRefused) {
        emit mhtmlSourceSaved(); // a waiting takeMSHTML returns
        return;
    }
    if (!target)
        return;
    WebViewAdapter *adapter = WebViewAdapter::forView(target);
    const QString path = property("quillonMhtmlPath").toString();
    // An unset property reads as an empty string and selects the browser's own save-page route.
    if (path.isEmpty()) {
        // The browser's download handler accepts and names the save-page download.
        if (QQuickWebEngineAction *savePage = adapter->action(QQuickWebEngineView::SavePage))
            savePage->trigger();
        return;
    }
    // The engine saves this file itself: no request is pending for the browser's
    // download handler to take the save-page download as.
    _mshtmlRequestType = Enums::MSHTMLRequestTypes::None;
    // The watch is connected before the save starts, so its pageSaved signal cannot be missed.
    watchDirectSave(this, adapter, path);
    adapter->save(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
}

// Blocks until mhtmlSourceSaved, a cancel, the engine's destruction or the 30-second bound.
// Nothing is returned, so the caller cannot tell from the call itself which of these ended it.
void Vevovovir::takeMSHTML(QQuickWebEngineView *view, const Enums::MSHTMLRequestTypes &type)
{
    const CaptureStepGuard step(this);
    const QPointer<QQuickWebEngineView> target(view);
    if (!step.holds(CaptureStepGuard::Page))
        return;
    qDebug() << "Vevovovir::takeMSHTML";
    if (_noEvidence)
        return;
    _mhtmlDownloadRequested = false;
    _mshtmlRequestType = type;
    // Once the wait is over (saved, cancelled, bound reached) the save that is
    // still queued starts nothing: no stray save-page download follows.
    const auto pending = std::make_shared<bool>(true);
    QEventLoop loop;
    const auto over = [pending, &loop] {
        *pending = false;
        loop.quit();
    };
    connect(this, &Vevovovir::mhtmlSourceSaved, &loop, over);
    connect(this, &QObject::destroyed, &loop, over);
    connect(this, &Vevovovir::pageShotCancelledChanged, &loop, [this, over] {
        // The signal reports changes in both directions; only a change to cancelled ends the wait.
        if (_pageShotCancelled)
            over();
    });
    qDebug() << "trigger save" << target.data();
    const quint64 epoch = _captureEpoch;
    // Queued so that the save starts inside loop.exec(): a quit() issued before the loop runs
    // would have no effect, and the wait would then last until its bound.
    QMetaObject::invokeMethod(
        this,
        [this, pending, epoch, target] {
            if (!*pending)
                return;
            if (epoch == _captureEpoch && target && captureContextValid())
                saveWebPage(target);
            else
                emit mhtmlSourceSaved();
        },
        Qt::QueuedConnection);
    qDebug() << "trigger save lloop wait";
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, &loop] {
        if (loop.isRunning() && !_mhtmlDownloadRequested)
            qDebug() << "mshtml save faled no downlaod requested";
        // The timeout ends the wait through the same signal as a finished save.
        emit mhtmlSourceSaved();
    });
    timer->start(MhtmlTimeoutMs);
    loop.exec();
    // The timer is a child of the engine and dies with it, so neither it nor a member may be
    // touched before this test.
    if (!step.engineAlive())
        return;
    // Left running, the timer would later emit mhtmlSourceSaved and could end the wait of a
    // following request.
    timer->stop();
    timer->deleteLater();
    qDebug() << "trigger save lloop wait pass";
    _mshtmlRequestType = Enums::MSHTMLRequestTypes::None;
    qDebug() << "Vevovovir::takeMSHTML done";
}
