/*
 * Packs a download held in memory into a 7z archive with the job's password, first in a temporary
 * folder and then moved to the target. prepare must succeed first, since it sets the folder and
 * the entry name that write uses. write packs on a pool thread and reports through done, after
 * which publish can move the archive.
 */
#include "controller/downloads/securedownloadarchive.h"

#include "controller/downloads/standalonedownloadjob.h"

#include "archive/bit7zwrapper.h"
#include "enginebridge/memorydownloads.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString TemporaryArchiveName = QStringLiteral("secure.7z");

// The last section of the suggested name, so that the entry is a plain name.
QString archiveEntryName(QString name)
{
    // "..\docs\a.txt" becomes "../docs/a.txt" and then "a.txt"; a name ending in a slash has an
    // empty last section and becomes "download".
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
    if (cancelled->load())
        return false;
    Bit7zWrapper archive(QString(), nullptr);
    const bool written =
        archive.compressSecureData(tempDir->filePath(TemporaryArchiveName), body, entryName,
                                   password, [cancelled](quint64) { return !cancelled->load(); });
    // A cancel that arrives after the last progress call still counts.
    return written && !cancelled->load();
}

} // namespace

bool SecureDownloadArchive::prepare(StandaloneDownloadJob &job,
                                    QQuickWebEngineDownloadRequest *request,
                                    const QString &temporaryRoot)
{
    // Shared with the worker, so the folder is removed only once the job and the worker have both
    // let go of it.
    job.tempDir =
        std::make_shared<QTemporaryDir>(temporaryRoot + QStringLiteral("/secure-download-XXXXXX"));
    if (job.password.isEmpty() || !job.tempDir->isValid()
        || !MemoryDownloads::isMemoryDownload(request))
        return false;
    job.originalName = archiveEntryName(job.originalName);
    return true;
}

void SecureDownloadArchive::write(const std::shared_ptr<StandaloneDownloadJob> &job,
                                  const QByteArray &body, QObject *context,
                                  std::function<void(bool)> done)
{
    auto *watcher = new QFutureWatcher<bool>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        bool written = false;
        try {
            // result rethrows an exception from the worker, which counts here as not written.
            written = watcher->result();
        } catch (...) {
            written = false;
        }
        watcher->deleteLater();
        done(written);
    });
    // Set after the connection, so that the finished signal of a quick job is not missed.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), writeSecureArchive, body,
                                         job->tempDir, job->originalName, job->password,
                                         job->cancelled));
}

bool SecureDownloadArchive::publish(const StandaloneDownloadJob &job)
{
    // QFile::rename does not overwrite: it returns false when the target already exists.
    return QFile::rename(job.tempDir->filePath(TemporaryArchiveName), job.targetPath);
}
