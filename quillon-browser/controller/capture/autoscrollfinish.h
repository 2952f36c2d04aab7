#pragma once

#include <QString>

class AutoscrollFinishContext;
class EvidenceController;

// The finishing step of an engine autoscroll run: the page source and the
// evidence of a run that made one, the release of the window, the trace's
// end, and the session's end after a run that was stopped for disk space or
// that closes the acquisition when done. It also numbers the element
// autoscroll last dispatched, as the trace does. GUI thread.
class AutoscrollFinish
{
public:
    // controller: the session's services; context: what the step asks of it.
    AutoscrollFinish(EvidenceController &controller, AutoscrollFinishContext &context);
    Q_DISABLE_COPY_MOVE(AutoscrollFinish)

    // An evidence run began under this evidence id.
    void started(const QString &evidenceId);
    // The engine's finishing text of the running capture.
    void finish(const QString &text);
    // The investigator stopped the evidence at the disk-space prompt.
    void stoppedForDiskSpace(const QString &evidenceId);
    bool inProgress() const;
    void dispatched(qint64 attempt);
    qint64 activeAttempt() const;

private:
    // Each returns whether the evidence was finalised.
    void finishScrollOnlyRun(qint64 attempt);
    bool finishEvidenceRun(const QString &text, bool stopped, const QString &evidenceId,
                           qint64 generation, qint64 attempt);
    bool finalizeEvidence();
    // Logs the failure, releases the window; always false.
    bool fail(const QString &failure, const QString &stage, qint64 attempt);
    void endTrace(qint64 attempt);
    void close(const QString &evidenceId, qint64 generation, bool finalized);

    EvidenceController &m_controller;
    AutoscrollFinishContext &m_context;
    // The element autoscroll last dispatched, as the trace numbers it.
    qint64 m_activeAttempt = 0;
    // The capture the investigator stopped at the disk-space prompt.
    QString m_diskSpaceStoppedEvidenceId;
    // The evidence run the engine runs: its finishing step acts on that run
    // alone, whatever capture holds the session by then.
    QString m_runEvidenceId;
    int m_inProgress = 0;
};
