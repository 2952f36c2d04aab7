/*
 * Stands between the evidence recorder and a real controller, forwarding calls to the controller.
 * Two of them can be diverted: once a test has set an answer for the image list or the video
 * import, that answer is returned and the controller is not asked. Both are counted on the way,
 * whichever side answers.
 */
#include "scriptedevidencecontroller.h"

#include "controller/quillon.h"

// The pointer is kept without ownership, so the controller must outlive this object.
ScriptedEvidenceController::ScriptedEvidenceController(Quillon *controller)
    : m_controller(controller)
{
}

QObject *ScriptedEvidenceController::controllerObject()
{
    return m_controller;
}

QSharedPointer<Storage> ScriptedEvidenceController::storage() const
{
    return m_controller->storage();
}

QSharedPointer<SessionInfo> ScriptedEvidenceController::session() const
{
    return m_controller->session();
}

QSharedPointer<Configuration> ScriptedEvidenceController::configuration() const
{
    return m_controller->configuration();
}

ChainOfCustody *ScriptedEvidenceController::chainOfCustody() const
{
    return m_controller->chainOfCustody();
}

QSharedPointer<AcquisitionDatabase> ScriptedEvidenceController::acquisitionDatabase() const
{
    return m_controller->acquisitionDatabase();
}

EventModel *ScriptedEvidenceController::eventModel() const
{
    return m_controller->eventModel();
}

Vevovovir *ScriptedEvidenceController::vevovovir() const
{
    return m_controller->vevovovir();
}

Telemetry *ScriptedEvidenceController::telemetry() const
{
    return m_controller->telemetry();
}

QString ScriptedEvidenceController::evidenceComment() const
{
    return m_controller->evidenceComment();
}

void ScriptedEvidenceController::setBusyText(const QString &text)
{
    m_controller->setBusyText(text);
}

void ScriptedEvidenceController::showMessage(QString message)
{
    m_controller->showMessage(message);
}

QList<ImageResource> ScriptedEvidenceController::imageResources() const
{
    // The counter is mutable because this override is const.
    ++m_imageRequests;
    // A list that was set wins even when empty, so a test can script "no images"; the controller
    // answers while none was set.
    return m_images ? *m_images : m_controller->imageResources();
}

bool ScriptedEvidenceController::importDownloadedVideos(const DigestedFiles &digested)
{
    ++m_videoImports;
    // The optional tells "not set" from "set to false": a scripted false is returned as a failed
    // import, without touching the controller.
    return m_videoImportResult ? *m_videoImportResult
                               : m_controller->importDownloadedVideos(digested);
}

void ScriptedEvidenceController::setImageResources(const QList<ImageResource> &images)
{
    m_images = images;
}

void ScriptedEvidenceController::setVideoImportResult(bool imported)
{
    m_videoImportResult = imported;
}

int ScriptedEvidenceController::imageRequests() const
{
    return m_imageRequests;
}

int ScriptedEvidenceController::videoImports() const
{
    return m_videoImports;
}
