/*
 * Wraps one web view for C++ callers: it forwards plain queries, tracks the renderer's process id
 * and turns two engine round trips, script results and page saves, into a callback and a signal. A
 * script's callback is parked under a request id, comes back through the relay with that id and is
 * run later from the event loop. A save parks its path and format until the matching download
 * request arrives on the profile. The death of the renderer discards the parked callbacks, while a
 * parked save stays.
 */
#include "enginebridge/webviewadapter.h"

#include "enginebridge/frametree.h"
#include "enginebridge/scriptresultrelay.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QDebug>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>

WebViewAdapter *WebViewAdapter::forView(QQuickWebEngineView *view)
{
    if (!view)
        return nullptr;
    // Direct children only, so the adapter of another view nested inside this one is not mistaken
    // for its own. The constructor makes the view the parent, which is how the next call finds the
    // adapter again.
    auto *adapter = view->findChild<WebViewAdapter *>(QString(), Qt::FindDirectChildrenOnly);
    return adapter ? adapter : new WebViewAdapter(view);
}

WebViewAdapter::WebViewAdapter(QQuickWebEngineView *view)
    : QObject(view)
    , m_view(view)
    , m_relay(new ScriptResultRelay(this))
    , m_renderProcessPid(view->renderProcessPid())
{
    connect(m_relay, &ScriptResultRelay::delivered, this, &WebViewAdapter::deliverScriptResult);
    connect(view, &QQuickWebEngineView::renderProcessTerminated, this,
            [this](QQuickWebEngineView::RenderProcessTerminationStatus status, int exitCode) {
                // The engine drops the scripts the renderer was running.
                m_scriptCallbacks.clear();
                // Emitted after the callbacks are cleared, so a script that a slot starts from
                // here keeps its entry. Listeners hear of the termination before the process id
                // drops to 0.
                emit renderProcessTerminated(status, exitCode);
                updateRenderProcessPid(0);
            });
    // The engine of 6.4 does not announce new renderers: look whenever a load
    // moves on, which is when a renderer starts or is swapped for another.
    const auto refresh = [this] { updateRenderProcessPid(m_view->renderProcessPid()); };
    // Several of these signals fire during one load; updateRenderProcessPid drops the repeats.
    connect(view, &QQuickWebEngineView::renderProcessPidChanged, this, refresh);
    connect(view, &QQuickWebEngineView::loadingChanged, this, refresh);
    connect(view, &QQuickWebEngineView::loadProgressChanged, this, refresh);
    connect(view, &QQuickWebEngineView::urlChanged, this, refresh);
    connect(view, &QQuickWebEngineView::contentsSizeChanged, this,
            &WebViewAdapter::contentsSizeChanged);
    connect(view, &QQuickWebEngineView::scrollPositionChanged, this,
            &WebViewAdapter::scrollPositionChanged);
}

QQuickWebEngineView *WebViewAdapter::view() const
{
    return m_view;
}

void WebViewAdapter::runJavaScript(const QString &script, quint32 worldId, ScriptResult callback)
{
    if (!m_view)
        return;
    if (!callback) {
        m_view->runJavaScript(script, worldId);
        return;
    }
    // The view hands results to the QML engine it was made by and crashes
    // without one; every view of the suite comes from QML.
    QQmlEngine *engine = qmlEngine(m_view);
    if (!engine) {
        qWarning() << "Web view without a QML engine cannot return script results";
        m_view->runJavaScript(script, worldId);
        // Queued, so that the caller sees the same timing as with a real result. With the adapter
        // as context, the call is dropped if the adapter is destroyed first.
        QMetaObject::invokeMethod(this, [callback] { callback(QVariant()); },
                                  Qt::QueuedConnection);
        return;
    }
    const quint64 requestId = m_nextRequestId++;
    // Stored before the script starts, because deliverScriptResult ignores an id it cannot find.
    m_scriptCallbacks.insert(requestId, std::move(callback));
    m_view->runJavaScript(script, worldId, m_relay->callbackFor(engine, requestId));
}

QSizeF WebViewAdapter::contentsSize() const
{
    return m_view ? m_view->contentsSize() : QSizeF();
}

