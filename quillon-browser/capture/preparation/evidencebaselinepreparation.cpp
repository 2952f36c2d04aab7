/*
 * Carries one baseline from start to its single report. The recorded views are checked and watched
 * first, then the capture runs at once, after a delay or after the consent wait. The image and the
 * social records finish independently, and each then calls tryCompletion, which reports once both
 * are done; failures go through cancel. Both ways set m_ended before the callback and leave the
 * deletion to the event loop, so callbacks that still arrive test m_ended first.
 */
#include "evidencebaselinepreparation.h"

#include "enginebridge/webviewadapter.h"
#include "capture/preparation/preparationlog.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTimer>
#include <QWebEngineLoadingInfo>

#include <utility>

EvidenceBaselinePreparation::EvidenceBaselinePreparation(QObject *parent)
    : QObject(parent)
{
}

EvidenceBaselinePreparation *EvidenceBaselinePreparation::start(
    QObject *parent, EvidenceBaseline baseline, QQuickItem *captureItem, const QRect &region,
    const QSize &targetSize, SocialReaderFactory socialReaderFactory, CurrencyTest isCurrent,
    ImageStore persistImage, ResultCallback finished, int settlingMs,
    ConsentReadiness consentReady, int deadlineMs)
{
    auto *preparation = new EvidenceBaselinePreparation(parent);
    preparation->m_baseline = std::move(baseline);
    preparation->m_isCurrent = std::move(isCurrent);
    preparation->m_persistImage = std::move(persistImage);
    preparation->m_finished = std::move(finished);
    preparation->m_captureItem = captureItem;
    preparation->m_region = region;
    preparation->m_targetSize = targetSize;
    preparation->m_socialReaderFactory = std::move(socialReaderFactory);
    preparation->m_settlingMs = settlingMs;
    preparation->m_consentReady = std::move(consentReady);
    if (!preparation->watchSides()) {
        // Put off to the event loop, so the caller holds the returned pointer before the report
        // arrives.
        QTimer::singleShot(0, preparation, [preparation] {
            preparation->cancel(QStringLiteral("document_unavailable"));
        });
        return preparation;
    }
    if (captureItem) {
        // Not kept in m_connections, so endWatching leaves it; after the end, cancel returns at
        // m_ended.
        connect(captureItem, &QObject::destroyed, preparation,
                [preparation] { preparation->cancel(QStringLiteral("image_unavailable")); });
    }
    // A consent test takes precedence over the plain delay; settlingMs is then the time the
    // consent has to stay ready.
    if (preparation->m_consentReady) {
        preparation->waitForConsent(deadlineMs);
    } else if (settlingMs <= 0) {
        // This can report before start returns, for instance when isCurrent already says no. The
        // returned pointer stays valid until the event loop deletes the object.
        preparation->captureCurrentItem();
    } else {
        qCInfo(lcPreparation) << "Evidence baseline" << preparation->m_baseline.evidenceId << "settling_ms"
                << settlingMs;
        QTimer::singleShot(settlingMs, preparation,
                           &EvidenceBaselinePreparation::captureCurrentItem);
    }
    return preparation;
}

void EvidenceBaselinePreparation::cancel(const QString &reason)
{
    if (m_ended)
        return;
    // Set before the callback, so a cancel from inside it returns at once and there is no second
    // report.
    m_ended = true;
    m_cancelled = true;
    endWatching();
    // The callback may destroy the parent and this object with it; the local copy keeps the
    // running function alive.
    const ResultCallback finished = m_finished;
    deleteLater();
    finished({}, reason);
}

// The recorded page is still there: in a batch the view only has to be alive,
// otherwise it still shows the recorded URL and is not loading.
bool EvidenceBaselinePreparation::sideAvailable(const BaselineSide &side) const
{
    if (!side.view)
        return false;
    return m_baseline.batchMode || (side.view->url() == side.url && !side.view->isLoading());
}

// True for an empty list, so an acquisition without pages goes on. On false the earlier sides are
// already connected; cancel releases them.
bool EvidenceBaselinePreparation::watchSides()
{
    for (const BaselineSide &side : std::as_const(m_baseline.sides)) {
        if (!sideAvailable(side))
            return false;
        watchSide(side.view);
    }
    return true;
}

void EvidenceBaselinePreparation::watchSide(QQuickWebEngineView *view)
{
    m_connections << connect(view, &QQuickWebEngineView::urlChanged, this,
                             [this] { navigated(QStringLiteral("document_changed")); });
    m_connections << connect(view, &QQuickWebEngineView::loadingChanged, this,
                             [this](const QWebEngineLoadingInfo &info) {
                                 // A reload keeps the URL and is noticed here, by its start. The
                                 // later statuses of the same load are ignored.
                                 if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                                     navigated(QStringLiteral("document_reload"));
                             });
    // Losing the view or its renderer ends a batch too, unlike a navigation.
    m_connections << connect(view, &QObject::destroyed, this,
                             [this] { cancel(QStringLiteral("document_changed")); });
    m_connections << connect(view, &QQuickWebEngineView::renderProcessTerminated, this,
                             [this] { cancel(QStringLiteral("renderer_unavailable")); });
}

// What a live side view shows now, for a batch whose pages may have moved on.
void EvidenceBaselinePreparation::refreshSides()
{
    for (BaselineSide &side : m_baseline.sides) {
        if (!side.view)
            continue;
        side.url = side.view->url();
        side.title = side.view->title();
    }
}

void EvidenceBaselinePreparation::navigated(const QString &reason)
{
    if (m_ended)
        return;
    if (!m_baseline.batchMode) {
        cancel(reason);
        return;
    }
    // The new page has to be quiet for the full time again: with 2000 ms to settle and 1500 ms
    // passed, counting restarts from zero at the next ready tick.
    m_consentSettleClock.invalidate();
    qCInfo(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId << "batch_navigation_continued"
            << reason;
    if (m_captureStarted) {
        // Set before socialFallback, which may complete the preparation at once; tryCompletion
        // reads this flag.
        m_navigatedAfterCapture = true;
        socialFallback(reason);
    }
}

void EvidenceBaselinePreparation::tryCompletion()
{
    if (m_ended || m_cancelled || m_completing || !m_imageDone || !m_socialDone)
        return;
    // Set before isCurrent, which is the caller's code, so a nested call cannot complete a second
    // time.
    m_completing = true;
    if (!m_isCurrent()) {
        cancel(QStringLiteral("evidence_replaced"));
        return;
    }
    // The records may describe another page than the baseline now names. Those settled before the
    // navigation go as well, since socialFallback does not replace settled ones.
    if (m_navigatedAfterCapture) {
        m_baseline.socialRecords.clear();
        qCWarning(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId
                   << "social_omitted_after_batch_navigation";
    }
    m_ended = true;
    endWatching();
    const ResultCallback finished = m_finished;
    // The receiver gets its own constant copy, which outlives this object.
    const auto result = QSharedPointer<const EvidenceBaseline>::create(m_baseline);
    deleteLater();
    finished(result, QString());
}

void EvidenceBaselinePreparation::endWatching()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_consentTimer)
        m_consentTimer->stop();
}
