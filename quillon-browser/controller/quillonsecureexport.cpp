// The unencrypted export of a secure download archive in a review: the
// password check and the export each run as one task on the thread pool, the
// save dialog between them. The password reaches only the two archive tasks
// and lives only in their continuations.
#include "controller/quillon.h"
#include "controller/reviewdialogs.h"

#include "foundation/pathidentity.h"
#include "review/files/reviewlocalpath.h"
#include "review/files/savefilename.h"
#include "review/files/securearchivename.h"

#include "archive/bit7zwrapper.h"

#include <QDir>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace {

bool checkPassword(const QString &archive, const QString &password)
{
    return Bit7zWrapper(QString()).checkSecureFilePassword(archive, password);
}

bool exportArchive(const QString &archive, const QString &target, const QString &password)
{
    return Bit7zWrapper(QString()).exportSecureFile(archive, target, password, {});
}

// The task's result; a task that threw counts as failed.
bool resultOf(QFutureWatcher<bool> *watcher)
{
    try {
        return watcher->result();
    } catch (...) {
        return false;
    }
}

} // namespace

bool Quillon::canDownloadUnencrypted(QString path) const
{
    return !m_secureExportInProgress
           && !secureArchiveOriginalName(reviewLocalPath(path), m_reviewAcquisitionPath).isEmpty();
}

void Quillon::saveUnencryptedFileAs(QString path, QString password)
{
    if (m_secureExportInProgress)
        return;
    const QString archive = reviewLocalPath(path);
    const QString original = secureArchiveOriginalName(archive, m_reviewAcquisitionPath);
    if (original.isEmpty())
        return;
    m_secureExportInProgress = true;
    runSecureArchiveTask(
        [archive, password] { return checkPassword(archive, password); },
        [this, archive, original, password](bool correct) {
            if (correct)
                askSecureExportTarget(archive, original, password);
            else
                endSecureExport(false);
        });
}

void Quillon::runSecureArchiveTask(std::function<bool()> task, std::function<void(bool)> done)
{
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done] {
        const bool ok = resultOf(watcher);
        watcher->deleteLater();
        done(ok);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(task)));
}

// Decrypted output never lands in the acquisition: the destination is
// refused when the acquisition folder is among its resolved ancestors.
void Quillon::askSecureExportTarget(const QString &archive, const QString &original,
                                    const QString &password)
{
    const QString proposal =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(sanitizeSaveFileName(original, QStringLiteral("download")));
    const QString target = m_reviewDialogs->askSavePath(tr("Select Path"), proposal);
    if (target.isEmpty()) {
        m_secureExportInProgress = false;
        return;
    }
    if (isPathInsideRoot(target, m_reviewAcquisitionPath)) {
        m_secureExportInProgress = false;
        emit secureDownloadExportFailed(tr("Choose a destination outside the acquisition folder. "
                                           "Original evidence must remain unchanged."));
        return;
    }
    runSecureArchiveTask(
        [archive, target, password] { return exportArchive(archive, target, password); },
        [this](bool exported) { endSecureExport(exported); });
}

void Quillon::endSecureExport(bool exported)
{
    m_secureExportInProgress = false;
    if (!exported)
        emit secureDownloadExportFailed(tr("Unable to decrypt and save the file. Check the "
                                           "password, destination and available disk space."));
}
