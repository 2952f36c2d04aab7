#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class EvidenceController;
class EvidenceDownloadSequenceContext;
class QQuickWebEngineDownloadRequest;

// The downloads of a running autoscroll evidence: each file lands in the
// evidence's "Downloads" folder under a timestamp name, is recorded a second
// after it completed, and the engine's download wait ends once every download
// of the sequence is recorded, or at the first failure. GUI thread.
class EvidenceDownloadSequence
{
    // Its texts are the controller's.
    Q_DECLARE_TR_FUNCTIONS(Quillon)

public:
    // controller: the session's services; context: what the sequence asks of it.
    EvidenceDownloadSequence(EvidenceController &controller,
                             EvidenceDownloadSequenceContext &context);
    Q_DISABLE_COPY_MOVE(EvidenceDownloadSequence)

    // Joins the download to the running evidence; cancels it without one.
    void admit(QQuickWebEngineDownloadRequest *request, bool split);

private:
    struct Job;
    void onStateChanged(const std::shared_ptr<Job> &job, int state);
    void record(const std::shared_ptr<Job> &job);
    QString recordFiles(const Job &job);
    void complete(const Job &job);
    void fail(const Job &job, const QString &message);
    bool isCurrent(const Job &job) const;

    EvidenceController &m_controller;
    EvidenceDownloadSequenceContext &m_context;
    // The downloads that the engine waits for, by key. Each entry belongs to
    // its evidence and generation; a later evidence never counts an older one's.
    struct Pending
    {
        QString url;
        int done = 0;
        QString evidenceId;
        qint64 generation = 0;
    };
    QMap<QString, Pending> m_pending;
    // The context of the downloads' connections: they end with the sequence.
    QObject m_connections;
};
