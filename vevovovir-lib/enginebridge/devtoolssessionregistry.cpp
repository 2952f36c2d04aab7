/*
 * Ties the engine's DevTools sessions to the registered profiles and views, and passes on the
 * events of sessions that belong to a profile. A target is matched by its browser context, which
 * is learned either from a probe page recognised by its URL or from a token written into a view
 * and read back over a session. While that is open a session is pending: it is set up and resumed
 * at once, but its events are held until observe() replays them or resolvePending() lets the
 * session go. Probes and tokens start once the engine has accepted auto-attach. Signals may lead
 * listeners back into this object, so tables are walked over copied keys and entries are looked up
 * again.
 */
#include "devtoolssessionregistry.h"

#include "devtoolsclient.h"
#include "profilecontextprobe.h"
#include "viewtoken.h"
#include "webviewadapter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebEnginePage>

namespace {

// One timer serves all probes and is restarted by each new one, so the wait counts from the last
// probe started.
constexpr int ProbeTimeoutMs = 15000;
// Bounds of the events held for a session whose profile is not yet known.
constexpr int MaxHeldEvents = 20000;
constexpr qint64 MaxHeldBytes = 64LL * 1024 * 1024;
// Checks for a view's token after the script that writes it was sent.
const QList<int> TokenChecksMs{100, 400, 1500, 4000};

const QString PageType = QStringLiteral("page");
// A dedicated worker's target has no Fetch domain (the engine answers "'Fetch.enable'
// wasn't found"): its requests are paused on the session of the page that started it.
const QString DedicatedWorkerType = QStringLiteral("worker");
// Targets the browser-level auto-attach reaches by itself; frames and dedicated
// workers come as children of these.
const QSet<QString> TopLevelTypes{PageType, QStringLiteral("service_worker"),
                                  QStringLiteral("shared_worker")};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

DevToolsSessionRegistry *DevToolsSessionRegistry::instance()
{
    static QPointer<DevToolsSessionRegistry> registry;
    if (!registry) {
        registry = new DevToolsSessionRegistry;
        registry->setParent(QCoreApplication::instance());
    }
    return registry;
}

DevToolsSessionRegistry::DevToolsSessionRegistry()
    : m_probeTimer(new QTimer(this))
{
    m_probeTimer->setSingleShot(true);
    connect(m_probeTimer, &QTimer::timeout, this, &DevToolsSessionRegistry::probeTimedOut);
    auto *client = DevToolsClient::instance();
    connect(client, &DevToolsClient::availabilityChanged, this,
            &DevToolsSessionRegistry::connectionChanged);
    connect(client, &DevToolsClient::eventReceived, this, &DevToolsSessionRegistry::clientEvent);
    // The signal tells only of later changes; a connection that is already up has to be started
    // here.
    if (client->isAvailable())
        start();
}

DevToolsSessionRegistry::~DevToolsSessionRegistry() = default;

void DevToolsSessionRegistry::registerProfile(QObject *profile, const QString &storageName)
{
    if (!profile || m_profiles.contains(profile))
        return;
    m_profiles[profile].storageName = storageName;
    // By the time destroyed is emitted the profile's own class is already torn down, so
    // unregisterProfile() uses the pointer as a key and calls nothing on it.
    connect(profile, &QObject::destroyed, this, [this, profile] { unregisterProfile(profile); });
    // Profiles registered earlier get their probe when auto-attach is accepted, in start().
    if (m_ready)
        startProbe(profile);
}

// Takes away all that refers to the profile: its contexts first, so that no target can be matched
// to it again, then its views and sessions. Its probe goes with the table entry.
void DevToolsSessionRegistry::unregisterProfile(QObject *profile)
{
    if (!m_profiles.remove(profile))
        return;
    for (auto it = m_contexts.begin(); it != m_contexts.end();)
        it = it.value() == profile ? m_contexts.erase(it) : std::next(it);
    const QList<QObject *> views = m_views.keys();
    for (QObject *view : views) {
        if (m_views.value(view).profile == profile)
            forgetView(view);
    }
    const QStringList sessions = m_sessions.keys();
    for (const QString &sessionId : sessions) {
        // An id whose session went with its parent earlier in the loop gives an empty Session
        // here, whose null profile does not match.
        const Session session = m_sessions.value(sessionId);
        if (session.profile == profile) {
            removeSession(sessionId, QStringLiteral("profile unregistered"));
            DevToolsClient::instance()->send(QStringLiteral("Target.detachFromTarget"),
                                             {{key("sessionId"), sessionId}});
        }
    }
    // This profile's probe may have been the last one out, in which case sessions of unknown
    // context need wait no longer.
    resolvePending();
}

void DevToolsSessionRegistry::registerView(QObject *view, QObject *profile)
{
    if (!view || m_views.contains(view))
        return;
    View &entry = m_views[view];
    entry.profile = profile;
    // A fresh UUID for each view, so a token read back from a page names one view.
    entry.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    connect(view, &QObject::destroyed, this, [this, view] { forgetView(view); });
    const auto loaded = [this, view] { viewLoaded(view); };
    if (auto *page = qobject_cast<QWebEnginePage *>(view))
        connect(page, &QWebEnginePage::loadFinished, this, loaded);
    else if (auto *quick = qobject_cast<QQuickWebEngineView *>(view))
        connect(quick, &QQuickWebEngineView::loadingChanged, this, loaded);
    // The page may have finished loading before it was registered, and then no load signal would
    // come. Before auto-attach is accepted this does nothing, and writeTokens() makes up for it.
    viewLoaded(view);
}

QString DevToolsSessionRegistry::sessionForView(QObject *view) const
{
    return m_views.value(view).sessionId;
}

QObject *DevToolsSessionRegistry::profileForSession(const QString &sessionId) const
{
    const auto it = m_sessions.constFind(sessionId);
    // A pending session counts as unknown here, so callers do not see a session before it is
    // settled. targetForSession() relies on the same test.
    return it == m_sessions.cend() || it->pending ? nullptr : it->profile;
}

QObject *DevToolsSessionRegistry::viewForSession(const QString &sessionId) const
{
    return m_sessions.value(sessionId).view;
}

QString DevToolsSessionRegistry::storageNameForProfile(QObject *profile) const
{
    const auto it = m_profiles.constFind(profile);
    return it == m_profiles.cend() ? QString() : it->storageName;
}

QString DevToolsSessionRegistry::targetForSession(const QString &sessionId) const
{
    return profileForSession(sessionId) ? m_sessions.value(sessionId).targetId : QString();
}

bool DevToolsSessionRegistry::isReady() const
{
    return m_ready;
}

// True once every capture command sent so far is answered and none was refused. With
// Network.enable and one added command the count goes 2, 1, 0; a command added later makes this
// false again until its own answer is in.
bool DevToolsSessionRegistry::isCaptureAcknowledged(const QString &sessionId) const
{
    const auto it = m_sessions.constFind(sessionId);
    return it != m_sessions.cend() && it->unanswered == 0 && it->refusal.isEmpty();
}

QString DevToolsSessionRegistry::captureRefusal(const QString &sessionId) const
{
    return m_sessions.value(sessionId).refusal;
}

// The command is kept for sessions to come and sent at once to those that exist. Pending ones are
// included, since they are set up before their profile is known.
void DevToolsSessionRegistry::addSessionSetup(const QString &method, const QJsonObject &params)
{
    m_setup.append({method, params});
    const QStringList sessions = m_sessions.keys();
    for (const QString &sessionId : sessions) {
        const Session &session = m_sessions[sessionId];
        if ((session.profile || session.pending) && takesCommand(session, method))
            sendCaptureCommand(sessionId, method, params);
    }
}

// For a "worker" session Fetch.enable gives false and Network.enable true; sessions of other types
// take every command.
bool DevToolsSessionRegistry::takesCommand(const Session &session, const QString &method)
{
    return session.type != DedicatedWorkerType || !method.startsWith(QLatin1String("Fetch."));
}

void DevToolsSessionRegistry::sendCaptureCommand(const QString &sessionId, const QString &method,
                                                 const QJsonObject &params)
{
    // Counted before sending, so the answer finds its command in the count. The session must
    // already be in the table, as operator[] would otherwise create an empty one.
    ++m_sessions[sessionId].unanswered;
    QPointer<DevToolsSessionRegistry> self(this);
    DevToolsClient::instance()->send(method, params, sessionId,
                                     [self, sessionId, method](const QJsonObject &,
                                                               const QString &error) {
                                         // The answer may come after the registry has been
                                         // deleted.
                                         if (self)
                                             self->captureCommandAnswered(sessionId, method, error);
                                     },
                                     DevToolsClient::Deadline::UntilDetached);
}

void DevToolsSessionRegistry::captureCommandAnswered(const QString &sessionId,
                                                     const QString &method, const QString &error)
{
    // A session gone meanwhile (detached, connection lost) has nothing to record.
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    --it->unanswered;
    // The first refusal is kept and logged; later ones for the same session still lower the count
    // and emit the signal.
    if (!error.isEmpty() && it->refusal.isEmpty()) {
        it->refusal = QStringLiteral("%1: %2").arg(method, error);
        qWarning().noquote() << "DevTools capture set-up not taken by the engine:" << it->refusal;
    }
    emit captureAnswered(sessionId);
}

void DevToolsSessionRegistry::start()
{
    auto *client = DevToolsClient::instance();
    // Discovery brings the targetCreated and targetInfoChanged events in which noteTargetInfo()
    // looks for the probes' URLs.
    client->send(QStringLiteral("Target.setDiscoverTargets"), {{key("discover"), true}});
    // Waiting for the debugger holds a new page until its Network.enable is in; it
    // lasts only as long as this connection, so a lost client never stalls a page.
    const QJsonObject autoAttach{{key("autoAttach"), true},
                                 {key("waitForDebuggerOnStart"), true},
                                 {key("flatten"), true}};
    client->send(QStringLiteral("Target.setAutoAttach"), autoAttach, {},
                 [this](const QJsonObject &, const QString &error) {
                     if (!error.isEmpty()) {
                         qWarning().noquote() << "DevTools auto-attach refused:" << error;
                         return;
                     }
                     // Set before the calls below, because viewLoaded() does nothing while this is
                     // false. Profiles and views registered before this point are caught up with
                     // here.
                     m_ready = true;
                     emit readyChanged(true);
                     for (QObject *profile : m_profiles.keys())
                         startProbe(profile);
                     writeTokens();
                 });
}

// On loss, sessions and probes go, while profiles, views and learned contexts stay. After a
// reconnection startProbe() therefore skips a profile whose context is known, and removeSession()
// has left the views unmapped so that their tokens are written again.
void DevToolsSessionRegistry::connectionChanged(bool available)
{
    if (available) {
        start();
        return;
    }
    const QStringList sessions = m_sessions.keys();
    for (const QString &sessionId : sessions)
        removeSession(sessionId, QStringLiteral("devtools connection lost"));
    // A probe page outliving the connection would only hold its profile.
    for (Profile &profile : m_profiles)
        profile.probe.reset();
    m_probeTimer->stop();
    if (m_ready) {
        m_ready = false;
        emit readyChanged(false);
    }
}

// Target events are taken from any level, including the browser's with its empty session id. Other
// events need a known session: sessionEvent() uses operator[], which would create an entry for a
// stray id.
void DevToolsSessionRegistry::clientEvent(const QString &sessionId, const QString &method,
                                          const QJsonObject &params)
{
    if (method.startsWith(QLatin1String("Target.")))
        targetEvent(sessionId, method, params);
    else if (m_sessions.contains(sessionId))
        sessionEvent(sessionId, method, params);
}

void DevToolsSessionRegistry::targetEvent(const QString &sessionId, const QString &method,
                                          const QJsonObject &params)
{
    if (method == QLatin1String("Target.attachedToTarget"))
        attached(sessionId, params);
    else if (method == QLatin1String("Target.detachedFromTarget"))
        removeSession(params.value(key("sessionId")).toString(), QStringLiteral("target detached"));
    else if (method == QLatin1String("Target.targetCreated")
             || method == QLatin1String("Target.targetInfoChanged"))
        noteTargetInfo(params.value(key("targetInfo")).toObject());
    else if (method == QLatin1String("Target.targetDestroyed"))
        m_probeTargets.remove(params.value(key("targetId")).toString());
    // Tested after the bookkeeping above, which may just have removed this very session.
    if (m_sessions.contains(sessionId)) {
        sessionEvent(sessionId, method, params);
        return;
    }
    // News of an observed target from the browser level (a crash, a new URL) comes
    // on the target's own session.
    const QString targetSession = m_sessionByTarget.value(
        params.value(key("targetId")).toString(),
        m_sessionByTarget.value(params.value(key("targetInfo")).toObject()
                                    .value(key("targetId")).toString()));
    // Some events carry the target id at the top of params and others inside targetInfo, so both
    // places were tried. An event that came on a session is not mirrored to the target's own.
    if (sessionId.isEmpty() && m_sessions.contains(targetSession))
        sessionEvent(targetSession, method, params);
}

void DevToolsSessionRegistry::sessionEvent(const QString &sessionId, const QString &method,
                                           const QJsonObject &params)
{
    Session &session = m_sessions[sessionId];
    // Contexts are noted for pending sessions too, since a token found in one of them can settle
    // the session.
    if (method == QLatin1String("Runtime.executionContextCreated"))
        isolatedContextCreated(sessionId, params.value(key("context")).toObject());
    else if (method == QLatin1String("Runtime.executionContextsCleared"))
        session.isolatedContexts.clear();
    if (!session.pending) {
        emit eventReceived(sessionId, method, params);
        return;
    }
    // Both limits are tested before adding: with 19999 events held one more goes in, and at 20000
    // the next is dropped. The byte total can pass its limit by the last event taken.
    if (session.held.size() >= MaxHeldEvents || session.heldBytes >= MaxHeldBytes) {
        // Logs the first drop and counts them all; observe() hands the count to listeners.
        if (!session.dropped++)
            qWarning().noquote() << "DevTools events of an unresolved session dropped from"
                                 << method;
        return;
    }
    session.heldBytes += QJsonDocument(params).toJson(QJsonDocument::Compact).size();
    session.held.append({method, params});
}

void DevToolsSessionRegistry::attached(const QString &parentId, const QJsonObject &params)
{
    const QString sessionId = params.value(key("sessionId")).toString();
    const QJsonObject info = params.value(key("targetInfo")).toObject();
    const bool waiting = params.value(key("waitingForDebugger")).toBool();
    const QString targetId = info.value(key("targetId")).toString();
    bool pending = false;
    QObject *profile = decide(parentId, info, &pending);
    // One session per target: a second attachment (a child seen twice, a race on
    // reconnection) is let go.
    if (m_sessionByTarget.contains(targetId) || m_probeTargets.contains(targetId)
        || (!profile && !pending)) {
        // The target is held by the debugger wait even when it is of no interest here, so it must
        // be resumed as well as detached.
        resumeAndDetach(sessionId, waiting);
        return;
    }
    Session &session = m_sessions[sessionId];
    session.targetId = targetId;
    session.type = info.value(key("type")).toString();
    session.contextId = info.value(key("browserContextId")).toString();
    session.parentId = parentId;
    session.pending = pending;
    m_sessionByTarget.insert(targetId, sessionId);
    // The commands go out before observe() announces the session, so a listener of sessionAttached
    // finds the capture set-up already sent.
    setUp(sessionId, session, waiting, profile != nullptr);
    if (profile)
        observe(sessionId, profile);
    // Comes last because it needs the session in the tables: if the URL is a probe's, the session
    // just made is found by its target and let go.
    noteTargetInfo(info);
}

// Three outcomes: a profile means observe now, null with pending set means hold, null without it
// means let go. An unknown context is held while some probe is out and let go when none is. A
// child takes over its parent's state, so a child of a pending parent is pending too.
QObject *DevToolsSessionRegistry::decide(const QString &parentId, const QJsonObject &targetInfo,
                                         bool *pending) const
{
    *pending = false;
    if (!parentId.isEmpty()) {
        const auto parent = m_sessions.constFind(parentId);
        if (parent == m_sessions.cend())
            return nullptr;
        *pending = parent->pending;
        return parent->profile;
    }
    QObject *profile = m_contexts.value(targetInfo.value(key("browserContextId")).toString());
    // A context learned from a view while its probe is still out: this target may be
    // the probe's own page, whose URL is not shown yet.
    if (profile && m_profiles.value(profile).probe) {
        *pending = true;
        return nullptr;
    }
    *pending = !profile && probesOut();
    return profile;
}

void DevToolsSessionRegistry::setUp(const QString &sessionId, const Session &session, bool waiting,
                                    bool observed)
{
    auto *client = DevToolsClient::instance();
    // This command and the consumers' set-up are counted for isCaptureAcknowledged(); the other
    // commands sent here are not.
    sendCaptureCommand(sessionId, QStringLiteral("Network.enable"),
                       {{key("maxTotalBufferSize"), MaxTotalBufferSize},
                        {key("maxResourceBufferSize"), MaxResourceBufferSize},
                        {key("maxPostDataSize"), MaxPostDataSize}});
    // Like Network.enable, answered only by the page's renderer, which a page not yet
    // navigated has not: no time-out.
    if (session.type == PageType && session.parentId.isEmpty())
        client->send(QStringLiteral("Runtime.enable"), {}, sessionId, {},
                     DevToolsClient::Deadline::UntilDetached);
    // Frames in other processes and workers of the page, in the same way.
    client->send(QStringLiteral("Target.setAutoAttach"),
                 {{key("autoAttach"), true}, {key("waitForDebuggerOnStart"), true},
                  {key("flatten"), true}},
                 sessionId);
    // The consumers' commands (a Fetch pause, say) must be in force before the
    // page's first document is requested, also while its profile is not known yet:
    // the page resumes at once, and the events it raises wait for the profile. One
    // that turns out unobserved is detached, which lets its paused requests go.
    if (observed || session.pending)
        sendSetup(sessionId);
    // Resuming must be the last command: a page let run earlier could make requests before the
    // capture commands are in force.
    if (waiting)
        client->send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId, {},
                     DevToolsClient::Deadline::UntilDetached);
}

