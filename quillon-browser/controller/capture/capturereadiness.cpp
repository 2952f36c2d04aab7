/*
 * Brings one or two web views to a state fit for capture and reports the outcome through a
 * callback. A request passes a refusal gate, then a cookie consent wait, then a zoom wait, each
 * skipped when not needed. The consent wait re-enters the same path from the top when it ends,
 * whereas the zoom wait answers the callback itself. Both waits save the window's busy state,
 * block the window, and either restore that state or reset it when the preparation is given up.
 * The run's number stays the same across re-entry, so its trace records belong together.
 */
#include "controller/capture/capturereadiness.h"
#include "controller/capture/capturereadinesscontext.h"

#include "controller/base/controllerlog.h"
#include "controller/capture/webviewvariant.h"
#include "evidence/recorder/evidencecontroller.h"

#include "capture/zoom/capturezoompreparation.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"

// One readiness run: its continuation and the numbers its traces carry.
struct CaptureReadiness::Run
{
    // Copied, not moved, when a consent wait re-enters whenReady, because the old run still owns
    // its copy.
    std::function<void(bool)> done;
    qint64 id = 0;
    qint64 attempt = 0;
};

// What a consent or zoom wait found when it began: the UI state it restores,
// whether a crawl ran, and the views with the pages they showed.
struct CaptureReadiness::Wait
{
    bool isBusy = false;
    bool canNavigate = true;
    QString busyText;
    bool crawling = false;
    // Guarded pointers: a view destroyed during the wait reads as null here instead of dangling.
    QPointer<QQuickWebEngineView> left;
    QPointer<QQuickWebEngineView> right;
    // Kept apart from the right pointer, since a null pointer alone can't tell a view that closed
    // during the wait from one that never existed.
    bool hasRight = false;
    QUrl leftUrl;
    QUrl rightUrl;
};

namespace {

// The left view comes first and a right view is added only when it is a different object. A list
// longer than one therefore means a real second view, which startConsentWait relies on.
QList<QQuickWebEngineView *> captureViews(QQuickWebEngineView *left, QQuickWebEngineView *right)
{
    if (right && right != left)
        return {left, right};
    return {left};
}

} // namespace

CaptureReadiness::CaptureReadiness(EvidenceController &controller,
                                   CaptureReadinessContext &context)
    : m_controller(controller)
    , m_context(context)
{
}

bool CaptureReadiness::zoomPending() const
{
    // The pointer also turns null by itself if the preparation object is destroyed, so a vanished
    // preparation doesn't count as pending.
    return !m_zoomPreparation.isNull();
}

bool CaptureReadiness::consentWaiting() const
{
    return m_consentWaitPending;
}

