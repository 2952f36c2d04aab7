#pragma once

#include "capture/preparation/evidencebaseline.h"
#include "capture/social/socialmetadatareader.h"
#include "capture/social/socialpostcapture.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QString>

#include <functional>

class QImage;
class QQuickItem;
class QQuickItemGrabResult;
class QTimer;
template <typename T>
class QFutureWatcher;

// Prepares the baseline of one evidence: waits for the page (or, in a batch, the
// cookie consent) to settle, checks that the recorded pages are still shown,
// grabs the capture item for the caller to persist and evaluates the social
// posts on a worker meanwhile. Reports the baseline, or null with a reason,
// once, then deletes itself. GUI thread only, but for the first part of the
// caller's image store, which runs on a worker.
class EvidenceBaselinePreparation : public QObject
{
    Q_OBJECT

public:
    using SocialReaderFactory = std::function<SocialMetadataReader()>;
    using CurrencyTest = std::function<bool()>;
    // The second part of an image store, run on the GUI thread once the first
    // is done: stores what the first made for the baseline; false when it could not.
    using StoreStep = std::function<bool(const EvidenceBaseline &baseline)>;
    // The first part, run on a worker with its own copy of the grabbed image
    // (the encoding, most of a save's time); touches nothing but the image.
    using ImageStore = std::function<StoreStep(const QImage &image)>;
    using ResultCallback = std::function<void(QSharedPointer<const EvidenceBaseline> baseline,
                                              const QString &reason)>;
    using ConsentReadiness = std::function<bool()>;

    // settlingMs 0 or less captures before returning; a consentReady test
    // selects the batch consent wait, bounded by deadlineMs.
    static EvidenceBaselinePreparation *start(QObject *parent, EvidenceBaseline baseline,
                                              QQuickItem *captureItem, const QRect &region,
                                              const QSize &targetSize,
                                              SocialReaderFactory socialReaderFactory,
                                              CurrencyTest isCurrent, ImageStore persistImage,
                                              ResultCallback finished, int settlingMs,
                                              ConsentReadiness consentReady, int deadlineMs);

    // Reports the reason and a null baseline unless a result was already reported.
    void cancel(const QString &reason);

private:
    explicit EvidenceBaselinePreparation(QObject *parent);

    // Side checks and view signals.
    bool sideAvailable(const BaselineSide &side) const;
    bool watchSides();
    void watchSide(QQuickWebEngineView *view);
    void refreshSides();
    void navigated(const QString &reason);

    // Waiting.
    void waitForConsent(int deadlineMs);
    void consentTick();
    void consentDeadline();
    void endConsentWait();

    // Capturing.
    void capture(QQuickItem *captureItem, const QRect &region, const QSize &targetSize,
                 const SocialReaderFactory &socialReaderFactory);
    void captureCurrentItem();
    void startGrab(QQuickItem *captureItem, const QSize &targetSize);
    void imageReady();
    void startImageStore(const QImage &image);
    void imageStoreReady();
    bool persist(const StoreStep &store);

    // Social records.
    QList<SocialPostCapture::SideTicket> socialTickets();
    void startSocialEvaluation(const SocialMetadataReader &reader);
    void socialResultReady();
    void socialFallback(const QString &reason);
    void settleSocial(const QList<SocialPostCapture::Evaluation> &evaluations);

    void tryCompletion();
    void endWatching();

    EvidenceBaseline m_baseline;
    bool m_imageDone = false;
    bool m_socialDone = false;
    bool m_cancelled = false;
    bool m_completing = false;
    bool m_socialSettled = false;
    QList<SocialPostCapture::Evaluation> m_socialEvaluations;
    CurrencyTest m_isCurrent;
    ImageStore m_persistImage;
    ResultCallback m_finished;
    QSharedPointer<QQuickItemGrabResult> m_grabResult;
    QList<QMetaObject::Connection> m_connections;
    bool m_ended = false;
    bool m_captureStarted = false;
    bool m_navigatedAfterCapture = false;
    QElapsedTimer m_consentSettleClock;

    // What the capture needs when it runs later than start.
    QPointer<QQuickItem> m_captureItem;
    QRect m_region;
    QSize m_targetSize;
    SocialReaderFactory m_socialReaderFactory;
    int m_settlingMs = 0;
    ConsentReadiness m_consentReady;
    QTimer *m_consentTimer = nullptr;
    QFutureWatcher<QList<SocialPostCapture::Evaluation>> *m_socialWatcher = nullptr;
    QFutureWatcher<StoreStep> *m_storeWatcher = nullptr;
    // The grab has delivered its image; the store may still be running.
    bool m_imageGrabbed = false;
};
