#pragma once

#include "vevovovirlib_global.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class ProfileContextProbe;
class QTimer;

// The DevTools sessions of the pages the layer observes. Every target is
// auto-attached in flat mode (waiting for the debugger while the connection is up,
// so nothing runs before Network.enable); a target of a registered profile gets
// Network.enable and is resumed with it, any other target is resumed and detached
// at once. Targets are tied to profiles by their browser context, which a hidden
// probe page of each registered profile names, and to views by a token the view's
// page holds in an isolated world (ViewToken).
// Runtime stays enabled on top-level page sessions: their execution contexts are
// how a view's token is found, also again after a reconnection.
// Pages loaded before isReady() are attached late, after their first requests:
// a view waits for its page to be observed (ViewAttachmentWait) before its first
// load. A view is found
// only when its profile is registered. Pages of a profile registered late (or
// registered again) are attached when its browser context becomes known, and
// observed from then on: what they did before is not seen. One session per target: a second
// attachment to a held target (a consumer's own Target.attachToTarget included) is
// detached at once, so consumers send through the registry's sessions.
// A target that attaches while a probe is still out is resumed with Network.enable
// and its events held (bounded) until its profile is known: then delivered through
// eventReceived, or dropped and the target detached. A view can name its profile's
// context before the probe page shows its URL: until the probe is found, the other
// pages of that context are held in the same way, so the probe's is never observed.
// Thread: GUI thread only.
class VEVOVOVIRLIB_EXPORT DevToolsSessionRegistry : public QObject
{
    Q_OBJECT

public:
    static DevToolsSessionRegistry *instance();
    ~DevToolsSessionRegistry() override;

    // Pages of a registered profile are observed (QQuickWebEngineProfile* or
    // QWebEngineProfile*, keyed by object; storageName is what requests report as
    // profileStorageName).
    void registerProfile(QObject *profile, const QString &storageName);
    void unregisterProfile(QObject *profile);
    // A view (QQuickWebEngineView* or QWebEnginePage*) whose target must be known
    // (TLS, frames).
    void registerView(QObject *view, QObject *profile);
    // Empty until known.
    QString sessionForView(QObject *view) const;
    // Null: not observed.
    QObject *profileForSession(const QString &sessionId) const;
    QObject *viewForSession(const QString &sessionId) const;

    // The storage name given for the profile; empty when not registered.
    QString storageNameForProfile(QObject *profile) const;
    // The target of an observed session; empty when not observed.
    QString targetForSession(const QString &sessionId) const;
    // Auto-attach is in force on the current connection.
    bool isReady() const;
    // The engine has answered the session's capture set-up (Network.enable and every
    // command of addSessionSetup, Fetch.enable among them) without error: until then
    // a request of its page may go unseen.
    bool isCaptureAcknowledged(const QString &sessionId) const;
    // Why the engine did not take the session's set-up (its error, "timeout", ...);
    // empty while no command of it failed.
    QString captureRefusal(const QString &sessionId) const;
    // A command every observed session gets before it resumes (after Network.enable),
    // e.g. a domain a consumer needs from the first request. Sessions already
    // observed get it at once. A target without the command's domain does not get it
    // (a dedicated worker has no Fetch: the page that started it pauses its requests).
    void addSessionSetup(const QString &method, const QJsonObject &params = {});

    // Network buffers of Network.enable, raised above the engine's defaults so that
    // bodies stay available (bytes).
    static constexpr qint64 MaxTotalBufferSize = 512LL * 1024 * 1024;
    static constexpr qint64 MaxResourceBufferSize = 100LL * 1024 * 1024;
    static constexpr qint64 MaxPostDataSize = 64LL * 1024 * 1024;

signals:
    void sessionAttached(const QString &sessionId, const QString &targetId, QObject *profile);
    void sessionDetached(const QString &sessionId, const QString &reason);
    void viewSessionKnown(QObject *view, const QString &sessionId);
    void readyChanged(bool ready);
    // The engine answered a command of the session's capture set-up.
    void captureAnswered(const QString &sessionId);
    // The events of observed sessions only, in order; held events of a session come
    // once its profile is known, before its later events. Browser-level target events
    // of an observed target (Target.targetCrashed, Target.targetInfoChanged, ...) come
    // on the target's session. Consumers listen here rather than to
    // DevToolsClient::eventReceived, which carries every target's news.
    void eventReceived(const QString &sessionId, const QString &method, const QJsonObject &params);
    // Events of a session held while its profile was unknown that found no room: its
    // record is incomplete. Comes after sessionAttached, before the held events.
    void eventsDropped(const QString &sessionId, int count);

private:
    struct HeldEvent
    {
        QString method;
        QJsonObject params;
    };
    struct Session
    {
        QString targetId;
        QString type;
        QString contextId;
        QString parentId;
        // Registered objects only: both are cleared when their object goes.
        QObject *profile = nullptr; // set once observed
        QObject *view = nullptr;
        bool pending = false;
        QList<HeldEvent> held;
        qint64 heldBytes = 0;
        int dropped = 0; // held events that found no room
        QSet<int> isolatedContexts;
        int unanswered = 0; // commands of the capture set-up without a reply yet
        QString refusal;
    };
    struct Profile
    {
        QString storageName;
        std::shared_ptr<ProfileContextProbe> probe;
    };
    struct View
    {
        QObject *profile = nullptr;
        QString token;
        QString sessionId;
    };

    DevToolsSessionRegistry();
    void start();
    void connectionChanged(bool available);
    void clientEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void targetEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void sessionEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void attached(const QString &parentId, const QJsonObject &params);
    QObject *decide(const QString &parentId, const QJsonObject &targetInfo, bool *pending) const;
    void setUp(const QString &sessionId, const Session &session, bool waiting, bool observed);
    void sendSetup(const QString &sessionId);
    // Whether the session's target has the command's domain.
    static bool takesCommand(const Session &session, const QString &method);
    void sendCaptureCommand(const QString &sessionId, const QString &method,
                            const QJsonObject &params);
    void captureCommandAnswered(const QString &sessionId, const QString &method,
                                const QString &error);
    void resumeAndDetach(const QString &sessionId, bool waiting);
    void observe(const QString &sessionId, QObject *profile);
    void removeSession(const QString &sessionId, const QString &reason);
    void noteTargetInfo(const QJsonObject &targetInfo);
    void learnContext(const QString &contextId, QObject *profile);
    void attachExistingTargets(const QString &contextId);
    void resolvePending();
    bool probesOut() const;
    void probeTimedOut();
    void startProbe(QObject *profile);
    void isolatedContextCreated(const QString &sessionId, const QJsonObject &context);
    void readToken(const QString &sessionId, int contextId);
    void mapView(QObject *view, const QString &sessionId);
    void writeTokens();
    void viewLoaded(QObject *view);
    void forgetView(QObject *view);
    bool hasUnmappedViews() const;

    QHash<QString, Session> m_sessions;         // by session id
    QHash<QString, QString> m_sessionByTarget;  // target id -> session id (dedupe)
    QSet<QString> m_probeTargets;               // never observed
    QHash<QObject *, Profile> m_profiles;
    QHash<QString, QObject *> m_contexts;      // browser context id -> registered profile
    QHash<QObject *, View> m_views;
    QList<QPair<QString, QJsonObject>> m_setup;
    QTimer *m_probeTimer = nullptr;
    bool m_ready = false;
};
