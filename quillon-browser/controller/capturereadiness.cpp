/*
 * Decides whether a page capture may start now, and makes it wait while cookie consent settles or
 * the zoom goes back to 100%. whenReady is the core; prepare, for a script callback, and
 * justScroll both go through it. A consent wait ends by calling whenReady again with the same run
 * id, so the zoom check follows consent, while a zoom wait reports the result itself. Both waits
 * keep the earlier UI state in a Wait and mark the controller busy; success restores that state,
 * failure goes through abort. Late reports are guarded by a pointer to m_reports.
 */
#include "controller/capturereadiness.h"
#include "controller/sessionend.h"

#include "controller/controllerlog.h"
#include "controller/webviewvariant.h"

#include "capture/zoom/capturezoompreparation.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"

// One readiness run: its continuation and the numbers its traces carry.
struct Quillon::CaptureReadiness::Run
{
    // Receives true when the capture may start and false when the run was refused or failed;
    // consentSettled copies it into the repeated run.
    std::function<void(bool)> done;
    // Drawn from m_counter unless the caller passes a nonzero id, so a run repeated after the
    // consent wait keeps the id of its first traces.
    qint64 id = 0;
    qint64 attempt = 0;
};

// What a consent or zoom wait found when it began: the UI state it restores,
// whether a crawl ran, and the views with the pages they showed.
struct Quillon::CaptureReadiness::Wait
{
    bool isBusy = false;
    bool canNavigate = true;
    QString busyText;
    // Only a crawl that was running at the start can count as cancelled later.
    bool crawling = false;
    // Guarded, because a view can be destroyed during the wait; a null pointer then means that the
    // page has gone.
    QPointer<QQuickWebEngineView> left;
    QPointer<QQuickWebEngineView> right;
    // Kept apart from right: a null right with hasRight set means that the view has gone, not that
    // there was none.
    bool hasRight = false;
    // Compared with the view's address after the consent wait, to notice a page that navigated
    // meanwhile.
    QUrl leftUrl;
    QUrl rightUrl;
};

namespace {

// A right view that is null or equal to the left is dropped, so a size above 1 means a real split.
QList<QQuickWebEngineView *> captureViews(QQuickWebEngineView *left, QQuickWebEngineView *right)
{
    if (right && right != left)
        return {left, right};
    return {left};
}

} // namespace

Quillon::CaptureReadiness::CaptureReadiness(Quillon &controller)
    : m_controller(controller)
{
}

// startZoomWait sets the pointer and zoomPrepared clears it; while it is set, refused turns new
// runs away.
bool Quillon::CaptureReadiness::zoomPending() const
{
    return !m_zoomPreparation.isNull();
}

bool Quillon::CaptureReadiness::consentWaiting() const
{
    return m_consentWaitPending;
}

// Checks in a fixed order: refusal, missing left view, consent, zoom. A refusal, a missing view or
// a ready page calls done before this returns, so the caller must be prepared for that; otherwise
// one of the waits takes over the run. An id of 0 draws a new number, any other value continues
// that run.
void Quillon::CaptureReadiness::whenReady(const QVariant &left, const QVariant &right,
                                          std::function<void(bool)> done, qint64 preparationId,
                                          qint64 attempt)
{
    auto run = std::make_shared<Run>(
        Run{std::move(done), preparationId != 0 ? preparationId : ++m_counter, attempt});
    trace(QStringLiteral("preparation-entry"), *run);
    if (refused(*run))
        return;
    QQuickWebEngineView *leftView = webViewOf(left);
    if (!leftView) {
        trace(QStringLiteral("preparation-missing-view"), *run,
              {{QStringLiteral("hasLeft"), false}});
        // The caller gets its answer before the signal's listeners hear of the failure.
        run->done(false);
        emit m_controller.pageCapturePreparationFailed(
            Quillon::tr("The page is no longer available. Please try again."));
        return;
    }
    const QList<QQuickWebEngineView *> views = captureViews(leftView, webViewOf(right));
    // Consent comes first because its wait leads back here and then reaches the zoom check, so one
    // run does the two waits one after the other.
    if (consentWaitNeeded(views)) {
        startConsentWait(std::move(run), views);
        return;
    }
    if (captureZoomResetNeeded(views)) {
        startZoomWait(std::move(run), views);
        return;
    }
    trace(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), true}});
    run->done(true);
}

