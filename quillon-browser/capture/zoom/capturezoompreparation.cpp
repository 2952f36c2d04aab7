/*
 * Brings a set of web views to zoom factor 1 and reports through a callback whether their pages
 * are laid out and presented at that zoom. A preparation records each view's state, waits for
 * documents not yet known, resets the zoom, installs a probe script in each reset view and polls
 * it until it is ready, then waits for every window to swap a frame. A change or loss on the way
 * ends the run through finish. The result is delivered in a later turn of the event loop after a
 * last check, and the preparation then deletes itself.
 */
#include "capture/zoom/capturezoompreparation.h"

#include "capture/zoom/capturezoomscripts.h"

#include "enginebridge/engineframe.h"
#include "enginebridge/frametree.h"
#include "enginebridge/webviewadapter.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

#include <cmath>

namespace {

// Factors are compared with a margin: 1.0000005 still passes as 1, while 1.001 asks for a reset.
constexpr double ZoomTolerance = 1e-6;
constexpr double DisplayScaleTolerance = 1e-4;
// Applies to each phase by itself. The reset starts the timer anew, so waiting for documents and
// then for the layout can take up to 10 seconds together.
constexpr int DeadlineMs = 5000;
constexpr int PollIntervalMs = 40;
// The probe's world, apart from the page's scripts and from the capture engine's world 42.
constexpr quint32 ProbeWorld = 43;

bool passesZoomTest(qreal factor)
{
    return std::isfinite(factor) && std::abs(factor - 1.0) < ZoomTolerance;
}

// A view that has lost its window counts as changed.
bool displayScaleUnchanged(const QQuickWindow *window, double recorded)
{
    return window && std::abs(window->devicePixelRatio() - recorded) <= DisplayScaleTolerance;
}

using Done = std::function<void(bool, const QString &)>;

// One preparation; a child of the caller's context. No meta-object of its own: everything is
// connected to functors.
class Preparation : public QObject
{
public:
    Preparation(QObject *context, const QList<QQuickWebEngineView *> &views, Done done);
    ~Preparation() override;

    void begin();

private:
    struct ViewEntry
    {
        // The views are not owned here; the pointer turns null when one is destroyed.
        QPointer<QQuickWebEngineView> view;
        // The main frame as recorded: its handle and the document it showed. A new document
        // counts as a new frame.
        EngineFrame frame;
        QString document;
        QUrl url;
        double devicePixelRatio = 1;
        bool resetNeeded = false;
        // True from the start for a view already at zoom 1. Such a view is not probed, but its
        // window still has to present a frame when another view is reset.
        bool layoutReady = false;
        // Set while a script's answer is outstanding, so that polling does not ask twice. The
        // probe's installation sets it too, which holds back the first status query until the
        // probe has answered.
        bool queryPending = false;
        bool probeInstalled = false;
    };

    bool connectView(ViewEntry &entry);
    bool recordView(ViewEntry &entry, int &resetCount);
    void awaitDocuments();
    void resetOnceDocumentsKnown();
    bool recordDocuments();
    void startReset();
    void resetZoom();
    void installProbes();
    void pollViews();
    void handleStatus(int index, const QVariant &result);
    void finish(bool success, const QString &reason);
    void deliverResult();
    bool passesFinalCheck(const ViewEntry &entry) const;
    void waitForPresentedFrames();
    void onWindowFrameSwapped(const QPointer<QQuickWindow> &window);
    void removeProbes();
    void disconnectAll();
    void runScript(int index, const QString &script,
                   const std::function<void(const QVariant &)> &handle);
    static bool recordedFrameValid(const ViewEntry &entry);

