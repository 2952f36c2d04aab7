/*
 * Keeps a flat table of frames by id, fed from DevTools, and answers the questions of EngineFrame
 * handles from it. Once the registry knows a session for the view, setPageSession enters it, and
 * attachSession asks for that session's frame tree and follows the sessions below it. Replies and
 * events both end in frameAttached or frameNavigated, so either may come first. Detached frames,
 * crashed renderers and lost sessions lead to removeFrame or clear. Scripts for a main frame not
 * yet described wait in m_mainFrameScripts until frameNavigated learns its id or a timer expires
 * them.
 */
#include "enginebridge/frametree.h"

#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/frametargetindex.h"
#include "enginebridge/observedprofile.h"

#include <QJsonArray>
#include <QTimer>
#include <QWebEnginePage>
#include <QtNumeric>

namespace {

// The completion value of a Runtime.evaluate reply made with returnByValue; an invalid
// value for an exception or a value JSON cannot carry.
QVariant completionValue(const QJsonObject &reply)
{
    // An exception reply carries a result too, the thrown object, so this test comes before the
    // result is read.
    if (reply.contains(QLatin1String("exceptionDetails")))
        return {};
    const QJsonObject remote = reply.value(QLatin1String("result")).toObject();
    // Tests for the key, not the value: a script that yields null gives a valid variant holding
    // null, while undefined has no such key and ends as an invalid variant.
    if (remote.contains(QLatin1String("value")))
        return remote.value(QLatin1String("value")).toVariant();
    // Numbers without a JSON form arrive as text. Other text, such as a BigInt's 10n, falls
    // through to the invalid variant.
    const QString special = remote.value(QLatin1String("unserializableValue")).toString();
    if (special == QLatin1String("NaN"))
        return qQNaN();
    if (special == QLatin1String("Infinity"))
        return qInf();
    if (special == QLatin1String("-Infinity"))
        return -qInf();
    if (special == QLatin1String("-0"))
        return -0.0;
    return {};
}

QString frameIdOf(const QJsonObject &object)
{
    return object.value(QLatin1String("frameId")).toString();
}

} // namespace

void FrameTree::startTracking()
{
    FrameTargetIndex::instance();
}

FrameTree *FrameTree::forView(QObject *view)
{
    if (!view)
        return nullptr;
    // The view's child list is the only record of its tree, so later calls find the first one.
    if (auto *tree = view->findChild<FrameTree *>(QString(), Qt::FindDirectChildrenOnly))
        return tree;
    return new FrameTree(view);
}

FrameTree::FrameTree(QObject *view)
    : QObject(view)
    , m_view(view)
{
    // The index comes before this tree's own connections: Qt calls slots in the order they were
    // connected, and childTargetAttached relies on the index having noted a target first.
    startTracking();
    auto *registry = DevToolsSessionRegistry::instance();
    connect(registry, &DevToolsSessionRegistry::viewSessionKnown, this,
            [this](QObject *known, const QString &sessionId) {
                // The signal covers other views as well. A repeat of the current session is
                // ignored because setPageSession would empty the tree.
                if (known == m_view && sessionId != m_pageSession)
                    setPageSession(sessionId);
            });
    connect(registry, &DevToolsSessionRegistry::sessionDetached, this,
            [this](const QString &sessionId) {
                sessionGone(sessionId);
                // Losing the page's session drops the frames of the child sessions too, and
                // forgets the id, so the next viewSessionKnown is taken up even if it names the
                // same session.
                if (sessionId == m_pageSession)
                    clear();
            });
    connect(registry, &DevToolsSessionRegistry::eventReceived, this, &FrameTree::eventReceived);
    QObject *profile = ObservedProfile::ofView(view);
    ObservedProfile::ensureRegistered(profile);
    registry->registerView(view, profile);
    const QString sessionId = registry->sessionForView(view);
    if (!sessionId.isEmpty())
        setPageSession(sessionId);
}

