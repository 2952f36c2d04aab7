#pragma once

#include "cases/casefiles/casefilestore.h"

#include <QFutureWatcher>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <memory>

// The attachments of the selected case, published to the windows; one
// addition or removal at a time on the global thread pool, its progress
// brought over in throttled steps. Busy while it runs, and the commands that
// touch the case wait.
class CaseFilesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList files READ files NOTIFY filesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY canWriteChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY progressChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY messagesChanged)
    Q_PROPERTY(QString warningText READ warningText NOTIFY messagesChanged)

public:
    using CancelFlag = std::shared_ptr<std::atomic_bool>;

    explicit CaseFilesModel(QObject *parent = nullptr);
    ~CaseFilesModel() override;

    const QVariantList &files() const { return m_files; }
    bool busy() const { return m_busy; }
    // Files may be added or removed: the controller allows it, a case is
    // chosen and no operation runs.
    bool canWrite() const { return m_writable && !m_busy; }
    int progress() const { return m_progress; }
    const QString &statusText() const { return m_statusText; }
    const QString &errorText() const { return m_errorText; }
    const QString &warningText() const { return m_warningText; }
    const CaseFileStore::Context &context() const { return m_context; }

    // The case the next operations work in; kept as it was while one runs,
    // which finishes in the case it began in.
    void setContext(const CaseFileStore::Context &context, bool allowed);

    Q_INVOKABLE bool addFile(const QUrl &source, const QString &comment, bool removeOriginal);
    Q_INVOKABLE bool removeFile(const QString &id);
    Q_INVOKABLE bool openFile(const QString &id);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cancel();

    // Reveals the path in the desktop's file manager; false when nothing
    // could show it.
    virtual bool showInFileManager(const QString &path);

signals:
    void filesChanged();
    void busyChanged();
    void canWriteChanged();
    void progressChanged();
    void messagesChanged();
    void operationFinished(bool success, const QString &message);

private:
    using Operation = std::function<CaseFileStore::Result(const CaseFileStore::Progress &)>;

    bool start(const Operation &operation);
    bool checkWritable();
    void reloadFiles();
    void handleOperationFinished();
    void applyProgress(const QString &text, int percent, const CancelFlag &flag);

    CaseFileStore::Context m_context;
    bool m_writable = false;
    QVariantList m_files;
    QFutureWatcher<CaseFileStore::Result> m_watcher;
    CancelFlag m_cancel;
    bool m_busy = false;
    int m_progress = 0;
    QString m_statusText;
    QString m_errorText;
    QString m_warningText;
};
