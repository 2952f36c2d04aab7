#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QWebEngineDownloadRequest;

// The video evidence that runs, if one does: its id, its cancellation flag
// (shared with yt-dlp on the thread pool), whether yt-dlp is downloading,
// and the web downloads seen meanwhile, which its cancellation cancels.
// GUI thread, but for the flag.
class RunningVideoEvidence
{
public:
    bool running() const;
    QString evidenceId() const;
    // Starts the evidence with a fresh cancellation flag, which it returns.
    std::shared_ptr<std::atomic<bool>> begin(const QString &evidenceId);
    const std::shared_ptr<std::atomic<bool>> &cancellation() const;
    bool cancelling() const;
    // Sets the flag; false without one or when it was set already.
    bool requestCancellation();

    bool downloading() const;
    void setDownloading(bool downloading);

    void track(QWebEngineDownloadRequest *request);
    QList<QPointer<QWebEngineDownloadRequest>> trackedDownloads() const;

    // Forgets the evidence, its flag and its downloads.
    void end();

private:
    QString m_evidenceId;
    std::shared_ptr<std::atomic<bool>> m_cancellation;
    bool m_downloading = false;
    QList<QPointer<QWebEngineDownloadRequest>> m_trackedDownloads;
};