FrameTree::~FrameTree()
{
    // Scripts still waiting get their invalid result from the event loop. The timers have no
    // context object and the callback is copied, so they run after the tree is gone.
    for (const PendingScript &pending : std::as_const(m_mainFrameScripts)) {
        if (pending.callback)
            QTimer::singleShot(0, [callback = pending.callback] { callback(QVariant()); });
    }
}

EngineFrame FrameTree::mainFrame() const
{
    return EngineFrame(this);
}

QList<EngineFrame> FrameTree::frames() const
{
    QList<EngineFrame> frames{mainFrame()};
    // While the main frame is unknown its id has no entry, so the list is the main frame's handle
    // alone.
    for (const QString &child : childFrameIds(m_mainFrameId))
        appendSubtree(child, frames);
    return frames;
}

bool FrameTree::hasFrame(const QString &frameId) const
{
    return !frameId.isEmpty() && m_frames.contains(frameId);
}

QString FrameTree::frameName(const QString &frameId) const
{
    // value() returns a default Frame for an unknown id, so this and the getters below give empty
    // results and add no entry to the table.
    return m_frames.value(frameId).name;
}

QString FrameTree::frameDocumentId(const QString &frameId) const
{
    return m_frames.value(frameId).loaderId;
}

QUrl FrameTree::frameUrl(const QString &frameId) const
{
    return m_frames.value(frameId).url;
}

QUrl FrameTree::viewUrl() const
{
    if (auto *page = qobject_cast<QWebEnginePage *>(m_view))
        return page->url();
    return m_view->property("url").toUrl();
}

QStringList FrameTree::childFrameIds(const QString &frameId) const
{
    return m_frames.value(frameId).children;
}

void FrameTree::runJavaScript(const QString &frameId, const QString &script, quint32 worldId,
                              const std::function<void(const QVariant &)> &callback) const
{
    if (!frameId.isEmpty()) {
        runInFrame(frameId, script, worldId, callback);
        return;
    }
    if (hasFrame(m_mainFrameId)) {
        runInFrame(m_mainFrameId, script, worldId, callback);
        return;
    }
    // The number lets the timer find this one script later, whatever was queued or run in between.
    const quint64 id = m_nextScriptId++;
    m_mainFrameScripts.append({id, script, worldId, callback});
    auto *tree = const_cast<FrameTree *>(this);
    // The tree is the timer's context, so no timer fires after its destruction; the destructor
    // answers those scripts instead.
    QTimer::singleShot(MainFrameWaitMs, tree, [tree, id] { tree->expireMainFrameScript(id); });
}

void FrameTree::runInFrame(const QString &frameId, const QString &script, quint32 worldId,
                           const std::function<void(const QVariant &)> &callback) const
{
    auto *client = DevToolsClient::instance();
    // The session is read at the time of the call, since a frame that moves to another renderer
    // changes its session.
    const QString sessionId = m_frames.value(frameId).sessionId;
    const QJsonObject world{{QStringLiteral("frameId"), frameId},
                            {QStringLiteral("worldName"), QStringLiteral("world-%1").arg(worldId)}};
    // Two round trips: the first makes the world, for example world-1 for worldId 1, and returns
    // its context id; the second evaluates the script there. The lambdas hold copies and not the
    // tree, so an answer still reaches the callback after the tree is gone.
    client->send(QStringLiteral("Page.createIsolatedWorld"), world, sessionId,
                 [client, sessionId, script, callback](const QJsonObject &result,
                                                       const QString &error) {
        if (!error.isEmpty()) {
            if (callback)
                callback(QVariant());
            return;
        }
        const QJsonObject evaluation{
            {QStringLiteral("expression"), script},
            {QStringLiteral("contextId"), result.value(QLatin1String("executionContextId"))},
            {QStringLiteral("returnByValue"), true}};
        client->send(QStringLiteral("Runtime.evaluate"), evaluation, sessionId,
                     [callback](const QJsonObject &reply, const QString &failure) {
            if (callback)
                callback(failure.isEmpty() ? completionValue(reply) : QVariant());
        });
    });
}