void DevToolsSessionRegistry::sendSetup(const QString &sessionId)
{
    const Session session = m_sessions.value(sessionId);
    for (const auto &command : std::as_const(m_setup)) {
        if (takesCommand(session, command.first))
            sendCaptureCommand(sessionId, command.first, command.second);
    }
}

void DevToolsSessionRegistry::resumeAndDetach(const QString &sessionId, bool waiting)
{
    auto *client = DevToolsClient::instance();
    // Resumed first, because after the detach the session id can take no more commands. Callers
    // that pass false have a session that setUp() has already resumed.
    if (waiting)
        client->send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
    client->send(QStringLiteral("Target.detachFromTarget"), {{key("sessionId"), sessionId}});
}

// Settles a session and tells the listeners in a fixed order: sessionAttached, then the number of
// dropped events, then the held events as they came.
void DevToolsSessionRegistry::observe(const QString &sessionId, QObject *profile)
{
    Session &session = m_sessions[sessionId];
    session.profile = profile;
    session.pending = false;
    // The held events and the target id are taken out before the first signal, since a slot may
    // remove the session and leave the reference dangling.
    const QList<HeldEvent> held = std::exchange(session.held, {});
    const int dropped = std::exchange(session.dropped, 0);
    session.heldBytes = 0;
    const QString targetId = session.targetId;
    emit sessionAttached(sessionId, targetId, profile);
    if (dropped && m_sessions.contains(sessionId))
        emit eventsDropped(sessionId, dropped);
    for (const HeldEvent &event : held) {
        // A slot may have ended the session during the replay; the rest of its events are then not
        // handed on.
        if (!m_sessions.contains(sessionId))
            return;
        emit eventReceived(sessionId, event.method, event.params);
    }
}

