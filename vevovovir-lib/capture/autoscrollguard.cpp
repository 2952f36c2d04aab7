/*
 * Sends guard scripts to the page one at a time and holds the caller in a nested event loop until
 * a reply, the deadline, a stop or disposal settles the request. begin() resets the run, hooks the
 * view's signals and sends the first script. Replies go through onReply() and acceptStatus(), and
 * failures end in stop(). Run id, epoch and sequence tie a reply to its request, so a late one is
 * dropped. Other code runs inside those loops, so the state is checked again after a wait.
 */
#include "capture/autoscrollguard.h"

#include "capture/capturelog.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/filesystemutil.h"
#include "foundation/scriptliteral.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

namespace {

// Scripts in different worlds do not see each other's globals, so evaluate() and the clean-up in
// dispose() must use the same one to reach the guard object.
constexpr quint32 GuardWorld = 42;

} // namespace

void AutoscrollGuard::GuardRequest::complete(bool value)
{
    // The first result wins, so a reply after a failure changes nothing. The loops live on the
    // stacks of their waiters, hence the guarded pointers.
    if (done)
        return;
    ok = value;
    done = true;
    for (const QPointer<QEventLoop> &loop : std::as_const(waiting)) {
        if (loop)
            loop->quit();
    }
}

AutoscrollGuard::AutoscrollGuard(QObject *parent)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    m_deadline.setInterval(300000);
    connect(&m_deadline, &QTimer::timeout, this, [this] { onDeadline(); });
}

AutoscrollGuard::~AutoscrollGuard()
{
    // No waiter may stay blocked on a guard that is gone.
    dispose();
}

void AutoscrollGuard::setResponseDeadline(int ms)
{
    m_deadline.setInterval(ms);
}

bool AutoscrollGuard::begin(QQuickWebEngineView *view, bool elementMode,
                            std::function<void(QString)> onStop)
{
    // Must come before the fields are overwritten: it fails the old run's pending request, drops
    // the connections to the old view and cleans up in that view while m_view still points to it.
    dispose();
    m_view = view;
    this->onStop = std::move(onStop);
    m_stopReason.clear();
    lastObservedClick = 0;
    droppedReported = 0;
    runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_active = true;
    if (!view) {
        // m_active is already true here, because stop() would otherwise return early and onStop
        // would not hear of the missing view.
        stop(QStringLiteral("view-unavailable"));
        return false;
    }
    watchView();
    return evaluate(guardScript(elementMode), QStringLiteral("begin"));
}

QString AutoscrollGuard::guardScript(bool elementMode) const
{
    const QString runLiteral = ScriptLiteral::string(runId);
    return QString::fromUtf8(FileSystemUtil::readFile(QStringLiteral(":/autoscrollguard.js")))
        + QStringLiteral("(%1, %2);").arg(runLiteral,
                                          elementMode ? QStringLiteral("true")
                                                      : QStringLiteral("false"));
}

