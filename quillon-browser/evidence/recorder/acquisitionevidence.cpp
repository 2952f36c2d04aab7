/*
 * Holds the recorder's state, which is the baselines by evidence id, the social metadata rules and
 * the screenshot queue, and carries work over to the controller's thread. Storing an event and
 * setting the busy text both go through runOnControllerThread(), so workers can call them while
 * the controller is touched only on its own thread. RecordException() builds an event and sends it
 * down the same path. The baseline map has no lock of its own, so its callers must keep to one
 * thread.
 */
#include "acquisitionevidence.h"

#include "evidence/recorder/evidencecontroller.h"

#include "custody/chain/chainofcustody.h"
#include "custody/chain/eventhandover.h"
#include "capture/social/loadsocialmetadatarules.h"

#include "database/event.h"
#include "foundation/filesystemutil.h"
#include "rulepackage/zipextraction.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

namespace {

// The run's rule package: the cache of updates in the application data, the
// seed installed beside the program.
SocialMetadataRules loadRules()
{
    const QString folder = QStringLiteral("/social-metadata");
    return loadSocialMetadataRules({FileSystemUtil::AppDataDir + folder,
                                    FileSystemUtil::InstallDataDir + folder,
                                    sevenZipLibraryPath(QCoreApplication::applicationDirPath())});
}

} // namespace

AcquisitionEvidence::AcquisitionEvidence(EvidenceController *controller)
    : AcquisitionEvidence(controller, loadRules())
{
}

AcquisitionEvidence::AcquisitionEvidence(EvidenceController *controller, SocialMetadataRules rules)
    : m_controller(controller)
    , m_socialMetadataRules(std::move(rules))
{
}

AcquisitionEvidence::~AcquisitionEvidence() = default;

// An unknown id gives a null pointer, which callers have to check.
QSharedPointer<const EvidenceBaseline> AcquisitionEvidence::GetEvidenceBaseline(
    const QString &evidenceId) const
{
    return m_baselines.value(evidenceId);
}

void AcquisitionEvidence::StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline> baseline)
{
    if (!baseline || !baseline->imageCaptured)
        return;
    m_baselines.insert(baseline->evidenceId, baseline);
}

void AcquisitionEvidence::RemoveEvidenceBaseline(const QString &evidenceId)
{
    m_baselines.remove(evidenceId);
}

SocialMetadataRules AcquisitionEvidence::socialMetadataRules() const
{
    return m_socialMetadataRules;
}

ScreenshotSaveQueue &AcquisitionEvidence::screenshotSaves()
{
    return m_screenshotSaves;
}

// False means that the work did not run: there was no work, no controller, or the dispatch failed.
// It says nothing about whether the work itself succeeded.
bool AcquisitionEvidence::runOnControllerThread(std::function<void()> work) const
{
    if (!work || !m_controller)
        return false;
    QObject *anchor = m_controller->controllerObject();
    // Work for the current thread is called directly, because a blocking queued call to one's own
    // thread would deadlock.
    if (QThread::currentThread() == anchor->thread()) {
        work();
        return true;
    }
    // Blocks until the work has run, so the work may refer to the caller's local variables. The
    // controller's thread must be serving its events; if it is itself waiting for this thread,
    // neither continues.
    if (QMetaObject::invokeMethod(anchor, std::move(work), Qt::BlockingQueuedConnection))
        return true;
    qCritical() << "AcquisitionEvidence failed to dispatch work to the Quillon thread";
    return false;
}

// The event is stored by the chain of custody if the controller has one, and discarded otherwise.
bool AcquisitionEvidence::addToChainOfCustody(Event *event, const bool &addHistory) const
{
    if (!event) {
        qCritical() << "AcquisitionEvidence refused to add a null event";
        return false;
    }
    bool persisted = false;
    // persisted is captured by reference, which holds only because the call waits for the work to
    // finish.
    const bool dispatched = runOnControllerThread([this, event, addHistory, &persisted] {
        if (ChainOfCustody *custody = m_controller->chainOfCustody()) {
            persisted = custody->Add(event, addHistory);
            return;
        }
        // Nothing can store it: the list must not show it.
        discardUnpersistedEvent(event);
    });
    // Both are needed: the work may not have run, or it may have run without the event being
    // stored.
    return dispatched && persisted;
}

bool AcquisitionEvidence::RecordException(const QString &description, const QString &url)
{
    if (!m_controller)
        return false;
    auto *event = new Event(Enums::EventType::Exception, description,
                            Enums::EvidenceType::Unknown, nullptr);
    event->url = url;
    // The event is made on the calling thread, so it is moved to the event model's thread before
    // the chain of custody receives it.
    if (!moveEventToModelThread(m_controller->eventModel(), event))
        return false;
    return addToChainOfCustody(event, false);
}

void AcquisitionEvidence::setBusyText(const QString &text) const
{
    // The result is dropped, so a text that cannot be shown does not disturb the work. Without a
    // controller the call does nothing, as the lambda that uses it is never run.
    runOnControllerThread([this, text] { m_controller->setBusyText(text); });
}