void FrameTree::runMainFrameScripts()
{
    // The list is emptied before the scripts run, so a later navigation does not run them twice
    // and their timers find nothing to expire.
    const QList<PendingScript> scripts = std::exchange(m_mainFrameScripts, {});
    for (const PendingScript &pending : scripts)
        runInFrame(m_mainFrameId, pending.script, pending.worldId, pending.callback);
}

void FrameTree::expireMainFrameScript(quint64 id)
{
    for (int i = 0; i < m_mainFrameScripts.size(); ++i) {
        if (m_mainFrameScripts.at(i).id == id) {
            // Taken out before the callback runs, because the callback may queue another script
            // and change the list; the loop ends here for the same reason.
            const PendingScript pending = m_mainFrameScripts.takeAt(i);
            if (pending.callback)
                pending.callback(QVariant());
            return;
        }
    }
}

void FrameTree::setPageSession(const QString &sessionId)
{
    // clear() also resets m_pageSession, so the new id is stored after it. It must be stored
    // before frames are described, as frameNavigated compares against it to recognise the main
    // frame.
    if (!m_pageSession.isEmpty())
        clear();
    m_pageSession = sessionId;
    attachSession(sessionId);
}

// Frames of the session's renderer are reported through Page events; frames of other sites
// arrive as targets the registry attaches to it, each with a session of its own.
void FrameTree::attachSession(const QString &sessionId)
{
    if (m_sessions.contains(sessionId))
        return;
    // Entered before the recursion below and before any reply, which is dropped if its session is
    // no longer in the set.
    m_sessions.insert(sessionId);
    auto *client = DevToolsClient::instance();
    // Events are switched on before the tree is requested, so a change after the reply was made
    // still arrives as an event.
    client->send(QStringLiteral("Page.enable"), {}, sessionId);
    const QPointer<FrameTree> alive(this);
    client->send(QStringLiteral("Page.getFrameTree"), {}, sessionId,
                 [alive, sessionId](const QJsonObject &result, const QString &error) {
        if (alive && error.isEmpty() && alive->m_sessions.contains(sessionId))
            alive->addFrameTree(sessionId, result.value(QLatin1String("frameTree")).toObject());
    });
    for (const QString &child : FrameTargetIndex::instance()->childSessions(sessionId))
        attachSession(child);
}

void FrameTree::eventReceived(const QString &sessionId, const QString &method,
                              const QJsonObject &params)
{
    if (method == QLatin1String("Target.attachedToTarget")) {
        childTargetAttached(sessionId, params);
        return;
    }
    if (!m_sessions.contains(sessionId))
        return;
    if (method == QLatin1String("Page.frameAttached")) {
        frameAttached(sessionId, frameIdOf(params),
                      params.value(QLatin1String("parentFrameId")).toString());
    } else if (method == QLatin1String("Page.frameNavigated")) {
        frameNavigated(sessionId, params.value(QLatin1String("frame")).toObject());
    } else if (method == QLatin1String("Page.frameDetached")) {
        // A swapped frame lives on in another renderer, under the same id.
        if (params.value(QLatin1String("reason")).toString() != QLatin1String("swap"))
            removeFrame(frameIdOf(params));
    } else if (method == QLatin1String("Inspector.targetCrashed")) {
        // The renderer's frames are gone without detach events; the main frame is described
        // anew when the page loads again.
        removeFramesOf(sessionId);
    }
}

// The index has noted the target already.
void FrameTree::childTargetAttached(const QString &parentSession, const QJsonObject &params)
{
    if (m_sessions.contains(parentSession)
        && FrameTargetIndex::instance()->childSessions(parentSession).contains(
            params.value(QLatin1String("sessionId")).toString()))
        attachSession(params.value(QLatin1String("sessionId")).toString());
}

void FrameTree::addFrameTree(const QString &sessionId, const QJsonObject &tree)
{
    // The parent goes in before its children, so each child finds it and is appended in the
    // reply's order.
    frameNavigated(sessionId, tree.value(QLatin1String("frame")).toObject());
    for (const QJsonValue &child : tree.value(QLatin1String("childFrames")).toArray())
        addFrameTree(sessionId, child.toObject());
}