// Erases the entry first and works from a copy, so the recursion and the listeners find the
// session gone. Children are removed before the parent's signal, so their sessionDetached comes
// first. An unknown id is ignored, which lets callers walk a list of ids that shrinks under them.
void DevToolsSessionRegistry::removeSession(const QString &sessionId, const QString &reason)
{
    const auto it = m_sessions.constFind(sessionId);
    if (it == m_sessions.cend())
        return;
    const Session session = *it;
    m_sessions.erase(it);
    // The target may by now be listed under another session, whose entry must stay.
    if (m_sessionByTarget.value(session.targetId) == sessionId)
        m_sessionByTarget.remove(session.targetId);
    if (session.view && m_views.contains(session.view))
        m_views[session.view].sessionId.clear();
    // Children go with their parent.
    const QStringList sessions = m_sessions.keys();
    for (const QString &child : sessions) {
        if (m_sessions.value(child).parentId == sessionId)
            removeSession(child, reason);
    }
    // Listeners were told of observed sessions, so one that is still pending or has no profile
    // ends without a signal.
    if (session.profile && !session.pending)
        emit sessionDetached(sessionId, reason);
}

// Looks for a probe's URL in any target news. On a match the target's browser context is the
// profile's, the probe has done its work, and the target is remembered so that it is not attached
// as a page.
void DevToolsSessionRegistry::noteTargetInfo(const QJsonObject &targetInfo)
{
    const QString url = targetInfo.value(key("url")).toString();
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it->probe && it->probe->url().toString() == url) {
            QObject *profile = it.key();
            // Dropped before resolvePending(), which holds back the profile's sessions as long as
            // its probe is set.
            it->probe.reset();
            learnContext(targetInfo.value(key("browserContextId")).toString(), profile);
            // The probe's own target is no page of the profile's user.
            const QString targetId = targetInfo.value(key("targetId")).toString();
            m_probeTargets.insert(targetId);
            const QString sessionId = m_sessionByTarget.value(targetId);
            if (!sessionId.isEmpty()) {
                // With profile and pending cleared, removeSession() stays silent about the probe's
                // page.
                m_sessions[sessionId].profile = nullptr;
                m_sessions[sessionId].pending = false;
                removeSession(sessionId, QStringLiteral("probe"));
                resumeAndDetach(sessionId, false);
            }
            resolvePending();
            return;
        }
    }
}

