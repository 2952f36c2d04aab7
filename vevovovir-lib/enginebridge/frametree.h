#pragma once

#include "enginebridge/engineframe.h"
#include "vevovovirlib_global.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// The frames of one view's page, kept current from the engine's DevTools protocol (Qt 6.4
// has no frame API): Page.getFrameTree when the view's session is known, then the frame
// attach, navigate and detach events. Frames of another site live in their own renderer
// and DevTools target; their sessions are auto-attached from the page's session, so the
// tree spans them. Scripts run in a frame through Page.createIsolatedWorld and
// Runtime.evaluate in the session that owns the frame.
// The view's session becomes known some time after its first load; until then the tree holds
// the main frame alone and scripts for it wait (MainFrameWaitMs at most). A lost session or
// connection empties the tree, and handles of child frames taken before stay invalid.
// Frames of other sites attach before the view's session is known: they are noted from the
// first tree on, or from startTracking(), which the application calls at start-up so that a
// tree made at any time sees them. GUI thread only.
class VEVOVOVIRLIB_EXPORT FrameTree : public QObject
{
    Q_OBJECT

public:
    // The tree of a view (QQuickWebEngineView* or QWebEnginePage*), made on first use as a
    // child of the view; the view is registered with the session registry, and so is its
    // profile when it is not yet (the registry observes only pages that attach after their
    // profile was registered).
    static FrameTree *forView(QObject *view);
    ~FrameTree() override;

    // Starts noting the frame targets of every observed page (once the registry exists).
    static void startTracking();

    static constexpr int MainFrameWaitMs = 20000;

    EngineFrame mainFrame() const;
    // All frames, each before its children (pre-order; children in the order the engine
    // reported them, which is document order within one renderer).
    QList<EngineFrame> frames() const;

    // For EngineFrame.
    quint64 generation() const { return m_generation; }
    bool hasFrame(const QString &frameId) const;
    QString mainFrameId() const { return m_mainFrameId; }
    QString frameName(const QString &frameId) const;
    QString frameDocumentId(const QString &frameId) const;
    QUrl frameUrl(const QString &frameId) const;
    QUrl viewUrl() const;
    QStringList childFrameIds(const QString &frameId) const;
    // An empty frame id means the main frame.
    void runJavaScript(const QString &frameId, const QString &script, quint32 worldId,
                       const std::function<void(const QVariant &)> &callback) const;

signals:
    // A frame was added, removed or navigated, or the tree was emptied.
    void framesChanged();

private:
    struct PendingScript
    {
        quint64 id = 0;
        QString script;
        quint32 worldId = 0;
        std::function<void(const QVariant &)> callback;
    };
    struct Frame
    {
        QString parentId;
        QString name;
        QUrl url;
        QString loaderId; // of the current document; empty until the frame navigated
        QString sessionId; // the session whose renderer holds the frame's document
        QStringList children;
    };

    explicit FrameTree(QObject *view);
    void setPageSession(const QString &sessionId);
    void attachSession(const QString &sessionId);
    void eventReceived(const QString &sessionId, const QString &method, const QJsonObject &params);
    void childTargetAttached(const QString &parentSession, const QJsonObject &params);
    void addFrameTree(const QString &sessionId, const QJsonObject &tree);
    void frameAttached(const QString &sessionId, const QString &frameId, const QString &parentId);
    void frameNavigated(const QString &sessionId, const QJsonObject &frame);
    void removeFrame(const QString &frameId);
    void sessionGone(const QString &sessionId);
    void removeFramesOf(const QString &sessionId);
    void clear();
    void appendSubtree(const QString &frameId, QList<EngineFrame> &frames) const;
    void runInFrame(const QString &frameId, const QString &script, quint32 worldId,
                    const std::function<void(const QVariant &)> &callback) const;
    void runMainFrameScripts();
    void expireMainFrameScript(quint64 id);

    QObject *m_view = nullptr;
    QString m_pageSession;
    QSet<QString> m_sessions; // the page's session and those of its frames' targets
    QHash<QString, Frame> m_frames;
    QString m_mainFrameId;
    quint64 m_generation = 1;
    // Scripts for the main frame waiting for the page's description.
    mutable QList<PendingScript> m_mainFrameScripts;
    mutable quint64 m_nextScriptId = 1;
};
