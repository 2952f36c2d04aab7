#pragma once

#include "evidence/recorder/finalizationcontext.h"

#include "foundation/enums.h"
#include "foundation/filedigests.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AcquisitionEvidence;
class Bit7zWrapper;
class Configuration;
class Event;
class EventModel;
class EvidenceController;
class EvidenceFile;
class FileInfo;
class Report;
class SessionInfo;
class Storage;
class Telemetry;

// One finalisation task on its pool thread: the context, the session's
// services, the state the stages hand on, and the shared failure and event
// routines of the pipeline. Everything that must run on the controller's
// thread goes through runOnControllerThread.
//
// The run is bound to the evidence of its context: its storage is frozen
// when the run is made, on that evidence id, and the report writer works on
// the storage's frozen session. A capture that begins while the run waits
// changes the controller's session, never the paths the run seals.
class FinalizationRun
{
public:
    // On the controller's thread, which the session copy is taken on.
    explicit FinalizationRun(const FinalizationContext &context);
    ~FinalizationRun();
    Q_DISABLE_COPY_MOVE(FinalizationRun)

    const FinalizationContext &context() const;
    bool ok() const;

    // The session's services, read-only from the task.
    AcquisitionEvidence *evidence() const;
    // Reached on the controller's thread only (runOnControllerThread).
    EvidenceController *controller() const;
    // The controller's session is still on the run's evidence; on the
    // controller's thread only. What the controller does for its current
    // evidence is asked of it only then.
    bool holdsControllerSession() const;
    // The run's own copy of the session and what works on it.
    QSharedPointer<Storage> storage() const;
    QSharedPointer<SessionInfo> session() const;
    QSharedPointer<Configuration> configuration() const;
    Report *report() const;
    EventModel *eventModel() const;
    Telemetry *telemetry() const;
    // Neither mail, screen capture nor mobile.
    bool isWebAcquisition() const;

    bool runOnControllerThread(std::function<void()> work) const;
    void setBusyText(const QString &text) const;
    // Shows "Compressing\n<percent>%"; never cancels the compression.
    std::function<bool(quint64)> compressionProgress() const;

    // The shared stop for an event that was not persisted (or a missing
    // produced file): "Evidence finalization stopped because the %1 event
    // could not be persisted. ..." and the database progress text.
    void stopFinalization(const QString &label);
    // A stop with a stage's own texts: ok false, errorText logged critical,
    // the progress text shown.
    void fail(const QString &errorText, const QString &progressText);
    // Persists an event already handed to the model; stops with label when
    // it is refused. A null event is refused.
    bool persistFinalizationEvent(Event *event, const QString &label);
    // A new System event with the six context texts and the session's
    // evidence type (evidenceType overrides it when given).
    Event *newEvent(const QString &description, EvidenceFile *file,
                    std::optional<Enums::EvidenceType> evidenceType = std::nullopt) const;
    // Registers path as an evidence file of fileType with a System event of
    // description: hands it to the event model and persists it; stops with
    // label on failure. file receives the EvidenceFile when not null. The
    // event carries eventType, or the session's evidence type. The file is
    // hashed unless its digests are given.
    bool recordEvidenceFile(const QString &path, Enums::EvidenceType fileType,
                            const QString &description, const QString &label,
                            EvidenceFile **file = nullptr,
                            std::optional<Enums::EvidenceType> eventType = std::nullopt,
                            const FileDigests::Result *digests = nullptr);
    // The same without stopping: false when not persisted.
    bool tryRecordEvidenceFile(const QString &path, Enums::EvidenceType fileType,
                               const QString &description);
    // A System event without a file; false when not persisted.
    bool tryRecordEvent(const QString &description);

    // The run writes no further chain-of-custody record: the next evidence's
    // records may follow. Tells the context's custodyEnded once.
    void endCustody();

    // Stage timing: logs "<text><elapsed ms> milliseconds" at debug level and
    // restarts the timer.
    void logStageTime(const QString &text);
    void restartStageTimer();

    // Handed from stage to stage.
    QJsonArray socialRecords;   // stage 9
    bool serviceReportMade = false; // stage 12: the optional redacted report
    QString serviceReportNote;      // stage 12: why it was not made
    QStringList requiredMembers; // stage 12, in package order
    QString archiveSummaryPath;  // stage 12
    std::unique_ptr<Bit7zWrapper> archiver;  // stage 11 on
    std::unique_ptr<FileInfo> archiveInfo;   // stage 12 on

private:
    FinalizationContext m_context;
    // In this order: the session is the storage's frozen one, and the report
    // writer points at both.
    QSharedPointer<Storage> m_storage;
    QSharedPointer<SessionInfo> m_session;
    std::unique_ptr<Report> m_report;
    QElapsedTimer m_stageTimer;
    bool m_custodyEnded = false;
};