void DevToolsSessionRegistry::learnContext(const QString &contextId, QObject *profile)
{
    // The first profile found for a context keeps it. An empty id is refused because it would
    // match every target that reports no context.
    if (contextId.isEmpty() || !m_profiles.contains(profile) || m_contexts.value(contextId))
        return;
    m_contexts.insert(contextId, profile);
    attachExistingTargets(contextId);
}

void DevToolsSessionRegistry::attachExistingTargets(const QString &contextId)
{
    // Pages of the context that attached while it was unknown were let go; auto-attach
    // only reaches new targets, so those are attached again by hand.
    auto *client = DevToolsClient::instance();
    client->send(
        QStringLiteral("Target.getTargets"), {}, {},
        [this, contextId](const QJsonObject &result, const QString &error) {
            // The profile may have been unregistered while the list was on its way, which removes
            // the context.
            if (!error.isEmpty() || !m_contexts.contains(contextId))
                return;
            for (const auto &value : result.value(key("targetInfos")).toArray()) {
                const QJsonObject info = value.toObject();
                const QString targetId = info.value(key("targetId")).toString();
                if (info.value(key("browserContextId")).toString() != contextId
                    || !TopLevelTypes.contains(info.value(key("type")).toString())
                    || m_sessionByTarget.contains(targetId) || m_probeTargets.contains(targetId))
                    continue;
                // Needs no reply handler: the engine announces the new session with
                // Target.attachedToTarget, which goes through attached() like any other.
                DevToolsClient::instance()->send(
                    QStringLiteral("Target.attachToTarget"),
                    {{key("targetId"), targetId}, {key("flatten"), true}});
            }
        });
}

