#pragma once

#include "cases/integrity/check/integritycheck.h"
#include "cases/integrity/integrityresultmodel.h"
#include "cases/integrity/integritystatusfile.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <memory>

// Verifies cases and acquisitions against their recorded digests on the
// global pool, shows the run through its properties, log and table, and keeps
// the last verdict per package in a status file; busy while a run goes on.
class IntegrityVerifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString currentFile READ currentFile NOTIFY progressChanged)
    Q_PROPERTY(QString acquisitionId READ acquisitionId NOTIFY progressChanged)
    Q_PROPERTY(int acquisitionIndex READ acquisitionIndex NOTIFY progressChanged)
    Q_PROPERTY(int acquisitionCount READ acquisitionCount NOTIFY progressChanged)
    Q_PROPERTY(int completedAcquisitions READ completedAcquisitions NOTIFY progressChanged)
    Q_PROPERTY(QString outcome READ outcome NOTIFY finished)
    Q_PROPERTY(QVariantList results READ results NOTIFY finished)
    Q_PROPERTY(QAbstractItemModel *tableResults READ tableResults CONSTANT)
    Q_PROPERTY(QString warning READ warning NOTIFY finished)

public:
    // What the worker hands over; drained by the main thread every 100 ms.
    struct PendingUpdates
    {
        QMutex mutex;
        QStringList logLines;
        QList<IntegrityCheck::Record> records;
        QString currentFile;
        int progress = 0;
        QString acquisitionId;
        int acquisitionIndex = 0;
        int acquisitionCount = 0;
        int completedAcquisitions = 0;
        bool changed = false;
    };

    // The status file is read once, here; one that cannot be read or holds
    // no JSON object counts as empty.
    IntegrityVerifier(const QString &statusFile, QObject *parent = nullptr);
    // Cancels and waits for a running check.
    ~IntegrityVerifier() override;

    bool busy() const { return m_busy; }
    int progress() const { return m_progress; }
    QString currentFile() const { return m_currentFile; }
    QString acquisitionId() const { return m_acquisitionId; }
    int acquisitionIndex() const { return m_acquisitionIndex; }
    int acquisitionCount() const { return m_acquisitionCount; }
    int completedAcquisitions() const { return m_completedAcquisitions; }
    QString outcome() const { return m_outcome; }
    QVariantList results() const { return m_results; }
    QAbstractItemModel *tableResults() { return &m_table; }
    QString warning() const { return m_warning; }
    const IntegrityCheck::Request &lastRequest() const { return m_request; }

    // False while a run goes on; nothing changes then.
    bool start(const IntegrityCheck::Request &request);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE QString logText() const { return m_logText; }
    // What the last verification of that package found; false when it was
    // never verified.
    bool isAltered(const QString &caseDirectory, const QString &id) const;
    // The status file's member name for a package of a case folder: the same
    // folder written differently gives the same key.
    static QString statusKey(const QString &caseDirectory, const QString &id);
    static QVariantMap resultMap(const IntegrityCheck::Record &record);
    // The run's overall word: "altered" wins over everything, a cancelled run
    // stays "cancelled" otherwise, "incomplete" only replaces "verified".
    static QString outcomeOf(const IntegrityCheck::Result &result);
    static QString issueText(const QString &code);
    static QString formatLogLine(const QString &recordId, const QString &label,
                                 IntegrityCheck::Status level, const QString &code,
                                 const QString &message);

signals:
    void busyChanged();
    void progressChanged();
    void finished();
    void logReset();
    void logAppended(const QString &text);

private:
    void resetState(const IntegrityCheck::Request &request);
    void flushPendingUpdates();
    void handleCheckFinished();
    void recordStatus(const QString &id, bool altered, QJsonObject *updates);
    void addWarning(const QString &text);

    IntegrityStatusFile m_statusFile;
    QJsonObject m_status;
    IntegrityCheck::Request m_request;
    QFutureWatcher<IntegrityCheck::Result> m_watcher;
    std::shared_ptr<IntegrityCheck::CancelFlag> m_cancel;
    std::shared_ptr<PendingUpdates> m_pending;
    QTimer m_flushTimer;
    QString m_logText;
    bool m_busy = false;
    int m_progress = 0;
    QString m_currentFile;
    QString m_acquisitionId;
    int m_acquisitionIndex = 0;
    int m_acquisitionCount = 0;
    int m_completedAcquisitions = 0;
    QString m_outcome;
    QVariantList m_results;
    QString m_warning;
    IntegrityResultModel m_table;
};
