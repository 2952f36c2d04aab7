// The readiness run before a capture: settled cookie consent and 100% zoom.
#include "controller/quillon.h"
#include "controller/webviewvariant.h"

#include "capture/zoom/capturezoompreparation.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"
#include "session/sessioninfo.h"

#include <QDebug>

// One readiness run: its continuation and the numbers its traces carry.
struct Quillon::ReadinessRun
{
    std::function<void(bool)> done;
    qint64 id = 0;
    qint64 attempt = 0;
};

// What a consent or zoom wait found when it began: the UI state it restores,
// whether a crawl ran, and the views with the pages they showed.
struct Quillon::ReadinessWait
{
    bool isBusy = false;
    bool canNavigate = true;
    QString busyText;
    bool crawling = false;
    QPointer<QQuickWebEngineView> left;
    QPointer<QQuickWebEngineView> right;
    bool hasRight = false;
    QUrl leftUrl;
    QUrl rightUrl;
};

namespace {

QList<QQuickWebEngineView *> captureViews(QQuickWebEngineView *left, QQuickWebEngineView *right)
{
    if (right && right != left)
        return {left, right};
    return {left};
}

} // namespace

void Quillon::withCaptureZoomReady(const QVariant &left, const QVariant &right,
                                   std::function<void(bool)> done, qint64 preparationId,
                                   qint64 attempt)
{
    auto run = std::make_shared<ReadinessRun>(ReadinessRun{
        std::move(done), preparationId != 0 ? preparationId : ++m_preparationCounter, attempt});
    tracePreparation(QStringLiteral("preparation-entry"), *run);
    if (preparationRefused(*run))
        return;
    QQuickWebEngineView *leftView = webViewOf(left);
    if (!leftView) {
        tracePreparation(QStringLiteral("preparation-missing-view"), *run,
                         {{QStringLiteral("hasLeft"), false}});
        run->done(false);
        emit pageCapturePreparationFailed(
            tr("The page is no longer available. Please try again."));
        return;
    }
    const QList<QQuickWebEngineView *> views = captureViews(leftView, webViewOf(right));
    if (consentWaitNeeded(views)) {
        startConsentWait(std::move(run), views);
        return;
    }
    if (captureZoomResetNeeded(views)) {
        startZoomWait(std::move(run), views);
        return;
    }
    tracePreparation(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), true}});
    run->done(true);
}

bool Quillon::preparationRefused(const ReadinessRun &run)
{
    QString stage;
    if (m_sessionEnding) {
        stage = QStringLiteral("preparation-ending");
    } else if (m_zoomPreparation) {
        stage = QStringLiteral("preparation-zoom-pending");
    } else {
        // A new capture starts with a fresh capture context.
        if (m_forensics && !m_forensics->captureStopReason().isEmpty())
            m_forensics->resetCaptureContext();
        if (m_consentWaitPending)
            stage = QStringLiteral("preparation-consent-pending");
    }
    if (stage.isEmpty())
        return false;
    tracePreparation(stage, run);
    run.done(false);
    return true;
}

void Quillon::tracePreparation(const QString &stage, const ReadinessRun &run, QVariantMap state)
{
    state.insert(QStringLiteral("preparation"), run.id);
    traceElementAutoscroll(stage, run.attempt, state);
}

bool Quillon::consentWaitNeeded(const QList<QQuickWebEngineView *> &views)
{
    // The baseline's own preparation already waited for consent on these pages.
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (baseline && baseline->batchMode && baseline->consentWaitEnded
        && isBaselineCurrent(*baseline))
        return false;
    return m_cookieConsent && m_cookieConsent->needsSettleWait(views);
}

Quillon::ReadinessWait Quillon::beginPreparationWait(const QString &busyText)
{
    ReadinessWait wait;
    wait.isBusy = m_isBusy;
    wait.canNavigate = m_canNavigate;
    wait.busyText = m_busyText;
    wait.crawling = m_crawler && m_crawler->isCrawling();
    setCaptureBusy();
    setBusyText(busyText);
    return wait;
}

void Quillon::startConsentWait(std::shared_ptr<ReadinessRun> run,
                               const QList<QQuickWebEngineView *> &views)
{
    m_consentWaitPending = true;
    ReadinessWait wait = beginPreparationWait(tr("Waiting for cookie consent"));
    wait.hasRight = views.size() > 1;
    tracePreparation(QStringLiteral("preparation-consent-wait"), *run,
                     {{QStringLiteral("hasRight"), wait.hasRight}});
    wait.left = views.constFirst();
    wait.leftUrl = wait.left->url();
    if (wait.hasRight) {
        wait.right = views.constLast();
        wait.rightUrl = wait.right->url();
    }
    // The consent controller is a child of this controller; the guard keeps a
    // report during destruction away from a half-destroyed controller.
    QPointer<Quillon> self(this);
    m_cookieConsent->waitUntilSettled(views, [self, run, wait](bool success) {
        if (self)
            self->consentSettled(run, wait, success);
    });
}

