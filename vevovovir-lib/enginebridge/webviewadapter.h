#pragma once

#include "enginebridge/engineframe.h"
#include "vevovovirlib_global.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWebEngineDownloadRequest>

#include <functional>

class QQuickWebEngineDownloadRequest;
class ScriptResultRelay;

// What C++ code needs of a QML web view, in one place for every caller.
//
// Qt 6.4 from Debian declares QQuickWebEngineView only in a private header
// (qt6-webengine-private-dev). We compile against that header rather than go
// through the item's meta-object: callers get the real type (casts, enums such
// as RenderProcessTerminationStatus, the download request's view()), and a
// changed signature fails the build instead of failing a string look-up at run
// time. The header is tied to the exact Qt version, which the distribution
// fixes for us.
//
// The adapter adds what the view lacks from C++: scripts whose result comes
// back to a std::function (the view only takes a QML callback), and saving the
// page to a chosen path (6.4 has no save()). The rest forwards to the view.
//
// One adapter per view, a child of it (forView); GUI thread only.
class VEVOVOVIRLIB_EXPORT WebViewAdapter : public QObject
{
    Q_OBJECT

public:
    using ScriptResult = std::function<void(const QVariant &result)>;
    using SaveFormat = QWebEngineDownloadRequest::SavePageFormat;

    // The view's adapter, made on first use; null for a null view.
    static WebViewAdapter *forView(QQuickWebEngineView *view);

    QQuickWebEngineView *view() const;

    // Runs the script in the JavaScript world (0 = the page's own) of the main
    // frame. The callback gets the script's value; an invalid QVariant when the
    // script threw or returned undefined, or when the view was not made by QML
    // (it then has no engine to hand results to). It runs on the GUI thread
    // from the event loop, never from inside this call, and not at all when
    // the view, its renderer or the document goes away first.
    void runJavaScript(const QString &script, quint32 worldId, ScriptResult callback);

    QSizeF contentsSize() const;
    QPointF scrollPosition() const;
    QQuickWebEngineAction *action(QQuickWebEngineView::WebAction webAction) const;

    // Saves the page to filePath through the engine's save-page download: the
    // next save-page download of this view is given the path and format and
    // accepted here, and pageSaved reports the end. A handler connected to the
    // profile's downloadRequested before save() sees the request first; when
    // it takes or cancels it, pageSaved reports the failure. Nothing is
    // reported when the engine starts no download (callers bound their wait).
    void save(const QString &filePath,
              SaveFormat format = QWebEngineDownloadRequest::MimeHtmlSaveFormat);

    // The view's main frame (FrameTree::forView(view)->mainFrame(); the first call
    // registers the view and its profile with the session registry); an invalid frame
    // without a view. Valid while the view exists.
    EngineFrame mainFrame() const;

    // The operating-system process id of the view's renderer; 0 without one.
    // renderProcessPidChanged announces each new renderer and the drop to 0
    // when it dies (the engine's own signal stays silent in 6.4).
    qint64 renderProcessPid() const;

signals:
    void renderProcessTerminated(QQuickWebEngineView::RenderProcessTerminationStatus status,
                                 int exitCode);
    void renderProcessPidChanged(qint64 pid);
    void contentsSizeChanged(const QSizeF &size);
    void scrollPositionChanged(const QPointF &position);
    // The save asked for through save() ended; ok when the file is complete.
    void pageSaved(const QString &filePath, bool ok, const QString &error);

private:
    explicit WebViewAdapter(QQuickWebEngineView *view);

    void deliverScriptResult(quint64 requestId, const QVariant &result);
    void updateRenderProcessPid(qint64 pid);
    void takeSaveDownload(QQuickWebEngineDownloadRequest *download);
    void watchSaveDownload(QQuickWebEngineDownloadRequest *download, const QString &filePath);
    void failPendingSave(const QString &error);

    QPointer<QQuickWebEngineView> m_view;
    ScriptResultRelay *m_relay;
    qint64 m_renderProcessPid = 0; // as last announced
    QHash<quint64, ScriptResult> m_scriptCallbacks;
    quint64 m_nextRequestId = 1;
    QString m_savePath;
    SaveFormat m_saveFormat = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
    QMetaObject::Connection m_saveConnection;
};