// Goes through the pending sessions again after a context was learned or a probe ended. With
// probes out for profiles A and B, finding A's context observes the sessions of that context,
// while those of unknown context wait for B. When B's probe ends too, whatever is still unknown is
// let go.
void DevToolsSessionRegistry::resolvePending()
{
    const bool probing = probesOut();
    const QStringList sessions = m_sessions.keys();
    for (const QString &sessionId : sessions) {
        // Looked up afresh for each id, because observing or removing one session can change the
        // table.
        const auto it = m_sessions.constFind(sessionId);
        if (it == m_sessions.cend() || !it->pending || !it->parentId.isEmpty())
            continue;
        QObject *profile = m_contexts.value(it->contextId);
        // Until the probe's URL shows which target is its page, only a view's own
        // page (found by its token) is known to be no probe.
        if (profile && m_profiles.value(profile).probe && !it->view)
            continue;
        if (profile) {
            observe(sessionId, profile);
        } else if (!probing) {
            // Takes the session's children along, so the pass below does not meet them.
            removeSession(sessionId, QStringLiteral("not observed"));
            resumeAndDetach(sessionId, false);
        }
    }
    // Children follow their parent's outcome.
    for (const QString &sessionId : m_sessions.keys()) {
        const Session child = m_sessions.value(sessionId);
        const auto parent = m_sessions.constFind(child.parentId);
        if (child.pending && parent != m_sessions.cend() && !parent->pending && parent->profile)
            observe(sessionId, parent->profile);
    }
}

