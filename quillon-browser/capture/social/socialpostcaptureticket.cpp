/*
 * A ticket passes one page capture from the side that produces it to the side that waits for it,
 * under a deadline that starts when the ticket is built. The first completion, whether by finish,
 * by finishCaptured or by the timeout in wait, fixes the result under the mutex; later calls to
 * the two finishers return false and change nothing. Captured bytes are stored raw and parsed only
 * in wait, after the mutex is released, so the finishing side does no JSON work.
 */
#include "capture/social/socialpostcapture.h"

#include "socialmetadata/socialpostmetadata.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>

namespace {

const QString Captured = QStringLiteral("captured");
const QString CaptureTimeout = QStringLiteral("capture_timeout");

QString classifiedUrl(const QString &url)
{
    return SocialPostMetadata::classifyUrl(url).value(QLatin1String("url")).toString();
}

} // namespace

// A zero or negative budget becomes 1 ms. Without the lower bound a negative value would give a
// QDeadlineTimer that never expires.
int SocialPostCapture::clampedBudget(int timeoutMs)
{
    return qBound(1, timeoutMs, MaximumBudgetMs);
}

SocialPostCapture::Ticket::Ticket(const QUrl &url, int timeoutMs)
    : m_url(url)
    , m_deadline(clampedBudget(timeoutMs), Qt::PreciseTimer)
{
}

bool SocialPostCapture::Ticket::isFinished() const
{
    const QMutexLocker lock(&m_mutex);
    return m_done;
}

// Callers hold m_mutex and have found m_done false, which is what keeps the first result from
// being replaced.
void SocialPostCapture::Ticket::complete(const QString &status, const QJsonObject &snapshot)
{
    m_done = true;
    m_status = status;
    m_snapshot = snapshot;
    m_condition.wakeAll();
}

bool SocialPostCapture::Ticket::finish(const QString &status, const QJsonObject &snapshot)
{
    const QMutexLocker lock(&m_mutex);
    if (m_done)
        return false;
    // A capture that comes in after the deadline counts as a timeout even if no waiter has
    // recorded one yet. Other statuses are kept however late they are.
    if (status == Captured && m_deadline.hasExpired())
        complete(CaptureTimeout, statusSnapshot(m_url, CaptureTimeout));
    else
        complete(status, snapshot);
    return true;
}

bool SocialPostCapture::Ticket::finishCaptured(const QByteArray &json)
{
    const QMutexLocker lock(&m_mutex);
    if (m_done)
        return false;
    if (m_deadline.hasExpired()) {
        complete(CaptureTimeout, statusSnapshot(m_url, CaptureTimeout));
        return true;
    }
    // A script that yields nothing is kept as JSON null: the waiter refuses it.
    m_bytes = json.isEmpty() ? QByteArrayLiteral("null") : json;
    // The snapshot stays empty here; wait builds it from m_bytes.
    complete(Captured, QJsonObject());
    return true;
}

SocialPostCapture::Outcome SocialPostCapture::Ticket::wait()
{
    QMutexLocker lock(&m_mutex);
    // The mutex is released while blocked, so a finisher can complete the ticket just as the
    // deadline passes. m_done is therefore tested again after a failed wait, or the timeout would
    // overwrite that result.
    while (!m_done) {
        // Spurious wake-ups loop; the deadline ends the wait for good.
        if (!m_condition.wait(&m_mutex, m_deadline) && !m_done && m_deadline.hasExpired())
            complete(CaptureTimeout, statusSnapshot(m_url, CaptureTimeout));
    }
    const Outcome stored{m_status, m_snapshot};
    const QByteArray bytes = m_bytes;
    lock.unlock();
    // A captured status without bytes means that finish supplied a ready snapshot, as
    // finishCaptured never stores empty bytes.
    if (stored.status != Captured || bytes.isEmpty())
        return stored;
    return capturedOutcome(bytes);
}

SocialPostCapture::Outcome SocialPostCapture::Ticket::capturedOutcome(const QByteArray &bytes) const
{
    const auto refused = [this](const QString &status) {
        return Outcome{status, statusSnapshot(m_url, status)};
    };
    // Checked again here: nothing larger is ever parsed.
    if (bytes.size() > MaximumSnapshotBytes)
        return refused(QStringLiteral("snapshot_size_limit"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refused(QStringLiteral("snapshot_unavailable"));
    const QJsonObject snapshot = document.object();
    const QString pageUrl = snapshot.value(QLatin1String("url")).toString();
    // Both addresses go through the classifier, so two spellings that it reduces to one URL count
    // as the same document.
    if (classifiedUrl(m_url.toString(QUrl::FullyEncoded)) != classifiedUrl(pageUrl))
        return refused(QStringLiteral("document_changed"));
    return Outcome{Captured, snapshot};
}