void CaptureReadiness::whenReady(const QVariant &left, const QVariant &right,
                                 std::function<void(bool)> done, qint64 preparationId,
                                 qint64 attempt)
{
    // A given number is kept and leaves the counter alone. With m_counter at 4, a preparationId of
    // 0 starts run 5, and a later re-entry with 5 stays run 5.
    auto run = std::make_shared<Run>(Run{
        std::move(done), preparationId != 0 ? preparationId : ++m_counter, attempt});
    trace(QStringLiteral("preparation-entry"), *run);
    if (refused(*run))
        return;
    QQuickWebEngineView *leftView = webViewOf(left);
    if (!leftView) {
        trace(QStringLiteral("preparation-missing-view"), *run,
              {{QStringLiteral("hasLeft"), false}});
        run->done(false);
        m_context.reportCapturePreparationFailure(
            tr("The page is no longer available. Please try again."));
        return;
    }
    const QList<QQuickWebEngineView *> views = captureViews(leftView, webViewOf(right));
    // Consent is checked before zoom. Its wait comes back through this method, so a zoom reset
    // that is still needed is found on the second pass.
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

bool CaptureReadiness::refused(const Run &run)
{
    QString stage;
    if (m_context.sessionEnding()) {
        stage = QStringLiteral("preparation-ending");
    } else if (m_zoomPreparation) {
        stage = QStringLiteral("preparation-zoom-pending");
    } else {
        // A new capture starts with a fresh capture context.
        Vevovovir *forensics = m_controller.vevovovir();
        // Reached only when the session isn't ending and no zoom wait is pending, so a request
        // refused for those reasons leaves the engine's stop reason untouched. A request refused
        // for a pending consent wait has already passed this reset.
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

void CaptureReadiness::trace(const QString &stage, const Run &run, QVariantMap state)
{
    // Insert overwrites, so the run's own number wins over an equal key in the passed state.
    state.insert(QStringLiteral("preparation"), run.id);
    m_context.traceElementAutoscroll(stage, run.attempt, state);
}

bool CaptureReadiness::consentWaitNeeded(const QList<QQuickWebEngineView *> &views)
{
    // The baseline's own preparation already waited for consent on these pages.
    const QSharedPointer<const EvidenceBaseline> baseline = m_context.currentEvidenceBaseline();
    // All of these must hold to skip the wait: a batch baseline, its consent wait ended, and the
    // baseline still current. A stale baseline says nothing about the pages shown now.
    if (baseline && baseline->batchMode && baseline->consentWaitEnded
        && m_context.isBaselineCurrent(*baseline))
        return false;
    CookieConsentController *consent = m_context.cookieConsent();
    return consent && consent->needsSettleWait(views);
}

CaptureReadiness::Wait CaptureReadiness::beginWait(const QString &busyText)
{
    // The state is read before setCaptureBusy changes it. In the other order an idle window would
    // be saved as busy with navigation off, and restoring it would leave it blocked.
    Wait wait;
    wait.isBusy = m_context.isBusy();
    wait.canNavigate = m_context.canNavigate();
    wait.busyText = m_context.busyText();
    Crawler *crawler = m_context.crawler();
    wait.crawling = crawler && crawler->isCrawling();
    setCaptureBusy();
    m_controller.setBusyText(busyText);
    return wait;
}

void CaptureReadiness::startConsentWait(std::shared_ptr<Run> run,
                                        const QList<QQuickWebEngineView *> &views)
{
    // Set before the wait is started, so that a report arriving during the call would still clear
    // the flag last.
    m_consentWaitPending = true;
    Wait wait = beginWait(tr("Waiting for cookie consent"));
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
    m_context.cookieConsent()->waitUntilSettled(views, [this, reports, run, wait](bool success) {
        if (reports)
            consentSettled(run, wait, success);
    });
}

void CaptureReadiness::consentSettled(const std::shared_ptr<Run> &run, const Wait &wait,
                                      bool success)
{
    // Cleared before anything else, because whenReady below would otherwise refuse its own run as
    // consent-pending.
    m_consentWaitPending = false;
    // While the session ends, the UI stays as it is and the run's callback isn't called.
    if (m_context.sessionEnding()) {
        trace(QStringLiteral("preparation-consent-ending"), *run,
              {{QStringLiteral("success"), success}});
        return;
    }
    restoreUi(wait);
    const bool stopped = cancelled(wait);
    // Batch runs skip the address comparison. A right view that has gone passes here through the
    // null test and is caught by rightKept: with hasRight true and right null, sameUrls may be
    // true but unchanged is false.
    const bool sameUrls = m_controller.configuration()->isBatch
                          || (wait.left && wait.left->url() == wait.leftUrl
                              && (!wait.right || wait.right->url() == wait.rightUrl));
    const bool rightKept = !wait.hasRight || wait.right;
    const bool unchanged = wait.left && rightKept && sameUrls;
    trace(QStringLiteral("preparation-consent-result"), *run,
          {{QStringLiteral("success"), success},
           {QStringLiteral("unchanged"), unchanged},
           {QStringLiteral("cancelled"), stopped},
           {QStringLiteral("hasLeft"), !wait.left.isNull()},
           {QStringLiteral("hasRight"), !wait.right.isNull()}});
    // A failed consent attempt doesn't block the capture; only a cancelled crawl or a changed or
    // closed page does.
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
    abort();
    trace(QStringLiteral("preparation-consent-cancelled"), *run,
          {{QStringLiteral("ready"), false}});
    run->done(false);
}

void CaptureReadiness::startZoomWait(std::shared_ptr<Run> run,
                                     const QList<QQuickWebEngineView *> &views)
{
    const Wait wait = beginWait(tr("Preparing page capture at 100% zoom"));
    trace(QStringLiteral("preparation-zoom-wait"), *run);
    m_context.recordEvent(Enums::EventType::System,
                          tr("Browser zoom reset to 100% before page capture"),
                          Enums::EvidenceType::Unknown);
    QPointer<QObject> reports(&m_reports);
    m_zoomPreparation = startCaptureZoomPreparation(
        m_controller.controllerObject(), views,
        [this, reports, run, wait](bool success, const QString &reason) {
            if (reports)
                zoomPrepared(run, wait, success, reason);
        });
}

void CaptureReadiness::zoomPrepared(const std::shared_ptr<Run> &run, const Wait &wait,
                                    bool success, const QString &reason)
{
    // Cleared first, so that a capture requested from within the callback isn't refused as
    // zoom-pending.
    m_zoomPreparation = nullptr;
    if (m_context.sessionEnding()) {
        trace(QStringLiteral("preparation-zoom-ending"), *run,
              {{QStringLiteral("success"), success}});
        return;
    }
    m_controller.setBusyText(wait.busyText);
    const bool stopped = cancelled(wait);
    trace(QStringLiteral("preparation-zoom-result"), *run,
          {{QStringLiteral("success"), success}, {QStringLiteral("cancelled"), stopped}});
    if (success && !stopped) {
        // The window is given back before the callback runs, so the capture it starts sets its own
        // busy state without a later restore undoing it.
        m_context.setCanNavigate(wait.canNavigate);
        m_context.setIsBusy(wait.isBusy);
        trace(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), true}});
        run->done(true);
        return;
    }
    if (!stopped)
        qCWarning(lcController).noquote() << "Page capture zoom preparation failed:" << reason;
    abort();
    trace(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), false}});
    run->done(false);
    // A cancelled crawl gets no failure message, as the page itself didn't fail.
    if (!stopped)
        m_context.reportCapturePreparationFailure(
            tr("The page did not become ready at 100% zoom. No "
               "evidence was created. Please try again."));
}