// As long as this is true an unknown context may still prove to be a registered profile's, which
// is why its sessions are held.
bool DevToolsSessionRegistry::probesOut() const
{
    for (const Profile &profile : m_profiles) {
        if (profile.probe)
            return true;
    }
    return false;
}

void DevToolsSessionRegistry::probeTimedOut()
{
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it->probe) {
            qWarning().noquote() << "DevTools: no browser context found for profile"
                                 << it->storageName;
            // Giving up a probe does not shut the profile out: its context can still be learned
            // from a view's token in mapView().
            it->probe.reset();
        }
    }
    resolvePending();
}

// Does nothing when the profile's context is known or its probe is already out, so it may be
// called again after each reconnection.
void DevToolsSessionRegistry::startProbe(QObject *profile)
{
    for (auto it = m_contexts.cbegin(); it != m_contexts.cend(); ++it) {
        if (it.value() == profile)
            return;
    }
    if (m_profiles.value(profile).probe)
        return;
    auto probe = std::make_shared<ProfileContextProbe>(profile);
    if (!probe->isStarted()) {
        qWarning().noquote() << "DevTools: no probe page for profile" << profile;
        return;
    }
    m_profiles[profile].probe = std::move(probe);
    m_probeTimer->start(ProbeTimeoutMs);
}

