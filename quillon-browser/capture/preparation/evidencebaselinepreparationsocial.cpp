// The social records: one page snapshot per supported side, evaluated on the
// global pool; a fallback record per side when the evaluation cannot be used.
#include "evidencebaselinepreparation.h"

#include "enginebridge/webviewadapter.h"
#include "capture/preparation/preparationlog.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int SnapshotTimeoutMs = 2500;
const QString ValidRules = QStringLiteral("valid");

// Where the side's snapshot is stored beside the evidence.
QString snapshotFile(const QString &evidenceId, const QString &side)
{
    // Evidence "E7" and side "left" give "social-metadata/E7-social-media-left-snapshot.json".
    return QStringLiteral("social-metadata/") + evidenceId + QStringLiteral("-social-media-")
           + side + QStringLiteral("-snapshot.json");
}

// Runs on a worker: each ticket is awaited within its own deadline.
QList<SocialPostCapture::Evaluation> evaluateSides(
    const SocialMetadataRules &rules, const QList<SocialPostCapture::SideTicket> &tickets,
    const SocialMetadataReader &reader, const QString &evidenceId)
{
    QList<SocialPostCapture::Evaluation> evaluations;
    // One ticket after the other, so the records keep the order of the sides.
    for (const SocialPostCapture::SideTicket &ticket : tickets) {
        evaluations << SocialPostCapture::evaluate(rules, ticket, reader,
                                                   snapshotFile(evidenceId, ticket.side));
    }
    return evaluations;
}

} // namespace

QList<SocialPostCapture::SideTicket> EvidenceBaselinePreparation::socialTickets()
{
    const SocialMetadataRules &rules = m_baseline.socialRules;
    QList<SocialPostCapture::SideTicket> tickets;
    for (const BaselineSide &side : m_baseline.sides) {
        // Such a side gets neither ticket nor record: with a supported left and an unsupported
        // right page, the list holds one ticket.
        if (!SocialPostCapture::isSupported(side.url)) {
            qCInfo(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId << "social_not_applicable"
                    << side.side;
            continue;
        }
        QSharedPointer<SocialPostCapture::Ticket> ticket;
        if (rules.status == ValidRules) {
            ticket = SocialPostCapture::start(side.view, side.url, this, SnapshotTimeoutMs);
        } else {
            // Without valid rules the page is not read. The ticket is finished here with the
            // rules' status, so the side still gets a record that tells why.
            ticket = QSharedPointer<SocialPostCapture::Ticket>::create(side.url,
                                                                       SnapshotTimeoutMs);
            ticket->finish(rules.status, SocialPostCapture::statusSnapshot(side.url, rules.status));
        }
        tickets << SocialPostCapture::SideTicket{side.side, ticket};
    }
    return tickets;
}

void EvidenceBaselinePreparation::startSocialEvaluation(const SocialMetadataReader &reader)
{
    // Made on the GUI thread, because the views may not be touched from the worker.
    const QList<SocialPostCapture::SideTicket> tickets = socialTickets();
    m_socialWatcher = new QFutureWatcher<QList<SocialPostCapture::Evaluation>>(this);
    // Connected before setFuture, so that even an immediate finish is noticed.
    connect(m_socialWatcher, &QFutureWatcherBase::finished, this,
            &EvidenceBaselinePreparation::socialResultReady);
    // The task works on copies of its arguments, so the GUI thread may change m_baseline
    // meanwhile. With no tickets it still finishes, with an empty list, and so lets the
    // preparation complete.
    m_socialWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), evaluateSides,
                                                 m_baseline.socialRules, tickets, reader,
                                                 m_baseline.evidenceId));
}

void EvidenceBaselinePreparation::socialResultReady()
{
    // A fallback may have settled the records first; the worker's late result is then dropped.
    if (m_ended || m_socialSettled)
        return;
    if (!m_isCurrent()) {
        cancel(QStringLiteral("evidence_replaced"));
        return;
    }
    QList<SocialPostCapture::Evaluation> evaluations;
    try {
        // An exception thrown on the worker is raised again here, and the fallback takes its place
        // instead of letting it reach the event loop.
        evaluations = m_socialWatcher->result();
    } catch (...) {
        socialFallback(QStringLiteral("social_evaluation_failed"));
        return;
    }
    settleSocial(evaluations);
    tryCompletion();
}

void EvidenceBaselinePreparation::socialFallback(const QString &reason)
{
    if (m_ended || m_socialSettled)
        return;
    // The conversion through QVariant also turns a numeric version into text; a missing one
    // becomes an empty string.
    const QString ruleVersion =
        m_baseline.socialRules.rules.value(QStringLiteral("version")).toVariant().toString();
    QList<SocialPostCapture::Evaluation> evaluations;
    for (const BaselineSide &side : std::as_const(m_baseline.sides)) {
        // The same test as in socialTickets, so that a side without a ticket gets no fallback
        // record either.
        if (!SocialPostCapture::isSupported(side.url))
            continue;
        SocialPostCapture::Evaluation evaluation;
        evaluation.metadata = SocialPostCapture::unavailableMetadata(side.url, reason, ruleVersion);
        // The two helpers are given only the URL and the reason, so the side and the file name are
        // added here.
        evaluation.metadata.insert(QStringLiteral("side"), side.side);
        evaluation.snapshot = SocialPostCapture::statusSnapshot(side.url, reason);
        evaluation.snapshot.insert(QStringLiteral("snapshotFile"),
                                   snapshotFile(m_baseline.evidenceId, side.side));
        evaluations << evaluation;
    }
    settleSocial(evaluations);
    qCWarning(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId << reason;
    // Returns without effect while the image is still being stored; imageStoreReady calls it
    // again.
    tryCompletion();
}

void EvidenceBaselinePreparation::settleSocial(
    const QList<SocialPostCapture::Evaluation> &evaluations)
{
    m_socialEvaluations = evaluations;
    // The first to settle wins: if the timeout settles after 60 seconds and the worker finishes a
    // second later, the timeout's records stay.
    m_socialSettled = true;
    m_baseline.socialRecords = evaluations;
    if (!m_cancelled)
        m_socialDone = true;
}
