#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class EvidenceController;
class VideoEvidenceContext;

// The finishing step of one video evidence. It runs exactly once, on every
// path: the download step calls finish when it ends; a scope dropped without
// it (a baseline continuation that never ran) finishes from the event loop,
// so the controller never stays tied to a video evidence that has gone.
// The session and its context are used only while the controller object
// lives. Main thread only.
class VideoEvidenceScope
{
public:
    VideoEvidenceScope(EvidenceController *session, VideoEvidenceContext *context,
                       const QString &evidenceId, const QString &evidenceRoot,
                       std::shared_ptr<std::atomic<bool>> cancellation);
    ~VideoEvidenceScope();
    Q_DISABLE_COPY_MOVE(VideoEvidenceScope)

    const std::shared_ptr<std::atomic<bool>> &cancellation() const;
    bool cancelled() const;
    // Releases the controller from the evidence; a cancelled one is removed
    // with its files, its index rows and the web downloads it started. Ends
    // a session whose end waited for it.
    void finish();

private:
    void cancelTrackedDownloads();
    void discardCancelledEvidence();

    // The controller object: while it lives, so do the session and its context.
    QPointer<QObject> m_controller;
    EvidenceController *m_session = nullptr;
    VideoEvidenceContext *m_context = nullptr;
    QString m_evidenceId;
    QString m_evidenceRoot;
    std::shared_ptr<std::atomic<bool>> m_cancellation;
    bool m_finished = false;
};