void DevToolsSessionRegistry::isolatedContextCreated(const QString &sessionId,
                                                     const QJsonObject &context)
{
    Session &session = m_sessions[sessionId];
    const QJsonObject aux = context.value(key("auxData")).toObject();
    // Only the main frame's isolated worlds can hold a view's token.
    if (aux.value(key("type")).toString() != QLatin1String("isolated")
        || aux.value(key("frameId")).toString() != session.targetId)
        return;
    // A session that has its view needs no further token search.
    if (session.view)
        return;
    const int contextId = context.value(key("id")).toInt();
    // Kept even if the read below finds nothing, because the token may be written later and
    // viewLoaded() reads these contexts again.
    session.isolatedContexts.insert(contextId);
    if (hasUnmappedViews())
        readToken(sessionId, contextId);
}

// Evaluates the token expression in one isolated world and maps the session to the unmapped view
// with that token. An empty result is normal for worlds that hold no token. Several reads may be
// out for one session; once the first has matched, the others change nothing.
void DevToolsSessionRegistry::readToken(const QString &sessionId, int contextId)
{
    const QJsonObject params{{key("expression"), ViewToken::readExpression()},
                             {key("contextId"), contextId},
                             {key("returnByValue"), true},
                             {key("silent"), true}};
    DevToolsClient::instance()->send(
        QStringLiteral("Runtime.evaluate"), params, sessionId,
        [this, sessionId](const QJsonObject &result, const QString &error) {
            const QString token = ViewToken::fromEvaluation(result);
            if (!error.isEmpty() || token.isEmpty() || !m_sessions.contains(sessionId))
                return;
            for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
                if (it->token == token && it->sessionId.isEmpty()) {
                    mapView(it.key(), sessionId);
                    return;
                }
            }
        });
}

