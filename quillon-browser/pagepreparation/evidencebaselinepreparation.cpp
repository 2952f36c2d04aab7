#include "evidencebaselinepreparation.h"

#include <QDebug>
#include <QTimer>

#include <utility>

// No page can be grabbed in this build: every preparation fails on the next
// turn of the event loop, as a real one does when its document is gone.
EvidenceBaselinePreparation *EvidenceBaselinePreparation::start(
    QObject *parent, EvidenceBaseline, QQuickItem *, const QRect &, const QSize &,
    SocialReaderFactory, CurrencyPredicate, ImagePersister, Completion completion, int,
    ConsentReadiness, int)
{
    qWarning().noquote() << "Evidence baseline preparation is not available in this build";
    auto *preparation = new EvidenceBaselinePreparation(std::move(completion), parent);
    QTimer::singleShot(0, preparation, [preparation] {
        preparation->cancel(QStringLiteral("baseline_unavailable"));
    });
    return preparation;
}

EvidenceBaselinePreparation::EvidenceBaselinePreparation(Completion completion, QObject *parent)
    : QObject(parent)
    , m_completion(std::move(completion))
{
}

EvidenceBaselinePreparation::~EvidenceBaselinePreparation() = default;

void EvidenceBaselinePreparation::cancel(const QString &reason)
{
    Completion completion = std::exchange(m_completion, nullptr);
    if (!completion)
        return;
    deleteLater();
    completion({}, reason);
}
