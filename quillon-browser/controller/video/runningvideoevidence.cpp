/*
 * Keeps the state of the current video evidence, which counts as running while its id is not
 * empty.
 */
#include "controller/video/runningvideoevidence.h"

#include <QWebEngineDownloadRequest>

bool RunningVideoEvidence::running() const
{
    return !m_evidenceId.isEmpty();
}

QString RunningVideoEvidence::evidenceId() const
{
    return m_evidenceId;
}

std::shared_ptr<std::atomic<bool>> RunningVideoEvidence::begin(const QString &evidenceId)
{
    // A new flag each time, so holders of an earlier one cannot cancel this evidence.
    m_cancellation = std::make_shared<std::atomic<bool>>(false);
    m_evidenceId = evidenceId;
    return m_cancellation;
}

const std::shared_ptr<std::atomic<bool>> &RunningVideoEvidence::cancellation() const
{
    return m_cancellation;
}

bool RunningVideoEvidence::cancelling() const
{
    return m_cancellation && m_cancellation->load();
}

bool RunningVideoEvidence::requestCancellation()
{
    // exchange returns the old value: the first request sees false and gives true, a repeat gives
    // false.
    return m_cancellation && !m_cancellation->exchange(true);
}

bool RunningVideoEvidence::downloading() const
{
    return m_downloading;
}

void RunningVideoEvidence::setDownloading(bool downloading)
{
    m_downloading = downloading;
}

void RunningVideoEvidence::track(QWebEngineDownloadRequest *request)
{
    m_trackedDownloads.append(request);
}

QList<QPointer<QWebEngineDownloadRequest>> RunningVideoEvidence::trackedDownloads() const
{
    return m_trackedDownloads;
}

// The downloading mark is not reset here; VideoEvidenceScope::finish clears it beforehand.
void RunningVideoEvidence::end()
{
    m_trackedDownloads.clear();
    m_evidenceId.clear();
    m_cancellation.reset();
}
