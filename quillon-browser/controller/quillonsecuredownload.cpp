// Secure downloads: the body arrives in memory and is stored only inside a
// password-protected 7z archive, written off the main thread.
#include "controller/quillon.h"
#include "controller/standalonedownloadjob.h"

#include "session/storage.h"

#include "archive/bit7zwrapper.h"
#include "enginebridge/memorydownloads.h"

#include <QDebug>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Carries a secure download from request to stored archive in three steps. Unsuitable jobs are
// refused before the transfer, the received bytes are compressed on the thread pool, and back on
// the controller's thread the finished archive is moved to its target and handed to
// recordStandaloneDownload. The job ties the steps together: its temporary folder holds the
// archive until the move, and its cancel flag tells the worker that the job has failed.
const QString TemporaryArchiveName = QStringLiteral("secure.7z");

// The last section of the suggested name, so that the entry is a plain name.
QString archiveEntryName(QString name)
{
    // Backslashes count as separators too: "..\docs\a.pdf" becomes "../docs/a.pdf" and then
    // "a.pdf". A name ending in a separator has an empty last section and becomes "download".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

// On the thread pool, with copies of its own; a failure of the job (the
// cancel flag) stops the writing.
bool writeSecureArchive(const QByteArray &body, const std::shared_ptr<QTemporaryDir> &tempDir,
                        const QString &entryName, const QString &password,
                        const std::shared_ptr<std::atomic<bool>> &cancelled)
{
    // A job that failed while waiting for a thread creates no archive at all.
    if (cancelled->load())
        return false;
    Bit7zWrapper archive(QString(), nullptr);
    // The callback is asked during compression, and false stops it. The flag is read once more
    // afterwards, because a cancel that came after the last callback must not count as written.
    const bool written = archive.compressSecureData(
        tempDir->filePath(TemporaryArchiveName), body, entryName, password,
        [cancelled](quint64) { return !cancelled->load(); });
    return written && !cancelled->load();
}

} // namespace

bool Quillon::prepareSecureDownload(StandaloneDownloadJob &job,
                                    QQuickWebEngineDownloadRequest *request) const
{
    // Qt replaces the X characters with a unique part. The folder is removed with its last shared
    // owner; the worker holds one as well, so a failed job cannot pull the folder away during
    // writing.
    job.tempDir = std::make_shared<QTemporaryDir>(m_storage->TempDirectory()
                                                  + QStringLiteral("/secure-download-XXXXXX"));
    if (job.password.isEmpty() || !job.tempDir->isValid()
        || !MemoryDownloads::isMemoryDownload(request))
        return false;
    job.originalName = archiveEntryName(job.originalName);
    return true;
}

void Quillon::startSecureArchive(const std::shared_ptr<StandaloneDownloadJob> &job)
{
    if (!job->pageUnchanged()) {
        failStandaloneDownload(job, QStringLiteral("document_changed"));
        return;
    }
    QByteArray body;
    // The request is a guarded pointer and may be gone by now; without the bytes there is nothing
    // to archive.
    if (!job->request || !MemoryDownloads::takeMemoryDownloadData(job->request, body)) {
        failStandaloneDownload(job, QStringLiteral("secure_download_body_unavailable"));
        return;
    }
    qInfo() << "Secure download memory transfer completed" << job->evidenceId << "bytes"
            << body.size();
    auto *watcher = new QFutureWatcher<bool>(this);
    // Connected before setFuture, so that a task that ends at once is still noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, job, watcher] {
        bool written = false;
        try {
            // result() rethrows what the task threw; caught here, it becomes an ordinary archive
            // failure.
            written = watcher->result();
        } catch (...) {
            written = false;
        }
        watcher->deleteLater();
        publishSecureArchive(job, written);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), writeSecureArchive,
                                         body, job->tempDir, job->originalName, job->password,
                                         job->cancelled));
}

void Quillon::publishSecureArchive(const std::shared_ptr<StandaloneDownloadJob> &job,
                                   bool written)
{
    // The job may have failed or lost the capture while the worker ran; its result is then dropped
    // and the target stays unwritten.
    if (job->finished || !standaloneDownloadCurrent(job))
        return;
    if (!written) {
        failStandaloneDownload(job, QStringLiteral("secure_download_archive_failed"));
        return;
    }
    // QFile::rename does not replace an existing file, so a target that appeared meanwhile fails
    // the job and is not overwritten.
    if (!QFile::rename(job->tempDir->filePath(TemporaryArchiveName), job->targetPath)) {
        failStandaloneDownload(job, QStringLiteral("secure_download_publish_failed"));
        return;
    }
    recordStandaloneDownload(job);
}
