// The capture: the last page checks, the grab of the capture item and the
// image handed to the caller's store, with the social evaluation alongside.
#include "evidencebaselinepreparation.h"
#include "capture/preparation/preparationlog.h"

#include "capture/itemgrab.h"

#include <QFutureWatcher>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {
constexpr int ImageTimeoutMs = 5000;
constexpr int SocialFreezeTimeoutMs = 60000;
} // namespace

// The settle delay or the consent wait ended: the item may be gone by now.
void EvidenceBaselinePreparation::captureCurrentItem()
{
    capture(m_captureItem, m_region, m_targetSize, m_socialReaderFactory);
}

void EvidenceBaselinePreparation::capture(QQuickItem *captureItem, const QRect &region,
                                          const QSize &targetSize,
                                          const SocialReaderFactory &socialReaderFactory)
{
    if (m_ended || m_captureStarted)
        return;
    if (!m_isCurrent()) {
        cancel(QStringLiteral("evidence_replaced"));
        return;
    }
    for (const BaselineSide &side : std::as_const(m_baseline.sides)) {
        if (!sideAvailable(side)) {
            cancel(QStringLiteral("document_unavailable"));
            return;
        }
    }
    if (m_baseline.batchMode)
        refreshSides();
    m_captureStarted = true;
    m_region = region;
    startSocialEvaluation(socialReaderFactory ? socialReaderFactory() : SocialMetadataReader());
    QTimer::singleShot(ImageTimeoutMs, this, [this] {
        if (!m_imageGrabbed)
            cancel(QStringLiteral("image_timeout"));
    });
    QTimer::singleShot(SocialFreezeTimeoutMs, this, [this] {
        if (!m_ended && !m_socialSettled)
            socialFallback(QStringLiteral("social_freeze_timeout"));
    });
    startGrab(captureItem, targetSize);
}

void EvidenceBaselinePreparation::startGrab(QQuickItem *captureItem, const QSize &targetSize)
{
    m_grabResult = ItemGrab::start(captureItem, targetSize.isValid() ? targetSize : QSize());
    if (!m_grabResult) {
        QTimer::singleShot(0, this, [this] { cancel(QStringLiteral("image_unavailable")); });
        return;
    }
    connect(m_grabResult.data(), &QQuickItemGrabResult::ready, this,
            &EvidenceBaselinePreparation::imageReady);
}

void EvidenceBaselinePreparation::imageReady()
{
    if (m_ended)
        return;
    if (!m_isCurrent()) {
        cancel(QStringLiteral("evidence_replaced"));
        return;
    }
    QImage image = m_grabResult->image();
    if (!m_region.isNull()) {
        if (!image.rect().contains(m_region)) {
            cancel(QStringLiteral("region_unavailable"));
            return;
        }
        image = image.copy(m_region);
    }
    if (image.isNull()) {
        cancel(QStringLiteral("image_persistence_failed"));
        return;
    }
    m_imageGrabbed = true;
    startImageStore(image);
}

// The store's first part runs on the pool; the GUI thread goes on meanwhile.
// A failure there surfaces in the step, which persist runs on this thread.
void EvidenceBaselinePreparation::startImageStore(const QImage &image)
{
    m_storeWatcher = new QFutureWatcher<StoreStep>(this);
    connect(m_storeWatcher, &QFutureWatcherBase::finished, this,
            &EvidenceBaselinePreparation::imageStoreReady);
    m_storeWatcher->setFuture(QtConcurrent::run([store = m_persistImage, image]() -> StoreStep {
        try {
            return store(image);
        } catch (...) {
            return [error = std::current_exception()](const EvidenceBaseline &) -> bool {
                std::rethrow_exception(error);
            };
        }
    }));
}

void EvidenceBaselinePreparation::imageStoreReady()
{
    if (m_ended)
        return;
    if (!m_isCurrent()) {
        cancel(QStringLiteral("evidence_replaced"));
        return;
    }
    // A batch page that moved on meanwhile is recorded as it is now.
    if (m_navigatedAfterCapture)
        refreshSides();
    // The store may turn the event loop, in which this preparation can end.
    const QPointer<EvidenceBaselinePreparation> alive(this);
    const bool persisted = persist(m_storeWatcher->result());
    if (!alive || m_ended)
        return;
    if (!persisted) {
        cancel(QStringLiteral("image_persistence_failed"));
        return;
    }
    m_baseline.imageCaptured = true;
    if (!m_cancelled)
        m_imageDone = true;
    tryCompletion();
}

// The caller's store may fail in any way; none of them may escape into the
// event loop.
bool EvidenceBaselinePreparation::persist(const StoreStep &store)
{
    if (!store)
        return false;
    try {
        return store(m_baseline);
    } catch (const std::exception &error) {
        qCWarning(lcPreparation).noquote() << "Evidence baseline" << m_baseline.evidenceId
                                           << "image_store_failed:" << error.what();
    } catch (...) {
        qCWarning(lcPreparation).noquote() << "Evidence baseline" << m_baseline.evidenceId
                                           << "image_store_failed: unknown exception";
    }
    return false;
}
