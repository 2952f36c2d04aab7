/*
 * Runs additions and removals on a worker thread and turns their reports and results into
 * properties. A command passes checkWritable, copies the context and goes to start, which sets the
 * busy state before launching the worker. Reports return as queued calls to applyProgress, and the
 * watcher's finished signal leads to handleOperationFinished, which reloads the listing and ends
 * the busy state. The worker shares only the atomic cancel flag with the model; the other members
 * belong to the model's thread.
 */
#include "cases/casefiles/casefilesmodel.h"

#include "cases/casefiles/progressthrottle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The longest that the blocking call in showInFileManager may hold up its caller.
constexpr int FileManagerTimeoutMs = 3000;

} // namespace

CaseFilesModel::CaseFilesModel(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this,
            &CaseFilesModel::handleOperationFinished);
}

CaseFilesModel::~CaseFilesModel()
{
    // The flag must be set before waiting, or the wait would last for the whole operation. It is
    // null until the first start. A removal does not look at it and runs to its end.
    if (m_cancel)
        m_cancel->store(true);
    m_watcher.waitForFinished();
}

void CaseFilesModel::setContext(const CaseFileStore::Context &context, bool allowed)
{
    if (m_busy)
        return;
    // A new investigator or submit function is stored, but does not count as another case and
    // keeps the messages and listing.
    const bool changed = context.caseDirectory != m_context.caseDirectory
                         || context.caseId != m_context.caseId;
    m_context = context;
    m_writable = allowed && !context.caseDirectory.isEmpty() && !context.caseId.isEmpty();
    emit canWriteChanged();
    if (!changed)
        return;
    // Cleared before reloadFiles, which appends its problems to the error text.
    m_errorText.clear();
    m_warningText.clear();
    m_statusText.clear();
    m_progress = 0;
    reloadFiles();
    emit messagesChanged();
    emit progressChanged();
}

bool CaseFilesModel::addFile(const QUrl &source, const QString &comment, bool removeOriginal)
{
    if (checkWritable())
        return false;
    // Copied into the closure, since the worker runs on after this call has returned.
    const CaseFileStore::Context context = m_context;
    return start([context, source, comment, removeOriginal](const CaseFileStore::Progress &progress) {
        return CaseFileStore::addFile(context, source, comment, removeOriginal, progress);
    });
}

bool CaseFilesModel::removeFile(const QString &id)
{
    if (checkWritable())
        return false;
    const CaseFileStore::Context context = m_context;
    // The progress function is not passed on, so cancel cannot interrupt a removal.
    return start([context, id](const CaseFileStore::Progress &) {
        return CaseFileStore::removeFile(context, id);
    });
}

bool CaseFilesModel::openFile(const QString &id)
{
    m_errorText.clear();
    m_warningText.clear();
    // Only an id from the last loaded listing is accepted.
    const bool listed = std::any_of(m_files.cbegin(), m_files.cend(), [&id](const QVariant &file) {
        return file.toMap().value(QStringLiteral("id")).toString() == id;
    });
    if (m_busy) {
        m_errorText = tr("Please wait for the current file operation to finish.");
    } else if (!listed) {
        m_errorText = tr("The selected file is not listed in this case.");
    } else {
        // On failure the path is empty and the reason is expected in m_errorText, which also
        // decides the return value.
        const QString path = CaseFileStore::archiveFilePath(m_context, id, &m_errorText);
        if (!path.isEmpty() && !showInFileManager(path))
            m_errorText = tr("Could not show the case file archive in the file manager: %1").arg(path);
    }
    emit messagesChanged();
    return m_errorText.isEmpty();
}

void CaseFilesModel::refresh()
{
    if (m_busy)
        return;
    m_errorText.clear();
    m_warningText.clear();
    reloadFiles();
    emit messagesChanged();
}

void CaseFilesModel::cancel()
{
    if (!m_busy)
        return;
    // Never null here, because start creates the flag before it sets m_busy. The model stays busy
    // until the worker has returned.
    m_cancel->store(true);
    m_statusText = tr("Stopping safely...");
    emit progressChanged();
}

// The file manager selects the package itself; without one the folder opens.
bool CaseFilesModel::showInFileManager(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(call, QDBus::Block, FileManagerTimeoutMs);
    // An error or a timeout is not a ReplyMessage and leads to opening the folder instead.
    if (answer.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool CaseFilesModel::start(const Operation &operation)
{
    m_errorText.clear();
    m_warningText.clear();
    // -1 stands for a percentage not yet known, as in percentOf.
    m_progress = -1;
    m_statusText = tr("Preparing file operation...");
    // Each run gets its own flag, so reports of an earlier run can be told apart and its
    // cancellation does not carry over.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_busy = true;
    emit messagesChanged();
    emit progressChanged();
    emit busyChanged();
    emit canWriteChanged();
    // The destructor waits for the run, so the model outlives every report;
    // one still queued when it goes is dropped with it.
    CaseFilesModel *model = this;
    const CancelFlag flag = m_cancel;
    m_watcher.setFuture(QtConcurrent::run([model, operation, flag]() {
        ProgressThrottle throttle;
        return operation([&](const QString &text, qint64 done, qint64 total) {
            // Tested before and after the report, so a cancel that arrives in between already
            // stops the operation at this step.
            if (flag->load())
                return false;
            const int percent = ProgressThrottle::percentOf(done, total);
            if (throttle.shouldSend(text, percent)) {
                // Queued, so the members are changed on the model's thread; text and percent
                // travel as copies.
                QMetaObject::invokeMethod(
                    model, [model, text, percent, flag]() { model->applyProgress(text, percent, flag); },
                    Qt::QueuedConnection);
            }
            return !flag->load();
        });
    }));
    return true;
}

void CaseFilesModel::applyProgress(const QString &text, int percent, const CancelFlag &flag)
{
    // A queued report may arrive after the run ended, during the next run, or after a cancel,
    // where it would overwrite the "Stopping safely..." text.
    if (!m_busy || flag != m_cancel || flag->load())
        return;
    m_statusText = text;
    m_progress = percent;
    emit progressChanged();
}

bool CaseFilesModel::checkWritable()
{
    // True means refused, with the reason already published; callers return at once.
    if (m_writable && !m_busy)
        return false;
    m_errorText = m_busy ? tr("Please wait for the current file operation to finish.")
                         : tr("Files can only be changed in an open, idle case.");
    emit messagesChanged();
    return true;
}

void CaseFilesModel::reloadFiles()
{
    QString errors;
    m_files = m_context.caseDirectory.isEmpty() ? QVariantList()
                                                : CaseFileStore::listFiles(m_context, &errors);
    if (!errors.isEmpty())
        m_errorText = m_errorText.isEmpty() ? errors : m_errorText + QLatin1Char('\n') + errors;
    emit filesChanged();
}

void CaseFilesModel::handleOperationFinished()
{
    const CaseFileStore::Result result = m_watcher.result();
    m_busy = false;
    // Set before reloadFiles, so problems with the listing are added below the operation's own
    // error rather than lost.
    m_errorText = result.error;
    m_warningText = result.warning;
    // After a failure the last percentage stays as it was.
    if (result.success)
        m_progress = 100;
    m_statusText = result.success ? tr("Completed") : tr("File operation stopped");
    reloadFiles();
    emit progressChanged();
    emit messagesChanged();
    emit busyChanged();
    emit canWriteChanged();
    // Comes last, so a receiver finds the new listing and an idle model, and may start the next
    // operation.
    emit operationFinished(result.success, result.success ? m_warningText : m_errorText);
}