void CaptureReadiness::restoreUi(const Wait &wait)
{
    m_controller.setBusyText(wait.busyText);
    m_context.setCanNavigate(wait.canNavigate);
    m_context.setIsBusy(wait.isBusy);
}

// Only a wait that began during a crawl can be cancelled. If wait.crawling is false the result is
// false, whatever the crawler does now; if true, a missing, cancelled or finished crawler counts
// as cancelled.
bool CaptureReadiness::cancelled(const Wait &wait) const
{
    const Crawler *crawler = m_context.crawler();
    return wait.crawling && (!crawler || crawler->isCanceled() || !crawler->isCrawling());
}

void CaptureReadiness::setCaptureBusy()
{
    m_context.setIsBusy(true);
    m_context.setCanNavigate(false);
}

// Sets fixed idle values rather than the saved ones: the crawl that may have made the window busy
// is stopped here too.
void CaptureReadiness::abort()
{
    m_context.stopCrawl();
    m_context.setCanNavigate(true);
    m_context.setIsScreenshot(false);
    m_context.setIsBusy(false);
    m_context.setEvidenceComment(QString());
    m_context.closePageShotProgress();
}

void CaptureReadiness::prepare(const QVariant &left, const QVariant &right,
                               const QJSValue &callback, qlonglong attempt)
{
    // Has an empty callback and serves only to number the traces. Its id is passed to whenReady,
    // so the request, the waits and the callback result share one number.
    const Run request{{}, ++m_counter, attempt};
    const bool callable = callback.isCallable();
    trace(QStringLiteral("preparation-requested"), request,
          {{QStringLiteral("callable"), callable}});
    if (!callable) {
        trace(QStringLiteral("preparation-not-callable"), request);
        return;
    }
    QPointer<QObject> reports(&m_reports);
    whenReady(
        left, right,
        [this, reports, callback, request](bool ready) {
            // The script is called even when the readiness has gone; only the trace needs the
            // object. The guard is tested after the call because the script may itself bring about
            // that end.
            const QJSValue result = callback.call({QJSValue(ready)});
            if (reports)
                trace(QStringLiteral("preparation-callback"), request,
                      {{QStringLiteral("ready"), ready},
                       {QStringLiteral("callbackError"), result.isError()}});
        },
        request.id, attempt);
}

void CaptureReadiness::justScroll(const QVariant &web, bool expand)
{
    const QPointer<QObject> view(web.value<QObject *>());
    // The callback holds these two references instead of this, so it doesn't touch the readiness
    // object.
    EvidenceController &controller = m_controller;
    CaptureReadinessContext &context = m_context;
    whenReady(
        web, QVariant(),
        [&controller, &context, view, expand](bool ready) {
            // A view closed during the zoom wait has nothing left to scroll.
            if (!ready || !view)
                return;
            Vevovovir *forensics = controller.vevovovir();
            // The mode and parameters are set before fullPageshot starts the run.
            forensics->setJustScroll(1);
            forensics->setAutoScrollParameters(false, false, expand, false, false, 0);
            forensics->fullPageshot(QVariant::fromValue<QObject *>(view.data()), QVariant(),
                                    QVariant());
            context.openPageShotProgress();
        },
        0, 0);
}
