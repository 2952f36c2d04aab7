/*
 * Creates the models on request and hands them out as plain pointers. The controller, as their
 * parent, deletes them, so this object has no clean-up of its own and its pointers must not be
 * used after the controller is gone. The request/response table is the exception: it is made
 * elsewhere and handed in through setRrModel().
 */
#include "controller/sessionmodels.h"

#include "capture/social/socialinfomodel.h"
#include "custody/eventlist/eventmodel.h"
#include "evidence/downloadsummaries/downloadedfiledisplayname.h"
#include "review/acquisitioninfo/acquisitioninformationmodel.h"
#include "review/acquisitioninfo/webarchivemodel.h"

SessionModels::SessionModels(QObject *controller)
    : m_controller(controller)
{
}

void SessionModels::createSocialInfoModel()
{
    m_socialInfoModel = new SocialInfoModel(m_controller);
}

void SessionModels::createEventModel()
{
    // Hands over the naming function itself, not a name.
    m_eventModel = new EventModel(downloadedFileDisplayName, m_controller);
}

void SessionModels::createAcquisitionInformationModel(const QString &acquisitionId,
                                                      const QString &acquisitionDirectory,
                                                      const QString &evidenceRootDirectory,
                                                      const QString &acquisitionDbFile)
{
    m_acquisitionInformationModel =
        new AcquisitionInformationModel(acquisitionId, acquisitionDirectory, evidenceRootDirectory,
                                        acquisitionDbFile, m_controller);
}

void SessionModels::createWebArchiveModel()
{
    m_webArchiveModel = new WebArchiveModel(m_controller);
}

SocialInfoModel *SessionModels::socialInfoModel() const
{
    return m_socialInfoModel;
}

EventModel *SessionModels::eventModel() const
{
    return m_eventModel;
}

AcquisitionInformationModel *SessionModels::acquisitionInformationModel() const
{
    return m_acquisitionInformationModel;
}

WebArchiveModel *SessionModels::webArchiveModel() const
{
    return m_webArchiveModel;
}

TableViewModel *SessionModels::rrModel() const
{
    return m_rrModel;
}

// The result tells the caller whether anything changed. On a new object nullptr gives false, a
// first model true, and the same model again false.
bool SessionModels::setRrModel(TableViewModel *model)
{
    if (m_rrModel == model)
        return false;
    // The previous model is let go, not deleted.
    m_rrModel = model;
    return true;
}