// Joins a view and a session, and through the view's profile learns the session's browser context,
// even if the probe has not been found.
void DevToolsSessionRegistry::mapView(QObject *view, const QString &sessionId)
{
    Session &session = m_sessions[sessionId];
    if (session.view)
        return;
    View &entry = m_views[view];
    entry.sessionId = sessionId;
    // Must be set before resolvePending(), which lets a session with a view through even while the
    // profile's probe is out.
    session.view = view;
    learnContext(session.contextId, entry.profile);
    session.isolatedContexts.clear();
    resolvePending();
    // Emitted after resolvePending(), so a pending session settled by this view is announced by
    // sessionAttached first.
    emit viewSessionKnown(view, sessionId);
}

void DevToolsSessionRegistry::writeTokens()
{
    const QList<QObject *> views = m_views.keys();
    for (QObject *view : views)
        viewLoaded(view);
}

// Runs on registration, on load signals and when auto-attach is accepted. It writes the token
// again each time until the view is mapped, since a new document may have replaced the one that
// held it.
void DevToolsSessionRegistry::viewLoaded(QObject *view)
{
    const auto it = m_views.constFind(view);
    if (it == m_views.cend() || !it->sessionId.isEmpty() || !m_ready)
        return;
    ViewToken::write(view, it->token);
    // The token's world may have existed before the token was written: read it again.
    for (int delay : TokenChecksMs) {
        // The checks fall 100, 400, 1500 and 4000 ms after the write, and those left over do
        // nothing once the view is mapped. The view pointer is used as a lookup key, so a view
        // deleted meanwhile is just not found.
        QTimer::singleShot(delay, this, [this, view] {
            if (!m_views.contains(view) || !m_views.value(view).sessionId.isEmpty())
                return;
            // Which session shows the view is not known yet, so the worlds of every session
            // without a view are read.
            for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
                if (!it->view) {
                    for (int contextId : it->isolatedContexts)
                        readToken(it.key(), contextId);
                }
            }
        });
    }
}

// Ends the view's part only: its session stays observed for the profile until the target goes. A
// second call for the same view takes an empty entry and changes nothing.
void DevToolsSessionRegistry::forgetView(QObject *view)
{
    const View entry = m_views.take(view);
    if (m_sessions.contains(entry.sessionId))
        m_sessions[entry.sessionId].view = nullptr;
}

// Lets isolatedContextCreated() spare the engine a script evaluation when every view has its
// session.
bool DevToolsSessionRegistry::hasUnmappedViews() const
{
    for (const View &view : m_views) {
        if (view.sessionId.isEmpty())
            return true;
    }
    return false;
}
