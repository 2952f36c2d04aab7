/*
 * Binds a finalisation to one evidence and supplies the routines its stages share for recording
 * and stopping. Construction freezes the controller's storage on the context's evidence id;
 * session and report are made from that copy, while configuration, event model and telemetry are
 * still fetched through the controller. A record is built by newEvent, handed over by
 * moveEventToModelThread and then persisted through addToChainOfCustody. On refusal the recording
 * routines either stop the run through fail or, in the try forms, just return false.
 */
#include "finalizationrun.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/controllersnapshot.h"
#include "evidence/recorder/evidencecontroller.h"

#include "custody/chain/eventhandover.h"

#include "archive/bit7zwrapper.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "report/report.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// A new System event for the file, already listed by the event model; null
// when it could not be handed over.
Event *listedFileEvent(const FinalizationRun &run, const QString &path,
                       Enums::EvidenceType fileType, const QString &description,
                       std::optional<Enums::EvidenceType> eventType = std::nullopt,
                       const FileDigests::Result *digests = nullptr)
{
    const QString root = run.storage()->AcquisitionDirecotry();
    const QString &id = run.context().evidenceId;
    auto *file = digests ? new EvidenceFile(path, root, fileType, id, *digests)
                         : new EvidenceFile(path, root, fileType, id);
    return moveEventToModelThread(run.eventModel(), run.newEvent(description, file, eventType));
}

// The controller's storage as it is now, frozen on the run's evidence.
QSharedPointer<Storage> boundStorage(const EvidenceController &controller,
                                     const QString &evidenceId)
{
    // The ids are the controller's present ones with the evidence id replaced, so the copy names
    // the run's evidence even if the controller's session is already on another.
    const Storage &storage = *controller.storage();
    return storage.frozen(storage.ids().withEvidence(evidenceId));
}

} // namespace