// Picks the reason to turn the run away, if there is one, traces it and calls done with false. An
// empty stage means that the run may go on, and then done has not been called.
bool Quillon::CaptureReadiness::refused(const Run &run)
{
    QString stage;
    if (m_controller.m_sessionEnd->ending()) {
        stage = QStringLiteral("preparation-ending");
    } else if (m_zoomPreparation) {
        stage = QStringLiteral("preparation-zoom-pending");
    } else {
        // A new capture starts with a fresh capture context.
        Vevovovir *forensics = m_controller.vevovovir();
        if (forensics && !forensics->captureStopReason().isEmpty())
            forensics->resetCaptureContext();
        if (m_consentWaitPending)
            stage = QStringLiteral("preparation-consent-pending");
    }
    if (stage.isEmpty())
        return false;
    trace(stage, run);
    run.done(false);
    return true;
}

// state is taken by value so that the run's id can be added to it; the attempt travels as an
// argument of its own.
void Quillon::CaptureReadiness::trace(const QString &stage, const Run &run, QVariantMap state)
{
    state.insert(QStringLiteral("preparation"), run.id);
    m_controller.traceElementAutoscroll(stage, run.attempt, state);
}

bool Quillon::CaptureReadiness::consentWaitNeeded(const QList<QQuickWebEngineView *> &views)
{
    // The baseline's own preparation already waited for consent on these pages.
    const QSharedPointer<const EvidenceBaseline> baseline = m_controller.currentEvidenceBaseline();
    // Skips the wait only in batch mode, for a baseline that is still current and whose consent
    // wait has ended; if one of these fails, the consent controller decides.
    if (baseline && baseline->batchMode && baseline->consentWaitEnded
        && m_controller.isBaselineCurrent(*baseline))
        return false;
    return m_controller.m_cookieConsent && m_controller.m_cookieConsent->needsSettleWait(views);
}

// Reads the UI state before setCaptureBusy overwrites it; in the other order the wait would later
// restore a busy, locked window. The views are left unset, and only the consent wait fills them
// in.
Quillon::CaptureReadiness::Wait Quillon::CaptureReadiness::beginWait(const QString &busyText)
{
    Wait wait;
    wait.isBusy = m_controller.isBusy();
    wait.canNavigate = m_controller.canNavigate();
    wait.busyText = m_controller.busyText();
    Crawler *crawler = m_controller.crawler();
    wait.crawling = crawler && crawler->isCrawling();
    setCaptureBusy();
    m_controller.setBusyText(busyText);
    return wait;
}

void Quillon::CaptureReadiness::startConsentWait(std::shared_ptr<Run> run,
                                                 const QList<QQuickWebEngineView *> &views)
{
    // Set before the wait starts, so that another whenReady during it is refused.
    m_consentWaitPending = true;
    Wait wait = beginWait(Quillon::tr("Waiting for cookie consent"));
    wait.hasRight = views.size() > 1;
    trace(QStringLiteral("preparation-consent-wait"), *run,
          {{QStringLiteral("hasRight"), wait.hasRight}});
    wait.left = views.constFirst();
    wait.leftUrl = wait.left->url();
    if (wait.hasRight) {
        wait.right = views.constLast();
        wait.rightUrl = wait.right->url();
    }
    // The consent controller is a child of the controller; the guard keeps a
    // report during destruction away from a readiness that has gone.
    QPointer<QObject> reports(&m_reports);
    // The run and the wait are captured by value, so both outlive this function and done is still
    // there when the report comes.
    m_controller.m_cookieConsent->waitUntilSettled(views, [this, reports, run, wait](bool success) {
        if (reports)
            consentSettled(run, wait, success);
    });
}

