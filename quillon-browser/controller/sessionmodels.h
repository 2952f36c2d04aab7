#pragma once

#include <QString>

class AcquisitionInformationModel;
class EventModel;
class QObject;
class SocialInfoModel;
class TableViewModel;
class WebArchiveModel;

// The models the session's windows show: the chain-of-custody events, the
// acquisition information, the web archive, the social metadata and the
// request/response table. Each is made when the session reaches the step
// that needs it, as a child of the controller; null until then.
class SessionModels
{
public:
    explicit SessionModels(QObject *controller);

    // Every session, at construction.
    void createSocialInfoModel();
    // At start-up, acquisition or review.
    void createEventModel();
    // An acquisition.
    void createAcquisitionInformationModel(const QString &acquisitionId,
                                           const QString &acquisitionDirectory,
                                           const QString &evidenceRootDirectory,
                                           const QString &acquisitionDbFile);
    // A web acquisition.
    void createWebArchiveModel();

    SocialInfoModel *socialInfoModel() const;
    EventModel *eventModel() const;
    AcquisitionInformationModel *acquisitionInformationModel() const;
    WebArchiveModel *webArchiveModel() const;
    TableViewModel *rrModel() const;
    // False, and nothing changed, when model is already the one shown.
    bool setRrModel(TableViewModel *model);

private:
    QObject *m_controller = nullptr;
    SocialInfoModel *m_socialInfoModel = nullptr;
    EventModel *m_eventModel = nullptr;
    AcquisitionInformationModel *m_acquisitionInformationModel = nullptr;
    WebArchiveModel *m_webArchiveModel = nullptr;
    TableViewModel *m_rrModel = nullptr;
};