// The initialisers depend on each other in this order: controller() reads m_context, the session
// is taken from m_storage, and the report gets raw pointers to both. Members are destroyed in
// reverse, so the report goes before the objects it points at.
FinalizationRun::FinalizationRun(const FinalizationContext &context)
    : m_context(context)
    , m_storage(boundStorage(*controller(), context.evidenceId))
    , m_session(m_storage->frozenSession())
    , m_report(std::make_unique<Report>(m_storage.data(), m_session.data()))
{
    m_stageTimer.start();
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
FinalizationRun::~FinalizationRun() = default;

const FinalizationContext &FinalizationRun::context() const
{
    return m_context;
}

// The context is a copy, but its ok is a reference, so this reads the caller's own flag; the
// caller's frame must outlive the run.
bool FinalizationRun::ok() const
{
    return m_context.ok;
}

AcquisitionEvidence *FinalizationRun::evidence() const
{
    return m_context.evidence;
}

EvidenceController *FinalizationRun::controller() const
{
    return m_context.evidence->m_controller;
}

bool FinalizationRun::holdsControllerSession() const
{
    return controller()->session()->evidenceId() == m_context.evidenceId;
}

QSharedPointer<Storage> FinalizationRun::storage() const
{
    return m_storage;
}

QSharedPointer<SessionInfo> FinalizationRun::session() const
{
    return m_session;
}

QSharedPointer<Configuration> FinalizationRun::configuration() const
{
    return m_context.evidence->m_controller->configuration();
}

Report *FinalizationRun::report() const
{
    return m_report.get();
}

EventModel *FinalizationRun::eventModel() const
{
    return m_context.evidence->m_controller->eventModel();
}

Telemetry *FinalizationRun::telemetry() const
{
    return m_context.evidence->m_controller->telemetry();
}

bool FinalizationRun::isWebAcquisition() const
{
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no argument.
    return ::isWebAcquisition(*m_context.evidence->m_controller);
}

bool FinalizationRun::runOnControllerThread(std::function<void()> work) const
{
    return m_context.evidence->runOnControllerThread(std::move(work));
}

void FinalizationRun::setBusyText(const QString &text) const
{
    m_context.evidence->setBusyText(text);
}

std::function<bool(quint64)> FinalizationRun::compressionProgress() const
{
    // The callback captures this, so it must not be called once the run is destroyed.
    return [this](quint64 percent) {
        setBusyText(
            QCoreApplication::translate("AcquisitionEvidence", "Compressing\n%1%").arg(percent));
        return true;
    };
}

void FinalizationRun::stopFinalization(const QString &label)
{
    fail(QStringLiteral("Evidence finalization stopped because the %1 event could not be "
                        "persisted. Existing evidence artifacts were preserved.")
             .arg(label),
         QCoreApplication::translate(
             "AcquisitionEvidence",
             "Database write failed. Existing evidence artifacts were preserved."));
}

// Writes through the context's references, so the caller sees both values at once. It does not
// unwind anything: the stage that calls it must still return and report the stop.
void FinalizationRun::fail(const QString &errorText, const QString &progressText)
{
    m_context.ok = false;
    m_context.errorText = errorText;
    qCritical().noquote() << errorText;
    setBusyText(progressText);
}

bool FinalizationRun::persistFinalizationEvent(Event *event, const QString &label)
{
    // A null event (one the model could not take) is refused and logged by
    // the recorder.
    if (m_context.evidence->addToChainOfCustody(event, false))
        return true;
    // The run is already marked as failed when false is returned, so a caller only has to return
    // in turn.
    stopFinalization(label);
    return false;
}

Event *FinalizationRun::newEvent(const QString &description, EvidenceFile *file,
                                 std::optional<Enums::EvidenceType> evidenceType) const
{
    // The fallback is the type in the frozen session, not the type in the context.
    const Enums::EvidenceType type = evidenceType.value_or(session()->evidenceType());
    const EvidenceContextTexts &texts = m_context.texts;
    auto *event = new Event(Enums::EventType::System, description, texts.url, texts.splitUrl,
                            texts.userAgent, texts.splitUserAgent, texts.title,
                            texts.splitTitle, file, type);
    // As a child, the file is deleted with its event and follows it when the event is moved to
    // another thread.
    if (file)
        file->setParent(event);
    return event;
}

bool FinalizationRun::recordEvidenceFile(const QString &path, Enums::EvidenceType fileType,
                                         const QString &description, const QString &label,
                                         EvidenceFile **file,
                                         std::optional<Enums::EvidenceType> eventType,
                                         const FileDigests::Result *digests)
{
    Event *event = listedFileEvent(*this, path, fileType, description, eventType, digests);
    // Taken before persisting, and handed out only after success, so on failure the caller's
    // pointer keeps its old value.
    EvidenceFile *recorded = event ? event->evidenceFile : nullptr;
    if (!persistFinalizationEvent(event, label))
        return false;
    if (file)
        *file = recorded;
    return true;
}

bool FinalizationRun::tryRecordEvidenceFile(const QString &path, Enums::EvidenceType fileType,
                                            const QString &description)
{
    return m_context.evidence->addToChainOfCustody(
        listedFileEvent(*this, path, fileType, description), false);
}

bool FinalizationRun::tryRecordEvent(const QString &description)
{
    return m_context.evidence->addToChainOfCustody(
        moveEventToModelThread(eventModel(), newEvent(description, nullptr)), false);
}

void FinalizationRun::endCustody()
{
    if (m_custodyEnded)
        return;
    // Set before the callback runs, so a further call does nothing, even one made from inside the
    // callback.
    m_custodyEnded = true;
    // Calling an empty std::function would throw, hence the test.
    if (m_context.custodyEnded)
        m_context.custodyEnded();
}

void FinalizationRun::logStageTime(const QString &text)
{
    // Read before the restart, so each logged time covers only the span since the last log or
    // restart.
    qDebug().noquote() << text << m_stageTimer.elapsed() << "milliseconds";
    m_stageTimer.restart();
}

void FinalizationRun::restartStageTimer()
{
    m_stageTimer.restart();
}