// Ends the consent wait. If the crawl goes on and the pages are unchanged, the run starts over in
// whenReady; otherwise abort resets the window and done gets false. A consent that failed does not
// stop the capture, it only adds a warning.
void Quillon::CaptureReadiness::consentSettled(const std::shared_ptr<Run> &run, const Wait &wait,
                                               bool success)
{
    // Cleared before anything else: the whenReady call below would otherwise be refused as
    // consent-pending.
    m_consentWaitPending = false;
    if (m_controller.m_sessionEnd->ending()) {
        trace(QStringLiteral("preparation-consent-ending"), *run,
              {{QStringLiteral("success"), success}});
        return;
    }
    restoreUi(wait);
    const bool stopped = cancelled(wait);
    // A batch run accepts changed addresses. Otherwise a left view that went from /a to /b during
    // the wait makes this false, and the run is cancelled.
    const bool sameUrls = m_controller.m_configuration->isBatch
                          || (wait.left && wait.left->url() == wait.leftUrl
                              && (!wait.right || wait.right->url() == wait.rightUrl));
    // Catches a right view that was destroyed, which the address test lets pass because its
    // pointer is null.
    const bool rightKept = !wait.hasRight || wait.right;
    const bool unchanged = wait.left && rightKept && sameUrls;
    trace(QStringLiteral("preparation-consent-result"), *run,
          {{QStringLiteral("success"), success},
           {QStringLiteral("unchanged"), unchanged},
           {QStringLiteral("cancelled"), stopped},
           {QStringLiteral("hasLeft"), !wait.left.isNull()},
           {QStringLiteral("hasRight"), !wait.right.isNull()}});
    if (!stopped && unchanged) {
        if (!success)
            qCWarning(lcController)
                << "Automatic cookie consent did not complete; continuing page capture.";
        // The views are passed again from the guards: both still exist here.
        whenReady(QVariant::fromValue<QObject *>(wait.left.data()),
                  QVariant::fromValue<QObject *>(wait.right.data()), run->done, run->id,
                  run->attempt);
        return;
    }
    // This is the member function below, not the C library's abort, which would end the process.
    abort();
    trace(QStringLiteral("preparation-consent-cancelled"), *run,
          {{QStringLiteral("ready"), false}});
    run->done(false);
}

void Quillon::CaptureReadiness::startZoomWait(std::shared_ptr<Run> run,
                                              const QList<QQuickWebEngineView *> &views)
{
    const Wait wait = beginWait(Quillon::tr("Preparing page capture at 100% zoom"));
    trace(QStringLiteral("preparation-zoom-wait"), *run);
    // Recorded when the wait starts, before its result is known.
    m_controller.recordEvent(Enums::EventType::System,
                             Quillon::tr("Browser zoom reset to 100% before page capture"),
                             Enums::EvidenceType::Unknown);
    QPointer<QObject> reports(&m_reports);
    // While the returned object is held, refused turns further runs away.
    m_zoomPreparation = startCaptureZoomPreparation(
        &m_controller, views, [this, reports, run, wait](bool success, const QString &reason) {
            if (reports)
                zoomPrepared(run, wait, success, reason);
        });
}

// Ends the zoom wait and, unlike consentSettled, calls done itself instead of checking again. A
// cancelled crawl gives false without a message; a failed preparation also logs its reason and
// emits the failure signal.
void Quillon::CaptureReadiness::zoomPrepared(const std::shared_ptr<Run> &run, const Wait &wait,
                                             bool success, const QString &reason)
{
    m_zoomPreparation = nullptr;
    if (m_controller.m_sessionEnd->ending()) {
        trace(QStringLiteral("preparation-zoom-ending"), *run,
              {{QStringLiteral("success"), success}});
        return;
    }
    // Only the text goes back at once. The navigation and busy flags follow just before done gets
    // true, while on failure abort sets them instead.
    m_controller.setBusyText(wait.busyText);
    const bool stopped = cancelled(wait);
    trace(QStringLiteral("preparation-zoom-result"), *run,
          {{QStringLiteral("success"), success}, {QStringLiteral("cancelled"), stopped}});
    if (success && !stopped) {
        m_controller.setCanNavigate(wait.canNavigate);
        m_controller.setIsBusy(wait.isBusy);
        trace(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), true}});
        run->done(true);
        return;
    }
    if (!stopped)
        qCWarning(lcController).noquote() << "Page capture zoom preparation failed:" << reason;
    abort();
    trace(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), false}});
    run->done(false);
    if (!stopped)
        emit m_controller.pageCapturePreparationFailed(
            Quillon::tr("The page did not become ready at 100% zoom. No "
                        "evidence was created. Please try again."));
}