    QPointer<QObject> context;
    Done done;
    // New for each preparation, which keeps the probes of two preparations in the same page apart.
    QString probeKey;
    QList<ViewEntry> entries;
    QList<QMetaObject::Connection> connections;
    // The windows that still owe a frame. The pointers are only compared, never followed.
    QSet<QQuickWindow *> pendingWindows;
    QTimer timeoutTimer;
    QTimer pollTimer;
    bool resetStarted = false;
    bool waitingForFrames = false;
    // Ends all work as soon as an outcome is known. From then until the delivery resultPending is
    // true, and a success can still turn into a failure.
    bool finished = false;
    bool resultPending = false;
    bool succeeded = false;
    QString reason;
    // Set by the phase that starts the timer, so that a timeout names what was being waited for.
    QString timeoutReason;
};

Preparation::Preparation(QObject *context, const QList<QQuickWebEngineView *> &views, Done done)
    : QObject(context)
    , context(context)
    , done(std::move(done))
    , probeKey(QStringLiteral("__sablonetCaptureZoom_")
               + QUuid::createUuid().toString(QUuid::Id128))
{
    // Null views are skipped, and a view listed twice gets one entry; otherwise it would be
    // connected and probed twice.
    QSet<QQuickWebEngineView *> taken;
    for (QQuickWebEngineView *view : views) {
        if (!view || taken.contains(view))
            continue;
        taken.insert(view);
        ViewEntry entry;
        entry.view = view;
        entries.append(entry);
    }
    timeoutTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the deadline must not end the wait sooner.
    timeoutTimer.setTimerType(Qt::PreciseTimer);
    pollTimer.setInterval(PollIntervalMs);
    // The reason is read when the timer fires, not when the connection is made, so each phase can
    // set its own.
    connect(&timeoutTimer, &QTimer::timeout, this, [this] { finish(false, timeoutReason); });
    connect(&pollTimer, &QTimer::timeout, this, [this] { pollViews(); });
}

// Also runs when the context is destroyed early and takes its child along. The probes are then
// removed, and the callback is not called.
Preparation::~Preparation()
{
    disconnectAll();
}

void Preparation::begin()
{
    if (entries.isEmpty()) {
        finish(false, QStringLiteral("no-web-view"));
        return;
    }
    int resetCount = 0;
    // The signals are connected before the state is recorded, so a change after the recording does
    // not go unnoticed. A false result from either step means that finish has already been called.
    for (ViewEntry &entry : entries) {
        if (!connectView(entry) || !recordView(entry, resetCount))
            return;
    }
    // With every view at 1 already, there are no probes and no wait for frames; the result still
    // passes the final check before its delivery.
    if (resetCount == 0) {
        finish(true, QString());
        return;
    }
    if (recordDocuments())
        startReset();
    else
        awaitDocuments();
}

// The frame tree learns a page's document some time after its load: a capture soon after one
// waits for it, bounded, before the zoom is touched.
void Preparation::awaitDocuments()
{
    for (const ViewEntry &entry : std::as_const(entries)) {
        if (!entry.resetNeeded)
            continue;
        connections << connect(FrameTree::forView(entry.view), &FrameTree::framesChanged, this,
                               [this] { resetOnceDocumentsKnown(); });
    }
    timeoutReason = QStringLiteral("page-frame-unavailable");
    timeoutTimer.start(DeadlineMs);
    // Polling backs up the signal: until the reset has started, each tick tries to record the
    // documents again.
    pollTimer.start();
}

// Reached from both the signal and the poll timer; resetStarted keeps the reset from running
// twice.
void Preparation::resetOnceDocumentsKnown()
{
    if (!finished && !resetStarted && recordDocuments())
        startReset();
}

// Records the document of each view that has none recorded yet; true once every view to reset
// has one that is still shown.
bool Preparation::recordDocuments()
{
    bool complete = true;
    for (ViewEntry &entry : entries) {
        // A document once recorded is not replaced. If the page shows another one later, the view
        // fails the validity test instead of passing with the new document.
        if (entry.document.isEmpty() && entry.view) {
            entry.frame = WebViewAdapter::forView(entry.view)->mainFrame();
            entry.document = entry.frame.documentId();
        }
        if (entry.resetNeeded)
            complete = complete && recordedFrameValid(entry);
    }
    return complete;
}

void Preparation::startReset()
{
    // Set before the zoom is touched, because polling takes it as the sign that the views should
    // be at 1.
    resetStarted = true;
    timeoutReason = QStringLiteral("zoom-layout-timeout");
    timeoutTimer.start(DeadlineMs);
    // Setting the zoom can run handlers that end the preparation, so finished is tested before any
    // probe is installed.
    resetZoom();
    if (finished)
        return;
    installProbes();
    if (!finished)
        pollTimer.start();
}

// False when the view is gone already.
bool Preparation::connectView(ViewEntry &entry)
{
    QQuickWebEngineView *view = entry.view;
    if (!view) {
        finish(false, QStringLiteral("view-destroyed"));
        return false;
    }
    // Builds a handler that fails with a fixed reason. It keeps only the character pointer, so the
    // argument has to be a string literal or otherwise outlive the connection.
    const auto abortWith = [this](const char *reason) {
        return [this, reason] { finish(false, QString::fromLatin1(reason)); };
    };
    connections << connect(view, &QObject::destroyed, this, abortWith("view-destroyed"))
                << connect(view, &QQuickWebEngineView::urlChanged, this,
                           abortWith("page-changed"))
                << connect(view, &QQuickWebEngineView::renderProcessTerminated, this,
                           abortWith("renderer-terminated"));
    connections << connect(view, &QQuickWebEngineView::loadingChanged, this,
                           [this](const QWebEngineLoadingInfo &info) {
        // Only the start of a load aborts. A load that was already running may end without harm to
        // the preparation.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            finish(false, QStringLiteral("page-navigation-started"));
    });
    connections << connect(view, &QQuickWebEngineView::navigationRequested, this,
                           [this](QWebEngineNavigationRequest *request) {
        // Navigation inside a subframe does not abort. The request itself is neither accepted nor
        // rejected here.
        if (request && request->isMainFrame())
            finish(false, QStringLiteral("page-navigation-requested"));
    });
    connections << connect(view, &QQuickWebEngineView::zoomFactorChanged, this,
                           [this](qreal factor) {
        if (!passesZoomTest(factor))
            finish(false, QStringLiteral("zoom-changed-during-preparation"));
    });
    return true;
}

// False when a view that needs a reset cannot be prepared.
bool Preparation::recordView(ViewEntry &entry, int &resetCount)
{
    QQuickWebEngineView *view = entry.view;
    entry.resetNeeded = !passesZoomTest(view->zoomFactor());
    entry.layoutReady = !entry.resetNeeded;
    entry.url = view->url();
    entry.frame = WebViewAdapter::forView(view)->mainFrame();
    entry.document = entry.frame.documentId();
    QQuickWindow *window = view->window();
    // Without a window the ratio is a mere filler. A view that needs a reset fails just below, and
    // one already at 1 is let through, though the final check still asks for a window.
    entry.devicePixelRatio = window ? window->devicePixelRatio() : 1.0;
    if (!entry.resetNeeded)
        return true;
    if (!window) {
        finish(false, QStringLiteral("view-has-no-window"));
        return false;
    }
    ++resetCount;
    qInfo() << "Capture zoom preparation: reset view" << resetCount << "from"
            << view->zoomFactor() << "to 1; display DPR" << entry.devicePixelRatio;
    return true;
}

// The views' own zoomFactorChanged for this reset passes the zoom test.
void Preparation::resetZoom()
{
    for (const ViewEntry &entry : std::as_const(entries)) {
        if (!entry.resetNeeded)
            continue;
        if (entry.view)
            entry.view->setZoomFactor(1.0);
        // A handler run by the zoom change may have ended the preparation; the remaining views are
        // then left at their zoom.
        if (finished)
            return;
    }
}

void Preparation::installProbes()
{
    for (int index = 0; index < entries.size(); ++index) {
        ViewEntry &entry = entries[index];
        if (!entry.resetNeeded)
            continue;
        // Both flags are set before the script runs, because the answer clears queryPending. Set
        // afterwards, the flag would stay true if the answer came at once, and the view would not
        // be polled again.
        entry.queryPending = true;
        entry.probeInstalled = true;
        const QString script = CaptureZoomScripts::probe(probeKey, entry.devicePixelRatio,
                                                         DisplayScaleTolerance);
        runScript(index, script, [this](const QVariant &result) {
            // No usable answer counts the same as a probe that reports false.
            if (!result.isValid() || !result.toBool())
                finish(false, QStringLiteral("layout-probe-unavailable"));
        });
        if (finished)
            return;
    }
}

void Preparation::pollViews()
{
    if (finished || waitingForFrames)
        return;
    // The views still have their old zoom in this phase, so the checks below would fail every view
    // that waits for its reset.
    if (!resetStarted) {
        resetOnceDocumentsKnown();
        return;
    }
    for (int index = 0; index < entries.size(); ++index) {
        ViewEntry &entry = entries[index];
        // Tested on each tick for all views, also those that are ready or needed no reset.
        if (!entry.view || !passesZoomTest(entry.view->zoomFactor())) {
            finish(false, QStringLiteral("view-or-zoom-changed"));
            return;
        }
        if (entry.layoutReady || entry.queryPending)
            continue;
        if (!displayScaleUnchanged(entry.view->window(), entry.devicePixelRatio)) {
            finish(false, QStringLiteral("display-scale-changed"));
            return;
        }
        // A probe belongs to the document it was installed in, so a new document cannot answer for
        // it.
        if (!recordedFrameValid(entry)) {
            finish(false, QStringLiteral("page-frame-changed"));
            return;
        }
        entry.queryPending = true;
        runScript(index, CaptureZoomScripts::status(probeKey),
                  [this, index](const QVariant &result) { handleStatus(index, result); });
        if (finished)
            return;
    }
}

void Preparation::handleStatus(int index, const QVariant &result)
{
    const QVariantMap status = result.toMap();
    // An answer that is not an object converts to an empty map, which has no exists entry and
    // counts as a lost probe.
    if (!status.value(QStringLiteral("exists")).toBool()) {
        finish(false, QStringLiteral("layout-probe-lost"));
        return;
    }
    ViewEntry &entry = entries[index];
    entry.layoutReady = status.value(QStringLiteral("ready")).toBool();
    // The pending flag is already cleared, so the next tick asks again.
    if (!entry.layoutReady)
        return;
    qInfo() << "Capture zoom preparation: renderer ready; frames"
            << status.value(QStringLiteral("frames")).toInt() << "DPR"
            << status.value(QStringLiteral("dpr")).toDouble();
    // Has no effect until the last view has become ready.
    waitForPresentedFrames();
}

// Runs a script of the preparation in the view's main frame, in the probe's world. The answer
// counts only while the preparation is still working on it.
void Preparation::runScript(int index, const QString &script,
                            const std::function<void(const QVariant &)> &handle)
{
    // The answer may arrive after the preparation is deleted, so the guard is tested before the
    // handler, which uses the object, is called. The index stays valid because the list of entries
    // does not change in length after construction.
    const QPointer<Preparation> alive(this);
    WebViewAdapter::forView(entries.at(index).view)
        ->runJavaScript(script, ProbeWorld, [alive, index, handle](const QVariant &result) {
            if (!alive || alive->finished)
                return;
            alive->entries[index].queryPending = false;
            handle(result);
        });
}

// The handle is the view's own main frame: the frame recorded is still there while the
// document it showed is.
bool Preparation::recordedFrameValid(const ViewEntry &entry)
{
    // The test for an empty document keeps a frame whose document is still unknown from matching
    // an equally empty record.
    return entry.frame.isValid() && !entry.document.isEmpty()
        && entry.frame.documentId() == entry.document;
}

void Preparation::waitForPresentedFrames()
{
    if (waitingForFrames || finished)
        return;
    for (const ViewEntry &entry : std::as_const(entries)) {
        if (!entry.layoutReady)
            return;
    }
    // Stops further polling, but the deadline keeps running: a window that presents no frame ends
    // the run with zoom-layout-timeout.
    waitingForFrames = true;
    pollTimer.stop();
    for (const ViewEntry &entry : std::as_const(entries)) {
        QQuickWindow *window = entry.view ? entry.view->window() : nullptr;
        if (!window) {
            finish(false, QStringLiteral("view-has-no-window"));
            return;
        }
        // Views that share a window wait for one frame together.
        if (pendingWindows.contains(window))
            continue;
        pendingWindows.insert(window);
        // frameSwapped may come from the scene graph's render thread.
        const QPointer<QQuickWindow> guarded(window);
        // Queued delivery also means that no swap is handled before this loop has collected every
        // window; otherwise the first one could empty the set too early. The guard covers a window
        // destroyed while the call is queued.
        connections << connect(window, &QQuickWindow::frameSwapped, this,
                               [this, guarded] { onWindowFrameSwapped(guarded); },
                               Qt::QueuedConnection)
                    << connect(window, &QObject::destroyed, this,
                               [this] { finish(false, QStringLiteral("window-destroyed")); });
        // An idle window may have nothing to draw, so a new frame is requested.
        window->update();
    }
}

void Preparation::onWindowFrameSwapped(const QPointer<QQuickWindow> &window)
{
    if (finished || !window)
        return;
    // With two windows, the first swap leaves one in the set, and only the swap of the other
    // completes the run.
    pendingWindows.remove(window);
    if (pendingWindows.isEmpty())
        finish(true, QString());
}

// Fixes the outcome and posts its delivery instead of calling back directly, so the loops and
// signal handlers that call it can return while the object still exists. They have to test
// finished or return afterwards.
void Preparation::finish(bool success, const QString &failure)
{
    if (finished) {
        // A failure that arrives before a success is delivered still prevails.
        if (resultPending && succeeded && !success) {
            succeeded = false;
            reason = failure;
            qWarning() << "Capture zoom preparation: aborted before continuation; reason"
                       << failure;
        }
        return;
    }
    finished = true;
    resultPending = true;
    succeeded = success;
    reason = success ? QString() : failure;
    timeoutTimer.stop();
    pollTimer.stop();
    removeProbes();
    if (success)
        qInfo() << "Capture zoom preparation: complete";
    else
        qWarning() << "Capture zoom preparation: aborted; reason" << failure;
    // The view connections stay in place until the delivery, so a change in between can still turn
    // a success into a failure. If the object is deleted first, the delivery is dropped.
    QTimer::singleShot(0, this, [this] { deliverResult(); });
}

void Preparation::deliverResult()
{
    if (succeeded) {
        for (const ViewEntry &entry : std::as_const(entries)) {
            if (!passesFinalCheck(entry)) {
                // As finished is already set, this call only turns the success into a failure and
                // posts no second delivery.
                finish(false, QStringLiteral("view-changed-before-continuation"));
                break;
            }
        }
    }
    const bool success = succeeded;
    const QString failure = reason;
    // From here on, finish can no longer alter the result.
    resultPending = false;
    // Done before the callback, so that changes which the callback makes to the views no longer
    // reach this object.
    disconnectAll();
    const Done callback = std::exchange(done, nullptr);
    if (context && callback)
        callback(success, failure);
    deleteLater();
}

// Catches what changed without a signal, such as the window's device pixel ratio.
bool Preparation::passesFinalCheck(const ViewEntry &entry) const
{
    QQuickWebEngineView *view = entry.view;
    return view && passesZoomTest(view->zoomFactor()) && view->url() == entry.url
        && recordedFrameValid(entry)
        && displayScaleUnchanged(view->window(), entry.devicePixelRatio);
}

// Runs at the finish, at the delivery and on destruction. The flag is cleared on the first pass,
// so later ones do nothing.
void Preparation::removeProbes()
{
    for (ViewEntry &entry : entries) {
        if (!entry.probeInstalled)
            continue;
        // The probe went away with its document, so a page that shows another one is not sent the
        // cleanup script.
        if (entry.view && recordedFrameValid(entry)) {
            WebViewAdapter::forView(entry.view)
                ->runJavaScript(CaptureZoomScripts::cleanup(probeKey), ProbeWorld, {});
        }
        entry.probeInstalled = false;
    }
}

void Preparation::disconnectAll()
{
    timeoutTimer.stop();
    pollTimer.stop();
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        disconnect(connection);
    connections.clear();
    removeProbes();
}

} // namespace

// Uses the same test as the preparation. Null views are ignored, and an empty list needs no reset.
bool captureZoomResetNeeded(const QList<QQuickWebEngineView *> &views)
{
    for (const QQuickWebEngineView *view : views) {
        if (view && !passesZoomTest(view->zoomFactor()))
            return true;
    }
    return false;
}

// Without a context this returns null, and done is not called. Otherwise the context owns the
// returned object, which deletes itself after the delivery; deleting it earlier cancels the run
// without a callback.
QObject *startCaptureZoomPreparation(QObject *context, const QList<QQuickWebEngineView *> &views,
                                     std::function<void(bool, const QString &)> done)
{
    if (!context)
        return nullptr;
    auto *preparation = new Preparation(context, views, std::move(done));
    // Deferred so that the caller holds the returned object before anything happens. The
    // preparation is the timer's context, so begin is not run on a deleted object.
    QTimer::singleShot(0, preparation, [preparation] { preparation->begin(); });
    return preparation;
}

QString jsStringLiteral(const QString &text)
{
    // The JSON writer does the quoting and escaping. The text a"b becomes the array ["a\"b"], and
    // cutting one byte at each end leaves "a\"b" with its quotes; the compact form adds no space
    // or line break that would shift the cut.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