void Quillon::consentSettled(const std::shared_ptr<ReadinessRun> &run, const ReadinessWait &wait,
                             bool success)
{
    m_consentWaitPending = false;
    if (m_sessionEnding) {
        tracePreparation(QStringLiteral("preparation-consent-ending"), *run,
                         {{QStringLiteral("success"), success}});
        return;
    }
    restorePreparationUi(wait);
    const bool cancelled = preparationCancelled(wait);
    const bool sameUrls = m_configuration->isBatch
                          || (wait.left && wait.left->url() == wait.leftUrl
                              && (!wait.right || wait.right->url() == wait.rightUrl));
    const bool rightKept = !wait.hasRight || wait.right;
    const bool unchanged = wait.left && rightKept && sameUrls;
    tracePreparation(QStringLiteral("preparation-consent-result"), *run,
                     {{QStringLiteral("success"), success},
                      {QStringLiteral("unchanged"), unchanged},
                      {QStringLiteral("cancelled"), cancelled},
                      {QStringLiteral("hasLeft"), !wait.left.isNull()},
                      {QStringLiteral("hasRight"), !wait.right.isNull()}});
    if (!cancelled && unchanged) {
        if (!success)
            qWarning() << "Automatic cookie consent did not complete; continuing page capture.";
        // The views are passed again from the guards: both still exist here.
        withCaptureZoomReady(QVariant::fromValue<QObject *>(wait.left.data()),
                             QVariant::fromValue<QObject *>(wait.right.data()), run->done,
                             run->id, run->attempt);
        return;
    }
    abortPreparation();
    tracePreparation(QStringLiteral("preparation-consent-cancelled"), *run,
                     {{QStringLiteral("ready"), false}});
    run->done(false);
}

void Quillon::startZoomWait(std::shared_ptr<ReadinessRun> run,
                            const QList<QQuickWebEngineView *> &views)
{
    const ReadinessWait wait = beginPreparationWait(tr("Preparing page capture at 100% zoom"));
    tracePreparation(QStringLiteral("preparation-zoom-wait"), *run);
    recordEvent(Enums::EventType::System, tr("Browser zoom reset to 100% before page capture"),
                Enums::EvidenceType::Unknown);
    m_zoomPreparation = startCaptureZoomPreparation(
        this, views, [this, run, wait](bool success, const QString &reason) {
            zoomPrepared(run, wait, success, reason);
        });
}

void Quillon::zoomPrepared(const std::shared_ptr<ReadinessRun> &run, const ReadinessWait &wait,
                           bool success, const QString &reason)
{
    m_zoomPreparation = nullptr;
    if (m_sessionEnding) {
        tracePreparation(QStringLiteral("preparation-zoom-ending"), *run,
                         {{QStringLiteral("success"), success}});
        return;
    }
    setBusyText(wait.busyText);
    const bool cancelled = preparationCancelled(wait);
    tracePreparation(QStringLiteral("preparation-zoom-result"), *run,
                     {{QStringLiteral("success"), success},
                      {QStringLiteral("cancelled"), cancelled}});
    if (success && !cancelled) {
        setCanNavigate(wait.canNavigate);
        setIsBusy(wait.isBusy);
        tracePreparation(QStringLiteral("preparation-ready"), *run,
                         {{QStringLiteral("ready"), true}});
        run->done(true);
        return;
    }
    if (!cancelled)
        qWarning().noquote() << "Page capture zoom preparation failed:" << reason;
    abortPreparation();
    tracePreparation(QStringLiteral("preparation-ready"), *run, {{QStringLiteral("ready"), false}});
    run->done(false);
    if (!cancelled)
        emit pageCapturePreparationFailed(tr("The page did not become ready at 100% zoom. No "
                                             "evidence was created. Please try again."));
}

void Quillon::restorePreparationUi(const ReadinessWait &wait)
{
    setBusyText(wait.busyText);
    setCanNavigate(wait.canNavigate);
    setIsBusy(wait.isBusy);
}

bool Quillon::preparationCancelled(const ReadinessWait &wait) const
{
    return wait.crawling && (!m_crawler || m_crawler->isCanceled() || !m_crawler->isCrawling());
}

void Quillon::setCaptureBusy()
{
    setIsBusy(true);
    setCanNavigate(false);
}

void Quillon::stopCrawl()
{
    if (!m_crawler || !m_crawler->isCrawling())
        return;
    m_crawler->setIsCanceled(true);
    m_crawler->setIsWaiting(false);
    m_crawler->setIsCrawling(false);
}

void Quillon::abortPreparation()
{
    stopCrawl();
    setCanNavigate(true);
    setIsScreenshot(false);
    setIsBusy(false);
    setEvidenceComment(QString());
    closePageShotProgress();
}

void Quillon::preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback)
{
    preparePageCapture(std::move(webLeft), std::move(webRight), std::move(callback), 0);
}

void Quillon::preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback,
                                 qlonglong diagnosticAttempt)
{
    const ReadinessRun request{{}, ++m_preparationCounter, diagnosticAttempt};
    const bool callable = callback.isCallable();
    tracePreparation(QStringLiteral("preparation-requested"), request,
                     {{QStringLiteral("callable"), callable}});
    if (!callable) {
        tracePreparation(QStringLiteral("preparation-not-callable"), request);
        return;
    }
    QPointer<Quillon> self(this);
    withCaptureZoomReady(
        webLeft, webRight,
        [self, callback, request](bool ready) {
            const QJSValue result = callback.call({QJSValue(ready)});
            if (self)
                self->tracePreparation(QStringLiteral("preparation-callback"), request,
                                       {{QStringLiteral("ready"), ready},
                                        {QStringLiteral("callbackError"), result.isError()}});
        },
        request.id, diagnosticAttempt);
}

void Quillon::justScroll(QVariant web, bool expand)
{
    const QPointer<QObject> view(web.value<QObject *>());
    withCaptureZoomReady(
        web, QVariant(),
        [this, view, expand](bool ready) {
            // A view closed during the zoom wait has nothing left to scroll.
            if (!ready || !view)
                return;
            m_forensics->setJustScroll(1);
            m_forensics->setAutoScrollParameters(false, false, expand, false, false, 0);
            m_forensics->fullPageshot(QVariant::fromValue<QObject *>(view.data()), QVariant(),
                                      QVariant());
            invokeOnRoot("openPageShotProgress", {});
        },
        0, 0);
}
