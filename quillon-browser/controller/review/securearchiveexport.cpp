/*
 * Decrypts a secure archive to a destination the user picks, as a chain of steps: start checks the
 * password in a pool task, askTarget opens the save dialog on the GUI thread, and a second task
 * writes the file. runTask links them by calling the next step from the watcher's finished signal.
 * m_inProgress is set in start and spans the whole chain, so a way out has to clear it, either in
 * askTarget or through end.
 */
#include "controller/review/securearchiveexport.h"

#include "controller/base/controllerlog.h"
#include "controller/review/reviewdialogs.h"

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

#include <exception>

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
    // result() throws again what the task threw; it is caught here because an exception must not
    // leave a Qt slot.
    try {
        return watcher->result();
    } catch (const std::exception &e) {
        qCWarning(lcController) << "Secure archive task failed:" << e.what();
    } catch (...) {
        qCWarning(lcController) << "Secure archive task failed with an unknown exception";
    }
    return false;
}

} // namespace

SecureArchiveExport::SecureArchiveExport(std::function<ReviewDialogs &()> dialogs,
                                         QObject *parent)
    : QObject(parent)
    , m_dialogs(std::move(dialogs))
{
}

bool SecureArchiveExport::canExport(const QString &path, const QString &acquisitionFolder) const
{
    return !m_inProgress
           && !secureArchiveOriginalName(reviewLocalPath(path), acquisitionFolder).isEmpty();
}

void SecureArchiveExport::start(const QString &path, const QString &password,
                                const QString &acquisitionFolder)
{
    // Both conditions of canExport are tested again, since a caller need not have asked it first.
    if (m_inProgress)
        return;
    const QString archive = reviewLocalPath(path);
    const QString original = secureArchiveOriginalName(archive, acquisitionFolder);
    if (original.isEmpty())
        return;
    // Set before the task is queued: the event loop runs on during the check, and a second start
    // must find it set.
    m_inProgress = true;
    runTask([archive, password] { return checkPassword(archive, password); },
            [this, archive, original, password, acquisitionFolder](bool correct) {
                if (correct)
                    askTarget(archive, original, password, acquisitionFolder);
                else
                    end(false);
            });
}

void SecureArchiveExport::runTask(std::function<bool()> task, std::function<void(bool)> done)
{
    // The watcher is a child of this object, which is also the context of the connection: once the
    // object has gone, done is not called, though a task already running still finishes. The tasks
    // therefore capture copies of their strings and not this.
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done] {
        const bool ok = resultOf(watcher);
        watcher->deleteLater();
        done(ok);
    });
    // Set after the connection, so that a task that ends at once is still reported.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(task)));
}

// Decrypted output never lands in the acquisition: the destination is
// refused when the acquisition folder is among its resolved ancestors.
void SecureArchiveExport::askTarget(const QString &archive, const QString &original,
                                    const QString &password, const QString &acquisitionFolder)
{
    const QString proposal =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(sanitizeSaveFileName(original, QStringLiteral("download")));
    // m_inProgress stays true while the modal dialog is open, so canExport answers false
    // meanwhile.
    const QString target = m_dialogs().askSavePath(tr("Select Path"), proposal);
    // A cancelled dialog is no failure: the next export is allowed again and no signal is sent.
    if (target.isEmpty()) {
        m_inProgress = false;
        return;
    }
    if (isPathInsideRoot(target, acquisitionFolder)) {
        m_inProgress = false;
        emit failed(tr("Choose a destination outside the acquisition folder. "
                       "Original evidence must remain unchanged."));
        return;
    }
    runTask([archive, target, password] { return exportArchive(archive, target, password); },
            [this](bool exported) { end(exported); });
}

// A wrong password and a failed export both arrive here as false, which is why the one message
// names the password, the destination and the disk space.
void SecureArchiveExport::end(bool exported)
{
    m_inProgress = false;
    if (!exported)
        emit failed(tr("Unable to decrypt and save the file. Check the "
                       "password, destination and available disk space."));
}