void FrameTree::frameAttached(const QString &sessionId, const QString &frameId,
                              const QString &parentId)
{
    // A known frame keeps its entry, so the same frame may come from both the tree reply and an
    // event.
    if (frameId.isEmpty() || m_frames.contains(frameId))
        return;
    Frame frame;
    frame.parentId = parentId;
    frame.sessionId = sessionId;
    // Children may be known before their parent, as sessions report independently: if B came first
    // naming parent A, A picks up B here when it arrives.
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        if (it->parentId == frameId)
            frame.children.append(it.key()); // reported before its parent
    }
    m_frames.insert(frameId, frame);
    if (m_frames.contains(parentId) && !m_frames[parentId].children.contains(frameId))
        m_frames[parentId].children.append(frameId);
    emit framesChanged();
}

void FrameTree::frameNavigated(const QString &sessionId, const QJsonObject &description)
{
    const QString frameId = description.value(QLatin1String("id")).toString();
    const QString parentId = description.value(QLatin1String("parentId")).toString();
    // Adds the frame if it is new and does nothing otherwise. An empty id is never added, hence
    // the check that follows.
    frameAttached(sessionId, frameId, parentId);
    if (!m_frames.contains(frameId))
        return;
    Frame &frame = m_frames[frameId];
    frame.sessionId = sessionId;
    frame.name = description.value(QLatin1String("name")).toString();
    // The protocol sends the fragment apart from the URL: page.html and #top become page.html#top.
    frame.url = QUrl(description.value(QLatin1String("url")).toString()
                     + description.value(QLatin1String("urlFragment")).toString());
    frame.loaderId = description.value(QLatin1String("loaderId")).toString();
    // Both conditions are needed: a frame without a parent id in a child session is not the page's
    // main frame.
    const bool mainFrameKnown = parentId.isEmpty() && sessionId == m_pageSession;
    if (mainFrameKnown)
        m_mainFrameId = frameId;
    emit framesChanged();
    // Comes last, so that the frame's session and m_mainFrameId are in place when runInFrame looks
    // them up.
    if (mainFrameKnown)
        runMainFrameScripts();
}

void FrameTree::removeFrame(const QString &frameId)
{
    if (!m_frames.contains(frameId))
        return;
    // Taken out by value, so the list of children stays valid while the recursion changes the
    // table.
    const Frame frame = m_frames.take(frameId);
    for (const QString &child : frame.children)
        removeFrame(child);
    if (m_frames.contains(frame.parentId))
        m_frames[frame.parentId].children.removeAll(frameId);
    // Scripts for the main frame wait again from here until a new one is described.
    if (frameId == m_mainFrameId)
        m_mainFrameId.clear();
    emit framesChanged();
}

void FrameTree::sessionGone(const QString &sessionId)
{
    if (m_sessions.remove(sessionId))
        removeFramesOf(sessionId);
}

void FrameTree::removeFramesOf(const QString &sessionId)
{
    // The ids are collected first because removeFrame changes the table. It also takes descendants
    // held by other sessions, and ids already gone are skipped.
    QStringList owned;
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it) {
        if (it->sessionId == sessionId)
            owned.append(it.key());
    }
    for (const QString &frameId : owned)
        removeFrame(frameId);
}

void FrameTree::clear()
{
    m_pageSession.clear();
    m_sessions.clear();
    m_frames.clear();
    m_mainFrameId.clear();
    // Handles from appendSubtree carry this number, so those taken before the tree was emptied
    // differ from new ones even when a frame id returns.
    ++m_generation;
    emit framesChanged();
}

void FrameTree::appendSubtree(const QString &frameId, QList<EngineFrame> &frames) const
{
    frames.append(EngineFrame(this, frameId, m_generation));
    for (const QString &child : m_frames.value(frameId).children)
        appendSubtree(child, frames);
}
