#pragma once

#include "pagepreparation/evidencebaseline.h"
#include "socialcapture/socialmetadatareader.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

class QImage;
class QQuickItem;
class QRect;
class QSize;

// Prepares the baseline of one evidence: waits for the page (and the consent)
// to settle, grabs the first image, collects the social records, then hands
// the prepared baseline, or null with a reason, to its completion once.
class EvidenceBaselinePreparation : public QObject
{
    Q_OBJECT

public:
    using SocialReaderFactory = std::function<SocialMetadataReader()>;
    using CurrencyPredicate = std::function<bool()>;
    using ImagePersister = std::function<bool(QImage &image, const EvidenceBaseline &baseline)>;
    using Completion = std::function<void(QSharedPointer<const EvidenceBaseline> baseline,
                                          const QString &failureReason)>;
    using ConsentReadiness = std::function<bool()>;

    // Creates and starts a preparation; settlingMs 0 grabs at once, an empty
    // consentReady waits the settling delay instead of polling.
    static EvidenceBaselinePreparation *start(QObject *parent, EvidenceBaseline request,
                                              QQuickItem *item, const QRect &region,
                                              const QSize &grabSize,
                                              SocialReaderFactory socialReaders,
                                              CurrencyPredicate isCurrent, ImagePersister persist,
                                              Completion completion, int settlingMs,
                                              ConsentReadiness consentReady, int deadlineMs);
    ~EvidenceBaselinePreparation() override;

    // Ends the preparation once: the completion gets a null baseline and the
    // reason at once, the object deletes itself later; a second call does nothing.
    void cancel(const QString &reason);

private:
    EvidenceBaselinePreparation(Completion completion, QObject *parent);

    Completion m_completion;
};