QPointF WebViewAdapter::scrollPosition() const
{
    return m_view ? m_view->scrollPosition() : QPointF();
}

QQuickWebEngineAction *WebViewAdapter::action(QQuickWebEngineView::WebAction webAction) const
{
    return m_view ? m_view->action(webAction) : nullptr;
}

EngineFrame WebViewAdapter::mainFrame() const
{
    return m_view ? FrameTree::forView(m_view)->mainFrame() : EngineFrame();
}

qint64 WebViewAdapter::renderProcessPid() const
{
    // Read live from the view, so it can be ahead of m_renderProcessPid, which holds the last
    // announced value.
    return m_view ? m_view->renderProcessPid() : 0;
}

void WebViewAdapter::updateRenderProcessPid(qint64 pid)
{
    // For example, a load that reports 4100 on four signals after 0 gives one announcement. The
    // new value is stored before the signal, so a slot that leads back here with the same id stops
    // at this check.
    if (pid == m_renderProcessPid)
        return;
    m_renderProcessPid = pid;
    emit renderProcessPidChanged(pid);
}

void WebViewAdapter::save(const QString &filePath, SaveFormat format)
{
    if (!m_view)
        return;
    // A non-empty path marks a save still waiting for its download. One already accepted has
    // cleared it and goes on under its own watcher.
    if (!m_savePath.isEmpty())
        failPendingSave(QStringLiteral("superseded by a later save"));
    m_savePath = QFileInfo(filePath).absoluteFilePath();
    m_saveFormat = format;
    // Connected before the action is triggered so that the request cannot be missed, and for this
    // one save only.
    m_saveConnection = connect(m_view->profile(), &QQuickWebEngineProfile::downloadRequested,
                               this, &WebViewAdapter::takeSaveDownload);
    m_view->triggerWebAction(QQuickWebEngineView::SavePage);
}

void WebViewAdapter::takeSaveDownload(QQuickWebEngineDownloadRequest *download)
{
    // The profile announces the downloads of all its views, ordinary files included. Returning
    // here keeps the connection waiting for the right one.
    if (!download->isSavePageDownload() || download->view() != m_view)
        return;
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested) {
        failPendingSave(QStringLiteral("the save-page download was taken by another handler"));
        return;
    }
    const QString filePath = m_savePath;
    // From here on the save is no longer pending: later save-page downloads of this view pass
    // untouched until save() is called again.
    disconnect(m_saveConnection);
    m_savePath.clear();
    const QFileInfo target(filePath);
    // Directory, name and format take effect only while the request is not yet accepted, so
    // accept() comes last, after the watcher is in place.
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->setSavePageFormat(m_saveFormat);
    watchSaveDownload(download, filePath);
    download->accept();
}

void WebViewAdapter::watchSaveDownload(QQuickWebEngineDownloadRequest *download,
                                       const QString &filePath)
{
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download, filePath] {
                if (!download->isFinished())
                    return;
                // A cancelled or interrupted download finishes too, and is reported as not ok with
                // the engine's reason.
                const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
                emit pageSaved(filePath, ok, ok ? QString() : download->interruptReasonString());
            });
}

void WebViewAdapter::failPendingSave(const QString &error)
{
    // Copied first, since the member is emptied before the signal needs the path.
    const QString filePath = m_savePath;
    disconnect(m_saveConnection);
    m_savePath.clear();
    emit pageSaved(filePath, false, error);
}

void WebViewAdapter::deliverScriptResult(quint64 requestId, const QVariant &result)
{
    if (!m_scriptCallbacks.contains(requestId))
        return;
    // The view calls back from inside its own code: run the caller's function
    // from the event loop, where it may even delete the view.
    QMetaObject::invokeMethod(
        this,
        [this, requestId, result] {
            // Taking the entry out makes the callback run once. If the renderer died after this
            // was queued, the entry is gone and take() gives an empty function. The local copy
            // outlives the adapter should the callback delete the view, and nothing after it
            // touches a member.
            ScriptResult callback = m_scriptCallbacks.take(requestId);
            if (callback)
                callback(result);
        },
        Qt::QueuedConnection);
}