void AutoscrollGuard::watchView()
{
    QQuickWebEngineView *view = m_view;
    m_connections.append(connect(view, &QQuickWebEngineView::navigationRequested, this,
                                 [this](QWebEngineNavigationRequest *request) {
                                     // m_active stays true after a stop, so later main-frame
                                     // navigations are still rejected, although stop() ignores the
                                     // repeated reason.
                                     if (!m_active || !request->isMainFrame())
                                         return;
                                     request->reject();
                                     stop(QStringLiteral("main-frame-navigation-blocked"));
                                 }));
    m_connections.append(connect(view, &QQuickWebEngineView::loadingChanged, this,
                                 [this](const QWebEngineLoadingInfo &info) {
                                     if (m_active
                                         && info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                                         stop(QStringLiteral("document-reload-started"));
                                 }));
    m_connections.append(connect(view, &QQuickWebEngineView::renderProcessTerminated, this,
                                 [this] { stop(QStringLiteral("renderer-terminated")); }));
    m_connections.append(connect(view, &QObject::destroyed, this,
                                 [this] { stop(QStringLiteral("view-destroyed")); }));
}

bool AutoscrollGuard::evaluate(const QString &script, const QString &operation)
{
    if (!m_view || !m_active || !m_stopReason.isEmpty())
        return false;
    // A nested call while a request is open does not send its own script; it shares the outcome of
    // the open one. A "status" call during "begin" thus returns what "begin" returns.
    if (m_request)
        return waitForReply(m_request); // a copy: the reply clears m_request
    auto request = std::make_shared<GuardRequest>();
    request->runId = runId;
    request->operation = operation;
    request->epoch = m_epoch;
    request->sequence = ++m_sequence;
    request->elapsed.start();
    m_request = request;
    m_deadline.start();
    // The reply may arrive after the guard was destroyed. The callback holds the request by shared
    // pointer and the guard by a pointer that turns null.
    QPointer<AutoscrollGuard> self(this);
    WebViewAdapter::forView(m_view)->runJavaScript(
        script, GuardWorld, [self, request](const QVariant &result) {
            if (self)
                self->onReply(request, result);
        });
    return waitForReply(request);
}

bool AutoscrollGuard::waitForReply(std::shared_ptr<GuardRequest> request)
{
    QPointer<AutoscrollGuard> self(this);
    // A request that is already done must not enter the loop: quit() would have been called before
    // exec(), and nothing would end the wait.
    if (!request->done) {
        QEventLoop loop;
        request->waiting.append(&loop);
        loop.exec();
    }
    // self is tested before the members, as the guard may have been deleted while the loop ran. A
    // reply that was good still counts as a failure if the run was stopped or replaced before this
    // waiter resumed.
    return request->done && request->ok && self && m_active && request->epoch == m_epoch
        && request->runId == runId && m_stopReason.isEmpty();
}

bool AutoscrollGuard::isCurrent(const std::shared_ptr<GuardRequest> &request) const
{
    return request && !request->done && m_active && m_stopReason.isEmpty()
        && request->epoch == m_epoch && request->runId == runId
        && request->sequence == m_sequence && m_request == request;
}

void AutoscrollGuard::onReply(const std::shared_ptr<GuardRequest> &request,
                              const QVariant &result)
{
    if (!isCurrent(request))
        return;
    // On false, stop() has already run and failed the request, so the waiters are released and
    // nothing is left to do here.
    if (!acceptStatus(result))
        return;
    if (!isCurrent(request))
        return;
    const qint64 elapsed = request->elapsed.elapsed();
    // A slow reply is logged but still accepted: 1999 ms passes silently, 2000 ms is reported.
    if (elapsed >= 2000) {
        qCInfo(lcBrowserCapture) << "Autoscroll guard response recovered"
                                 << "operation=" << request->operation << "run="
                                 << request->runId << "elapsedMs=" << elapsed
                                 << "lastObservedClick=" << lastObservedClick;
    }
    m_deadline.stop();
    // Cleared so that the next evaluate() sends its own script instead of joining this finished
    // request.
    m_request.reset();
    request->complete(true);
}

void AutoscrollGuard::onDeadline()
{
    if (!isCurrent(m_request))
        return;
    qCWarning(lcBrowserCapture) << "Autoscroll guard response deadline"
                                << "operation=" << m_request->operation << "run="
                                << m_request->runId << "elapsedMs="
                                << m_request->elapsed.elapsed()
                                << "lastObservedClick=" << lastObservedClick;
    stop(QStringLiteral("guard-unresponsive"));
}

bool AutoscrollGuard::acceptStatus(const QVariant &status)
{
    const QVariantMap map = status.toMap();
    // A result that is not a map converts to an empty one, whose empty run differs from the run's
    // UUID. A page that lost its guard object and returns nothing therefore ends here too.
    if (map.value(QStringLiteral("run")).toString() != runId) {
        stop(QStringLiteral("guard-context-lost"));
        return false;
    }
    logEvents(map);
    lastObservedClick =
        map.value(QStringLiteral("lastClick")).toMap().value(QStringLiteral("sequence")).toInt();
    if (map.value(QStringLiteral("ok")).toBool()) {
        m_geometry = map.value(QStringLiteral("geometry")).toMap();
        return true;
    }
    // The reason may be empty, in which case stop() records "guard-unavailable".
    stop(map.value(QStringLiteral("reason")).toString());
    return false;
}

void AutoscrollGuard::logEvents(const QVariantMap &status)
{
    const QVariantList events = status.value(QStringLiteral("events")).toList();
    for (const QVariant &event : events) {
        const QJsonObject entry = QJsonObject::fromVariantMap(event.toMap());
        qCInfo(lcBrowserCapture).noquote()
            << "Autoscroll action"
            << QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
    }
    const int dropped = status.value(QStringLiteral("dropped")).toInt();
    // Warns only when the count exceeds the highest one reported in this run: replies carrying 3,
    // 3 and 5 give two warnings.
    if (dropped > droppedReported) {
        qCWarning(lcBrowserCapture) << "Autoscroll action buffer overflow run=" + runId
                                    << "dropped=" << dropped;
        droppedReported = dropped;
    }
}

void AutoscrollGuard::stop(const QString &reason)
{
    // Keeps the first reason and makes nested calls harmless: a second failure, or a stop raised
    // from onStop, returns here.
    if (!m_active || !m_stopReason.isEmpty())
        return;
    m_stopReason = reason.isEmpty() ? QStringLiteral("guard-unavailable") : reason;
    // The epoch moves before the waiters are released, so the stopped request no longer matches in
    // isCurrent() or waitForReply().
    ++m_epoch;
    failPending();
    qWarning().noquote() << "Autoscroll guard stopped run=" + runId
                         << "reason=" + m_stopReason << "lastObservedClick=" << lastObservedClick;
    // Called last, so the handler finds the reason recorded, the deadline stopped and the pending
    // request failed.
    if (onStop)
        onStop(m_stopReason);
}

void AutoscrollGuard::failPending()
{
    m_deadline.stop();
    // The local pointer keeps the request alive through complete(), while m_request is already
    // empty.
    const std::shared_ptr<GuardRequest> request = std::move(m_request);
    m_request.reset();
    if (request)
        request->complete(false);
}

void AutoscrollGuard::dispose()
{
    // Cleared first, which turns stop() into a no-op: disposal releases the waiters with false but
    // does not call onStop. Repeated calls are fine, as a null view skips the page clean-up.
    m_active = false;
    m_geometry.clear();
    ++m_epoch;
    failPending();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_view) {
        m_view->runJavaScript(
            QStringLiteral(
                "if(window.__zkqAutoscrollGuard) window.__zkqAutoscrollGuard.dispose();"),
            GuardWorld);
    }
    m_view = nullptr;
}

bool AutoscrollGuard::isActive() const { return m_active; }
// Outlives dispose(), so the reason can still be read after the run; begin() clears it.
QString AutoscrollGuard::stopReason() const { return m_stopReason; }
QVariantMap AutoscrollGuard::geometry() const { return m_geometry; }
bool AutoscrollGuard::hasPendingRequest() const { return m_request != nullptr; }