void Quillon::CaptureReadiness::restoreUi(const Wait &wait)
{
    m_controller.setBusyText(wait.busyText);
    m_controller.setCanNavigate(wait.canNavigate);
    m_controller.setIsBusy(wait.isBusy);
}

// True when a crawl that ran at the start of the wait was cancelled, has ended or lost its
// crawler. Without a crawl at the start the answer is false, so a single capture does not depend
// on the crawler's state.
bool Quillon::CaptureReadiness::cancelled(const Wait &wait) const
{
    const Crawler *crawler = m_controller.crawler();
    return wait.crawling && (!crawler || crawler->isCanceled() || !crawler->isCrawling());
}

void Quillon::CaptureReadiness::setCaptureBusy()
{
    m_controller.setIsBusy(true);
    m_controller.setCanNavigate(false);
}

// Sets fixed idle values instead of those saved in the Wait, since the crawl and the capture they
// belonged to end here.
void Quillon::CaptureReadiness::abort()
{
    m_controller.stopCrawl();
    m_controller.setCanNavigate(true);
    m_controller.setIsScreenshot(false);
    m_controller.setIsBusy(false);
    m_controller.setEvidenceComment(QString());
    m_controller.closePageShotProgress();
}

// Draws the number itself and passes it on, so the request, the waits and the callback are traced
// under one id. The done of this Run stays empty, because the object only serves the traces.
void Quillon::CaptureReadiness::prepare(const QVariant &left, const QVariant &right,
                                        const QJSValue &callback, qlonglong attempt)
{
    const Run request{{}, ++m_counter, attempt};
    const bool callable = callback.isCallable();
    trace(QStringLiteral("preparation-requested"), request,
          {{QStringLiteral("callable"), callable}});
    // A value that cannot be called ends the request before a check or a wait begins.
    if (!callable) {
        trace(QStringLiteral("preparation-not-callable"), request);
        return;
    }
    QPointer<QObject> reports(&m_reports);
    whenReady(
        left, right,
        [this, reports, callback, request](bool ready) {
            // A script that throws gives an error value here, which is traced. The guard is tested
            // after the call because the trace, unlike the call, needs this object.
            const QJSValue result = callback.call({QJSValue(ready)});
            if (reports)
                trace(QStringLiteral("preparation-callback"), request,
                      {{QStringLiteral("ready"), ready},
                       {QStringLiteral("callbackError"), result.isError()}});
        },
        request.id, attempt);
}

// Goes through the same preparation as a capture, but with one view; the id of 0 lets whenReady
// draw a number.
void Quillon::CaptureReadiness::justScroll(const QVariant &web, bool expand)
{
    const QPointer<QObject> view(web.value<QObject *>());
    Quillon &controller = m_controller;
    whenReady(
        web, QVariant(),
        [&controller, view, expand](bool ready) {
            // A view closed during the zoom wait has nothing left to scroll.
            if (!ready || !view)
                return;
            Vevovovir *forensics = controller.vevovovir();
            // The scroll mode and its parameters are in place before fullPageshot starts.
            forensics->setJustScroll(1);
            forensics->setAutoScrollParameters(false, false, expand, false, false, 0);
            forensics->fullPageshot(QVariant::fromValue<QObject *>(view.data()), QVariant(),
                                    QVariant());
            controller.invokeOnRoot("openPageShotProgress", {});
        },
        0, 0);
}
