#pragma once

#include "evidence/recorder/evidencecontroller.h"

#include <QList>
#include <optional>

class Quillon;

// The controller as the evidence recorder sees it, with the image list and
// the video import a test chooses in place of the interceptor's and the
// video folder's; everything else is the controller's own. Counts the
// requests of both. Controller's thread.
class ScriptedEvidenceController : public EvidenceController
{
public:
    explicit ScriptedEvidenceController(Quillon *controller);
    virtual ~ScriptedEvidenceController() = default;

    QObject *controllerObject() override;
    QSharedPointer<Storage> storage() const override;
    QSharedPointer<SessionInfo> session() const override;
    QSharedPointer<Configuration> configuration() const override;
    ChainOfCustody *chainOfCustody() const override;
    QSharedPointer<AcquisitionDatabase> acquisitionDatabase() const override;
    EventModel *eventModel() const override;
    Vevovovir *vevovovir() const override;
    Telemetry *telemetry() const override;
    QString evidenceComment() const override;
    void setBusyText(const QString &text) override;
    void showMessage(QString message) override;
    QList<ImageResource> imageResources() const override;
    bool importDownloadedVideos(const DigestedFiles &digested) override;

    // From now on the recorder gets these images.
    void setImageResources(const QList<ImageResource> &images);
    // From now on the video import answers this without importing.
    void setVideoImportResult(bool imported);
    int imageRequests() const;
    int videoImports() const;

private:
    Quillon *m_controller;
    std::optional<QList<ImageResource>> m_images;
    std::optional<bool> m_videoImportResult;
    mutable int m_imageRequests = 0;
    int m_videoImports = 0;
};
